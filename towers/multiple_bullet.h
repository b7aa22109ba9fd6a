// SPDX-License-Identifier: MIT
#pragma once
// An emitter that releases a ring of `numberOfBullets` projectiles from its position
// when it first becomes active, then removes itself 2 seconds of scaled time later.
// The ring steps by 360 / n degrees in integer division (7 projectiles: 51 degrees),
// starting at `angle`, absolute: the emitter's own rotation is not added.

#include "engine/component.h"
#include "engine/scene.h"

namespace towers {

class MultipleBullet final : public engine::Component {
    ZB_COMPONENT(MultipleBullet)
public:
    engine::Template singleBullet;  // carries a Bullet
    int numberOfBullets = 6;
    float angle = 0.0f;
    float bulletRange = 0.0f;

private:
    void onStart() override;
    void onFrame() override;

    engine::Ref<engine::Object> multipleBullet;  // the last projectile released
    float timer = 0.0f;
};

}  // namespace towers
