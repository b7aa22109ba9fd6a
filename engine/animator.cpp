// SPDX-License-Identifier: MIT
#include "engine/animator.h"

#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/sprite_renderer.h"

namespace engine {

// Finds states by name and runs the current state's clip through time, putting the picture that is
// due on the sprite renderer of the same object. A new controller, state or skin shows at once;
// after that each frame adds scaled time, moves on to the next state when a clip that does not
// loop has run out, and applies the picture. The current clip and its cached frame list are plain
// pointers into the controller's states, so the Animator holds the controller and its states must
// not be moved while in use.
const AnimationClip* AnimationController::state(std::string_view stateName) const {
    const int i = stateIndex(stateName);
    return i < 0 ? nullptr : &states[static_cast<std::size_t>(i)];
}

// The first match wins, so a later state with the same name can be played only by its index.
int AnimationController::stateIndex(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

ZB_DESCRIBE(Animator, Component) {
    t.field("speed", &Animator::speed)
        .property("skin", &Animator::skin, &Animator::setSkin)
        .property("state", &Animator::stateName)
        .property("controller", &Animator::controllerName)
        .property("frame", &Animator::frameIndex)
        .op("Play", &Animator::playByName);
}

void Animator::setSkin(std::string skin) {
    if (skin == skin_) return;
    skin_ = std::move(skin);
    // The cached list is keyed by clip alone; without this reset frames() would go on returning
    // the old skin's pictures.
    listClip_ = nullptr;
    // Shown at once, as a controller swap is.
    if (clip_) apply();
}

void Animator::setController(std::shared_ptr<const AnimationController> controller) {
    if (controller == controller_) return;
    controller_ = std::move(controller);
    // Without a controller or states there is no clip, and apply() leaves the last picture
    // standing.
    clip_ = controller_ && !controller_->states.empty() ? &controller_->states.front() : nullptr;
    time_ = 0.0f;
    apply();
}

void Animator::play(std::string_view stateName) {
    if (controller_) play(controller_->stateIndex(stateName));
}

void Animator::play(int stateIndex) {
    if (!controller_ || stateIndex < 0 || static_cast<std::size_t>(stateIndex) >= controller_->states.size()) return;
    clip_ = &controller_->states[static_cast<std::size_t>(stateIndex)];
    time_ = 0.0f;
    apply();
}

const std::string& Animator::stateName() const {
    static const std::string none;
    return clip_ ? clip_->name : none;
}

const std::string& Animator::controllerName() const {
    static const std::string none;
    return controller_ ? controller_->name : none;
}

// A skin the clip does not list falls back to the plain frames, but one listed with no frames is
// taken as it is, and apply() then changes nothing.
const SpriteList* Animator::resolveFrames() const {
    listClip_ = clip_;
    list_ = nullptr;
    if (!clip_) return nullptr;
    list_ = &clip_->frames;
    if (!skin_.empty()) {
        auto it = clip_->skins.find(skin_);
        if (it != clip_->skins.end()) list_ = &it->second;
    }
    return list_;
}

int Animator::frameIndex() const {
    const SpriteList* list = frames();
    if (!list || list->empty()) return 0;
    return indexAmong(static_cast<int>(list->size()));
}

// With 4 frames at 10 a second, 0.57 s gives frame 5: a loop shows 5 % 4 = 1, a clip that does not
// loop holds 3. Negative time, as a negative speed produces, shows frame 0.
int Animator::indexAmong(int n) const {
    float f = std::floor(time_ * clip_->framesPerSecond);
    if (!std::isfinite(f) || f < 0.0f) return 0;
    if (clip_->loop) {
        // A whole number below 2^63 is held exactly by an int64, and its remainder
        // there is fmod's; larger ones (never reached in play) take fmod itself.
        if (f < 9.0e18f) return static_cast<int>(static_cast<std::int64_t>(f) % n);
        return static_cast<int>(std::fmod(f, static_cast<float>(n)));
    }
    return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f);
}

void Animator::onStart() { apply(); }

void Animator::onFrame() {
    if (!clip_) return;
    time_ += engine().time().deltaTime * speed;
    // The switch waits until the last frame has had its full time: 4 frames at 10 a second end at
    // 0.4 s, not at 0.3 s when the last one appears.
    if (!clip_->loop && !clip_->next.empty() && clip_->framesPerSecond > 0.0f &&
        time_ * clip_->framesPerSecond >= static_cast<float>(frames()->size())) {
        // If the controller has no state of that name, the clip stays and holds its last frame.
        if (const AnimationClip* n = controller_->state(clip_->next)) {
            clip_ = n;
            time_ = 0.0f;
        }
    }
    apply();
}

void Animator::apply() {
    const SpriteList* list = frames();
    if (!list || list->empty()) return;
    SpriteRenderer* r = renderer_.get();
    if (!r) {
        r = object().get<SpriteRenderer>();
        // Time runs on without a renderer, so one added later starts with the frame due at that
        // moment.
        if (!r) return;
        renderer_ = r;
    }
    const auto& frame = (*list)[static_cast<std::size_t>(indexAmong(static_cast<int>(list->size())))];
    // Most frames show the picture the last one did: no reference count is touched.
    if (r->sprite != frame) r->sprite = frame;
}

}  // namespace engine
