// SPDX-License-Identifier: MIT
#pragma once
// Lets an effect object remove itself from a button or an animation event bound by
// name to "DestroyObject". No game code calls it.

#include "engine/component.h"

namespace towers {

class SelfDestroy final : public engine::Component {
    ZB_COMPONENT(SelfDestroy)
public:
    void DestroyObject();
};

}  // namespace towers
