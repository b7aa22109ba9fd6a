// SPDX-License-Identifier: MIT
#pragma once
// A random tumble for effect objects: picks a spin of 50 degrees per second about a
// random axis when it first becomes active, then turns about its own axes every frame
// on scaled time.

#include "engine/component.h"
#include "engine/math.h"

namespace towers {

class AutoRotate final : public engine::Component {
    ZB_COMPONENT(AutoRotate)
private:
    void onStart() override;
    void onFrame() override;

    engine::Vec3 rotation;  // degrees per second about the own x, y and z axes
};

}  // namespace towers
