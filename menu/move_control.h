// SPDX-License-Identifier: MIT
#pragma once
// Moves its object by the drag of the first finger on the screen, on scaled time:
// 3 x dt world units per screen pixel the finger moved in the frame, in the finger's
// direction. Still while the game is paused (dt is 0) and while the finger rests.
#include "engine/component.h"

namespace menu {

class MoveControl final : public engine::Component {
    ZB_COMPONENT(MoveControl)
public:
    static constexpr float speed = 3.0f;

    // The first touch's movement since the last frame in screen pixels, x to the right
    // and y up (the world's way round), when it is in its moved phase; else 0, 0.
    void GetMobile(float& h, float& v) const;
    // The "Horizontal" and "Vertical" axes (arrows or WASD), -1 to 1. The frame step
    // does not use it; it is here for a desktop scene that wants keys instead.
    void GetDesktop(float& h, float& v) const;

private:
    void onFrame() override;
};

}  // namespace menu
