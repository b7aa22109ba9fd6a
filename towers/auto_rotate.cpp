// SPDX-License-Identifier: MIT
#include "towers/auto_rotate.h"

#include "engine/engine.h"

namespace towers {

// Draws one random spin at the start, then turns the object by its time-scaled share every frame.
ZB_DESCRIBE(AutoRotate, engine::Component) {}

void AutoRotate::onStart() { rotation = engine().random().onUnitSphere() * 50.0f; }

void AutoRotate::onFrame() { transform().rotate(rotation * engine().time().deltaTime); }

}  // namespace towers
