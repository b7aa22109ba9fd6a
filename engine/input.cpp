// SPDX-License-Identifier: MIT
#include "engine/input.h"

#include <algorithm>

namespace engine {

void Input::pointerDown(Vec2 p) {
    pointer_ = p;
    // The press is latched apart from the held flag, so a down and an up fed between two frames
    // still show as pointerWentDown and pointerWentUp together, with pointerHeld false.
    pendingDown_ = true;
    pendingHeld_ = true;
    events_.push_back({PointerEvent::Type::Down, p});
}

void Input::pointerMove(Vec2 p) {
    pointer_ = p;
    events_.push_back({PointerEvent::Type::Move, p});
}

void Input::pointerUp(Vec2 p) {
    pointer_ = p;
    pendingUp_ = true;
    pendingHeld_ = false;
    events_.push_back({PointerEvent::Type::Up, p});
}

void Input::secondaryClick(Vec2 p) {
    pointer_ = p;
    events_.push_back({PointerEvent::Type::Secondary, p});
}

void Input::touchDown(int id, Vec2 p) {
    raw_.push_back({id, p, p, true, false, false});
    // A finger takes the pointer only when it lands while no other finger drives it and no press
    // is held. A second finger that stays down after the first lifts never inherits it.
    if (pointerTouch_ < 0 && !pendingHeld_) {
        pointerTouch_ = id;
        pointerDown(p);
    }
}

void Input::touchMove(int id, Vec2 p) {
    // An id can come back before the next frame, leaving an ended entry and a new one side by side
    // in raw_; skipping ended entries sends the motion to the new finger.
    for (auto& t : raw_)
        if (t.id == id && !t.ended) {
            t.position = p;
            t.moved = true;
        }
    if (id == pointerTouch_) pointerMove(p);
}

void Input::touchUp(int id, Vec2 p) {
    for (auto& t : raw_)
        if (t.id == id && !t.ended) {
            t.position = p;
            t.ended = true;
        }
    if (id == pointerTouch_) {
        pointerTouch_ = -1;
        pointerUp(p);
    }
}

void Input::keyDown(std::string_view key) {
    // Key repeat stops here: a key already in the held set adds no second press until keyUp
    // removes it.
    if (!keys_.emplace(key).second) return;
    keysDown_.emplace_back(key);
    // The chord as well, as it was at the press: by the time a frame looks, a quick
    // Alt+Enter may have let go of Alt already.
    const bool alt = keys_.count("Left Alt") != 0 || keys_.count("Right Alt") != 0;
    if (alt && key != "Left Alt" && key != "Right Alt") keysDown_.push_back("Alt+" + std::string(key));
}

// The queued press stays in keysDown_, so a key tapped between frames is still seen by keyWentDown
// although key() is already false.
void Input::keyUp(std::string_view key) {
    auto it = keys_.find(key);
    if (it != keys_.end()) keys_.erase(it);
}

void Input::textInput(std::string_view utf8) { text_ += utf8; }

void Input::beginFrame() {
    wentDown_ = pendingDown_;
    wentUp_ = pendingUp_;
    // pendingHeld_ is copied but not reset, because holding lasts across frames until an up
    // arrives.
    held_ = pendingHeld_;
    pendingDown_ = pendingUp_ = false;
    frameEvents_.swap(events_);
    events_.clear();
    frameKeysDown_.swap(keysDown_);
    keysDown_.clear();
    frameText_.swap(text_);
    text_.clear();

    touches_.clear();
    for (auto& t : raw_) {
        Touch out;
        out.id = t.id;
        out.position = t.position;
        // A finger landing at x 100 and moving to 130 before the frame gets Began with delta 30;
        // reaching 135 by the next frame gives Moved with delta 5.
        out.delta = t.position - t.frameStart;
        if (t.began) out.phase = TouchPhase::Began;
        else if (t.ended) out.phase = TouchPhase::Ended;
        else if (t.moved && out.delta != Vec2{}) out.phase = TouchPhase::Moved;
        else out.phase = TouchPhase::Stationary;
        // Overrides Began, so a tap that fits between two frames is reported once, as Ended.
        if (t.began && t.ended) out.phase = TouchPhase::Ended;
        touches_.push_back(out);
    }
    // A finger that ended is reported once, in the frame of its end.
    raw_.erase(std::remove_if(raw_.begin(), raw_.end(), [](const RawTouch& t) { return t.ended; }), raw_.end());
    for (auto& t : raw_) {
        t.frameStart = t.position;
        t.began = false;
        t.moved = false;
    }
}

void Input::continueFrame() {
    bool fed = pendingDown_ || pendingUp_ || !events_.empty() || !keysDown_.empty() || !text_.empty();
    for (auto& t : raw_) fed = fed || t.began || t.moved || t.ended;
    if (fed) {
        beginFrame();
        return;
    }
    // held_ keeps its value, so a drag goes on through the extra steps.
    wentDown_ = wentUp_ = false;
    frameEvents_.clear();
    frameKeysDown_.clear();
    frameText_.clear();
    // Fingers that ended were reported in the first step and are gone; the others keep
    // the drawn frame's motion, and one that began there is now merely held.
    for (auto& t : touches_)
        if (t.phase == TouchPhase::Began) t.phase = TouchPhase::Stationary;
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
}

bool Input::key(std::string_view name) const { return keys_.find(name) != keys_.end(); }

bool Input::keyWentDown(std::string_view name) const {
    return std::find(frameKeysDown_.begin(), frameKeysDown_.end(), name) != frameKeysDown_.end();
}

float Input::axis(std::string_view name) const {
    // Opposite keys cancel to 0, two keys for the same side still count once, and an unknown axis
    // name gives 0.
    float v = 0.0f;
    if (name == "Horizontal") {
        if (key("Left") || key("A")) v -= 1.0f;
        if (key("Right") || key("D")) v += 1.0f;
    } else if (name == "Vertical") {
        if (key("Down") || key("S")) v -= 1.0f;
        if (key("Up") || key("W")) v += 1.0f;
    }
    return v;
}

}  // namespace engine
