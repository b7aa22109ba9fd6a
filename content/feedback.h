// SPDX-License-Identifier: MIT
#pragma once
// What the battle tells a player at a glance, beyond the counters: the pay of a kill
// floating up where the enemy fell, a red flash and a "−N" when lives are lost, a
// weapon's price in red while it is out of reach, and a short notice when a drag is
// refused (too little money, or a spot where no tower can stand) with a mark where
// the refused drop was. They only watch the match and show; nothing here changes it.

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui.h"

namespace enemies {
class Enemy;
}

namespace content {

// On the enemy: once its death starts paying, a "+$N" rises over it, N the whole pay of
// that kill (a soldier pays on every frame until removed: one figure, summed).
class KillPay final : public engine::Component {
    ZB_COMPONENT(KillPay)
private:
    void onFrame() override;
    enemies::Enemy* enemy_ = nullptr;  // on this object
    engine::Ref<engine::Object> popup_;
    engine::Ref<engine::Text> text_;
    int shown_ = 0;
};

// A world-space label that drifts up and fades out, then removes itself.
class Floater final : public engine::Component {
    ZB_COMPONENT(Floater)
public:
    float seconds = 1.2f;
    engine::Vec3 drift{0, 0.5f, 0};  // world units over its life
    engine::Vec3 screenDrift{};      // for a HUD label: canvas units over its life (z unused)
private:
    void onFrame() override;
    float age_ = 0.0f;
};

// On the lives counter: flashes it red when lives are lost and drops a "−N" under it.
class LivesFlash final : public engine::Component {
    ZB_COMPONENT(LivesFlash)
private:
    void onFrame() override;
    int last_ = 0;
    bool known_ = false;
    float flash_ = 0.0f;  // seconds of red left
    engine::Color normal_{1, 1, 1, 1};
};

// On a shop slot's price label: red while the weapon is out of reach.
class PriceTint final : public engine::Component {
    ZB_COMPONENT(PriceTint)
public:
    int price = 0;
    engine::Color affordable{1, 1, 1, 1};
    engine::Color tooDear{1, 0.3f, 0.25f, 1};
private:
    void onFrame() override;
};

// A short line in the middle of the HUD, shown for a moment.
class Notice final : public engine::Component {
    ZB_COMPONENT(Notice)
public:
    void Show(const std::string& text);
private:
    void onFrame() override;
    float left_ = 0.0f;
};

// On a tower: its four pips (children named "pip 0" to "pip 3": rate, range, damage,
// magazine) light up as the upgrades are bought.
class UpgradePips final : public engine::Component {
    ZB_COMPONENT(UpgradePips)
private:
    void onFrame() override;
    int shown_ = -1;  // bit mask last drawn
};

// The mark left for a moment where a tower could not be dropped.
void showRefusedDrop(engine::Engine& e, engine::Vec3 where);

}  // namespace content
