// SPDX-License-Identifier: MIT
#pragma once
// Frame animations with named states, loaded as controllers by name ("corre",
// "morte", "fumaca", "fire", "reload"...). An Animator plays one state of its
// controller on the SpriteRenderer of its own object, on scaled time.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/sprite.h"

namespace engine {

class SpriteRenderer;
using SpriteList = std::vector<std::shared_ptr<const Sprite>>;

// One state. One controller serves many looks: an Animator whose `skin` names an entry
// of `skins` plays those frames instead of the plain ones, so every soldier kind can
// share "morte" while keeping its own uniform.
struct AnimationClip {
    std::string name;
    SpriteList frames;
    std::map<std::string, SpriteList, std::less<>> skins;
    float framesPerSecond = 10.0f;
    bool loop = true;
    std::string next;  // state that follows a clip that does not loop; empty: hold the last frame
};

struct AnimationController {
    std::string name;
    std::vector<AnimationClip> states;  // the first is the entry state
    const AnimationClip* state(std::string_view stateName) const;
    // The place of a state in `states`, -1 when there is none of that name.
    int stateIndex(std::string_view stateName) const;
};

class Animator final : public Component {
    ZB_COMPONENT(Animator)
public:
    float speed = 1.0f;

    // The skin names an entry of each state's `skins` (the plain frames when none).
    const std::string& skin() const { return skin_; }
    void setSkin(std::string skin);

    const std::shared_ptr<const AnimationController>& controller() const { return controller_; }
    // Swapping the controller starts its entry state from the beginning; the same
    // controller again changes nothing (a frozen soldier is told "fumaca" every frame).
    void setController(std::shared_ptr<const AnimationController> controller);
    // Plays a state from its start; an unknown state name changes nothing.
    void play(std::string_view stateName);
    // The same by the state's index in the controller now (AnimationController::
    // stateIndex, asked once), so a state played again and again is never looked up by
    // name; an index outside the controller changes nothing.
    void play(int stateIndex);
    const std::string& stateName() const;
    const std::string& controllerName() const;
    float stateTime() const { return time_; }
    int frameIndex() const;

private:
    void onStart() override;
    void onFrame() override;
    void apply();
    void playByName(const std::string& stateName) { play(stateName); }
    // The frames of the state for the skin, looked up again only when the state or
    // the skin has changed since the last look (every frame of every enemy asks).
    const SpriteList* frames() const {
        if (clip_ && clip_ == listClip_) return list_;
        return resolveFrames();
    }
    const SpriteList* resolveFrames() const;
    // The frame shown at the clip's current time, out of `n` (n > 0).
    int indexAmong(int n) const;
    std::shared_ptr<const AnimationController> controller_;
    const AnimationClip* clip_ = nullptr;
    float time_ = 0.0f;
    std::string skin_;
    mutable const SpriteList* list_ = nullptr;
    mutable const AnimationClip* listClip_ = nullptr;  // none: look again
    Ref<SpriteRenderer> renderer_;  // found once; looked for again when it goes
};

}  // namespace engine
