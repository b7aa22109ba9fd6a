// SPDX-License-Identifier: MIT
#include "content/effects.h"

#include "engine/animator.h"
#include "engine/object.h"

namespace content {

// Starts the animation whenever the object is enabled, then checks each frame whether the clip has
// run out and disables the object.
ZB_DESCRIBE(OneShotEffect, engine::Component) {}

void OneShotEffect::onEnable() {
    if (auto* a = object().get<engine::Animator>()) a->play(a->stateName().empty() ? "play" : a->stateName());
}

void OneShotEffect::onFrame() {
    auto* a = object().get<engine::Animator>();
    if (!a || !a->controller()) return;
    const engine::AnimationClip* clip = a->controller()->state(a->stateName());
    if (!clip || clip->framesPerSecond <= 0.0f) return;
    // Time multiplied by rate gives frames played: 8 frames at 16 per second end after 0.5
    // seconds.
    if (a->stateTime() * clip->framesPerSecond >= static_cast<float>(clip->frames.size())) object().setActive(false);
}

}  // namespace content
