// SPDX-License-Identifier: MIT
#pragma once
// Turns a projectile into a smoke burst that freezes the enemies around the point
// where the projectile is destroyed. An enemy already frozen is skipped (its freeze is
// not renewed). Deals no damage of its own: the Bullet beside it does on contact.

#include "engine/component.h"

namespace towers {

class IceBullet final : public engine::Component {
    ZB_COMPONENT(IceBullet)
public:
    float freezArea = 0.0f;  // freeze radius, world units
    float freezTime = 2.0f;  // threshold on each enemy's freeze clock (which runs double)

private:
    void onDestroy() override;

    float timer = 0.0f;  // kept from the design; nothing reads it
    bool oneTime = false;
};

}  // namespace towers
