// SPDX-License-Identifier: MIT
#include "engine/camera.h"

#include "engine/engine.h"

namespace engine {

// Converts between screen pixels and world units for an orthographic camera, with pixelsPerUnit as
// the shared scale and the screen size and camera position read afresh on each call.
ZB_DESCRIBE(Camera, Component) {
    t.field("orthographicSize", &Camera::orthographicSize).field("background", &Camera::background);
}

float Camera::pixelsPerUnit() const {
    float h = static_cast<float>(engine().platform().screenHeight());
    // A screen 720 pixels high with a size of 4.5 gives 720 / 9 = 80 pixels per unit; a size of
    // zero or less gives 1.
    return orthographicSize > 0.0f ? h / (2.0f * orthographicSize) : 1.0f;
}

Vec2 Camera::visibleSize() const {
    Platform& p = engine().platform();
    float ppu = pixelsPerUnit();
    return {static_cast<float>(p.screenWidth()) / ppu, static_cast<float>(p.screenHeight()) / ppu};
}

Vec3 Camera::screenToWorld(Vec3 screen) const {
    Platform& p = engine().platform();
    float ppu = pixelsPerUnit();
    Vec3 c = transform().position();
    float x = (screen.x - static_cast<float>(p.screenWidth()) * 0.5f) / ppu + c.x;
    // Screen y grows downward and world y upward, so y is subtracted from the half height.
    float y = (static_cast<float>(p.screenHeight()) * 0.5f - screen.y) / ppu + c.y;
    return {x, y, screen.z};
}

Vec3 Camera::worldToScreen(Vec3 world) const {
    Platform& p = engine().platform();
    float ppu = pixelsPerUnit();
    Vec3 c = transform().position();
    float x = (world.x - c.x) * ppu + static_cast<float>(p.screenWidth()) * 0.5f;
    float y = static_cast<float>(p.screenHeight()) * 0.5f - (world.y - c.y) * ppu;
    // This z is relative to the camera, whereas screenToWorld passes z through unchanged.
    return {x, y, world.z - c.z};
}

Camera* mainCamera(Engine& engine) { return engine.scene().findFirst<Camera>(); }

}  // namespace engine
