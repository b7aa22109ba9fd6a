// SPDX-License-Identifier: MIT
#pragma once
// Fits the camera to the screen's width: the scene is laid out for a native
// resolution, every screen shows the same world width (nativeResolution.x over the
// starting pixelToUnit: 16 units for a battle), and the visible height follows the
// screen's shape. Set once on creation, for its own object's camera (or the main
// camera when its object has none). A desktop window that is resized gets the same
// computation again from the starting pixelToUnit; a phone screen never changes, so
// there it runs once.
#include "engine/component.h"
#include "engine/math.h"

namespace engine {
class Camera;
}

namespace menu {

class ScaleCamera final : public engine::Component {
    ZB_COMPONENT(ScaleCamera)
public:
    engine::Vec2 nativeResolution{800, 600};  // only x is used

    // Screen pixels per world unit, and screen width over native width, as last applied.
    float currentPixelToUnit() const { return pixelToUnit; }
    float currentScale() const { return scale; }

private:
    void onCreate() override;
    void apply(int screenWidth, int screenHeight);
    engine::Camera* camera() const;

    float pixelToUnit = 100.0f;
    float scale = 1.0f;
    float nativePixelToUnit_ = 100.0f;  // pixelToUnit as the scene set it, before any screen

    engine::Vec3 nativeResolutionV() const { return {nativeResolution.x, nativeResolution.y, 0}; }
    void setNativeResolutionV(engine::Vec3 v) { nativeResolution = {v.x, v.y}; }
};

}  // namespace menu
