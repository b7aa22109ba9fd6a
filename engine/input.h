// SPDX-License-Identifier: MIT
#pragma once
// Input state for one frame. The platform (or a script) feeds raw events before the
// frame; the frame reads a stable picture of them. Screen positions are pixels with
// the origin at the top-left corner of the window, y growing downwards.
//
// Mouse and touch drive one pointer: the first finger down is the pointer, so a tap
// and a click are the same event and are never counted twice.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    Vec2 position;
    Vec2 delta;  // movement since the last frame, screen pixels
    TouchPhase phase = TouchPhase::Began;
};

struct PointerEvent {
    // Secondary: a click of the mouse's other button, which asks what a long press
    // asks on a touch screen; it neither presses nor releases the pointer.
    enum class Type { Down, Move, Up, Secondary };
    Type type;
    Vec2 position;
};

class Input {
public:
    // Feeding (before the frame).
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p);
    void secondaryClick(Vec2 p);
    void touchDown(int id, Vec2 p);
    void touchMove(int id, Vec2 p);
    void touchUp(int id, Vec2 p);
    // A key that goes down while an Alt key is held also goes down as "Alt+" and its
    // name ("Alt+Return"), for keyWentDown.
    void keyDown(std::string_view key);
    void keyUp(std::string_view key);
    void textInput(std::string_view utf8);

    // Turns what was fed since the last call into this frame's state.
    void beginFrame();
    // For the later steps of a drawn frame (fast-forward): when nothing new was fed,
    // the steps see the pointer and the fingers as the drawn frame left them, moving as
    // they moved in it, but no press, release, key or text a second time; anything fed
    // meanwhile (a script, a bot) makes it an ordinary beginFrame.
    void continueFrame();

    // Reading (during the frame).
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    bool pointerWentDown() const { return wentDown_; }
    bool pointerWentUp() const { return wentUp_; }
    const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    bool key(std::string_view name) const;          // held
    bool keyWentDown(std::string_view name) const;  // pressed this frame
    const std::vector<std::string>& keysWentDown() const { return frameKeysDown_; }
    // "Horizontal": Left/A -1, Right/D +1; "Vertical": Down/S -1, Up/W +1.
    float axis(std::string_view name) const;
    const std::string& text() const { return frameText_; }

private:
    struct RawTouch {
        int id;
        Vec2 position;
        Vec2 frameStart;
        bool began;
        bool ended;
        bool moved;
    };
    Vec2 pointer_;
    bool held_ = false, wentDown_ = false, wentUp_ = false;
    bool pendingDown_ = false, pendingUp_ = false, pendingHeld_ = false;
    int pointerTouch_ = -1;  // the finger driving the pointer, -1 for the mouse
    std::vector<PointerEvent> events_, frameEvents_;
    std::vector<RawTouch> raw_;
    std::vector<Touch> touches_;
    std::set<std::string, std::less<>> keys_;
    std::vector<std::string> keysDown_, frameKeysDown_;
    std::string text_, frameText_;
};

}  // namespace engine
