// SPDX-License-Identifier: MIT
#pragma once
// The life bar every enemy carries: a fill image ("Bar") over a background image
// ("BarBackground"), both direct children of the bar's root. The enemy sets the full
// value once when it starts and the current value every frame; both are clamped to
// 0..100, so a bar over a big life total reads full until the life drops below 100.
//
// ProgressBarCircle (a round variant) and Demo (a keypad test rig) belong to the same
// widget family; no game code refers to them.

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/sprite.h"

namespace engine {
class UiImage;
class Text;
}  // namespace engine

namespace enemies {

class ProgressBar final : public engine::Component {
    ZB_COMPONENT(ProgressBar)
public:
    engine::Color BarColor{0, 0, 0, 0};
    engine::Color BarBackGroundColor{0, 0, 0, 0};
    std::shared_ptr<const engine::Sprite> BarBackGroundSprite;
    int Alert = 20;  // in the bar's own units, not a share of the full value
    engine::Color BarAlertColor{0, 0, 0, 0};

    // Clamped to 0..100 and drawn at once.
    float BarValue() const { return barValue; }
    void SetBarValue(float value);
    // Clamped to 0..100; shown from the next BarValue write on, not before.
    float TotalValue() const { return totalValue; }
    void SetTotalValue(float value);

private:
    void onCreate() override;
    void onStart() override;
    void UpdateValue(float val);

    engine::Ref<engine::UiImage> bar;
    engine::Ref<engine::UiImage> barBackground;
    float barValue = 0.0f;
    float totalValue = 0.0f;
};

// Round variant: the fill empties as the value grows, the title reads "<Title><value>%",
// and at or below Alert the background turns to the alert colour and a warning sound
// repeats every RepearRate seconds of game time.
class ProgressBarCircle final : public engine::Component {
    ZB_COMPONENT(ProgressBarCircle)
public:
    std::string Title;
    engine::Color TitleColor{0, 0, 0, 0};
    std::string TitleFont;
    engine::Color BarColor{0, 0, 0, 0};
    engine::Color BarBackGroundColor{0, 0, 0, 0};
    engine::Color MaskColor{0, 0, 0, 0};
    std::shared_ptr<const engine::Sprite> BarBackGroundSprite;
    int Alert = 20;
    engine::Color BarAlertColor{0, 0, 0, 0};
    std::shared_ptr<const engine::AudioClip> sound;
    bool repeat = false;  // kept for the scene data; the warning repeats regardless
    float RepearRate = 1.0f;

    float BarValue() const { return barValue; }
    void SetBarValue(float value);

private:
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void UpdateValue(float val);

    engine::Ref<engine::UiImage> bar;
    engine::Ref<engine::UiImage> barBackground;
    engine::Ref<engine::UiImage> Mask;
    float nextPlay = 0.0f;
    engine::Ref<engine::AudioSource> audiosource;
    engine::Ref<engine::Text> txtTitle;
    float barValue = 0.0f;
};

// Test rig: both bars start at 50; the keypad plus and minus keys move them by 1 a frame.
class Demo final : public engine::Component {
    ZB_COMPONENT(Demo)
public:
    engine::Ref<ProgressBar> Pb;
    engine::Ref<ProgressBarCircle> PbC;

private:
    void onStart() override;
    void onFrame() override;
};

}  // namespace enemies
