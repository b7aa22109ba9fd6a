// SPDX-License-Identifier: MIT
#include "towers/self_destroy.h"

#include "engine/scene.h"

namespace towers {

// Exposes one named operation that asks the scene to destroy the component's own object.
ZB_DESCRIBE(SelfDestroy, engine::Component) { t.op("DestroyObject", &SelfDestroy::DestroyObject); }

void SelfDestroy::DestroyObject() { scene().destroy(object()); }

}  // namespace towers
