// SPDX-License-Identifier: MIT
#include "menu/move_control.h"

#include "engine/engine.h"

namespace menu {

using namespace engine;

// Shifts the object once a frame by the first touch's drag, scaled by speed and the frame's dt; z
// is carried over unchanged.
ZB_DESCRIBE(MoveControl, Component) {}

void MoveControl::GetMobile(float& h, float& v) const {
    h = v = 0.0f;
    const auto& touches = engine().input().touches();
    if (touches.empty() || touches.front().phase != TouchPhase::Moved) return;
    Vec2 d = touches.front().delta;
    h = d.x;
    v = -d.y;  // screen rows grow downwards
}

void MoveControl::GetDesktop(float& h, float& v) const {
    const Input& in = engine().input();
    h = in.axis("Horizontal");
    v = in.axis("Vertical");
}

void MoveControl::onFrame() {
    float h = 0.0f, v = 0.0f;
    GetMobile(h, v);
    float dt = engine().time().deltaTime;
    if (h == 0.0f && v == 0.0f) return;
    Vec3 p = transform().position();
    // With a dt of 0.02, a drag of 10 pixels to the right adds 10 * 3 * 0.02 = 0.6 to x.
    transform().setPosition({p.x + h * speed * dt, p.y + v * speed * dt, p.z});
}

}  // namespace menu
