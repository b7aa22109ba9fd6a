// SPDX-License-Identifier: MIT
#include "menu/scale_camera.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"

namespace menu {

using namespace engine;

// Sizes the camera from the screen, on creation and again at each call of the screen size
// listener.
ZB_DESCRIBE(ScaleCamera, Component) {
    t.property("nativeResolution", &ScaleCamera::nativeResolutionV, &ScaleCamera::setNativeResolutionV)
        .property("pixelToUnit", &ScaleCamera::currentPixelToUnit)
        .property("scale", &ScaleCamera::currentScale);
}

Camera* ScaleCamera::camera() const {
    if (auto* own = get<Camera>()) return own;
    return mainCamera(engine());
}

void ScaleCamera::onCreate() {
    // Taken before the first apply(), which overwrites pixelToUnit; scaling the overwritten value
    // would compound with each resize.
    nativePixelToUnit_ = pixelToUnit;
    Platform& p = engine().platform();
    apply(p.screenWidth(), p.screenHeight());
    engine().addScreenSizeListener(Ref<Component>(*this), [this](int w, int h) { apply(w, h); });
}

void ScaleCamera::apply(int screenWidth, int screenHeight) {
    Camera* cam = camera();
    // Written as !(x > 0) so that a NaN width is turned away too.
    if (!cam || !(nativeResolution.x > 0.0f) || screenWidth <= 0 || screenHeight <= 0) return;
    float s = static_cast<float>(screenWidth) / nativeResolution.x;
    float ppu = nativePixelToUnit_ * s;
    if (!std::isfinite(ppu) || !(ppu > 0.0f)) return;  // a camera left as it was beats one of no size
    scale = s;
    pixelToUnit = ppu;
    // Half the visible height in world units. With the defaults, a 1600 x 900 screen gives scale
    // 2, 200 pixels per unit and 450 / 200 = 2.25.
    cam->orthographicSize = static_cast<float>(screenHeight) * 0.5f / pixelToUnit;
}

}  // namespace menu
