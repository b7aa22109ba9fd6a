// SPDX-License-Identifier: MIT
#pragma once
// The orthographic main camera. Screen points are pixels from the top-left corner;
// the camera looks down the z axis at its own (x, y), showing `orthographicSize`
// world units above and below its centre.

#include "engine/component.h"

namespace engine {

class Camera final : public Component {
    ZB_COMPONENT(Camera)
public:
    float orthographicSize = 4.5f;  // half the visible height, world units
    Color background = Color::rgba8(40, 60, 40);

    // Screen pixel (x, y) to world; z of the result is `screen.z` (the depth asked for).
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 worldToScreen(Vec3 world) const;
    float pixelsPerUnit() const;
    Vec2 visibleSize() const;  // world units
};

// The scene's main camera: the first active Camera (cached while it lives).
Camera* mainCamera(Engine& engine);

}  // namespace engine
