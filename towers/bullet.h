// SPDX-License-Identifier: MIT
#pragma once
// Every projectile a tower fires. Pushed along its own x axis each frame (a force, so
// its speed builds up under the body's mass and drag), removed once it is farther than
// `bulletRange` from where it first became active, and on its first contact with an
// enemy it takes `fireDano` from it, scores a point and removes itself. Area effects
// (ExplosiveBullet, IceBullet) sit beside it and act when the object goes.

#include "engine/component.h"
#include "engine/math.h"

namespace engine {
class RigidBody;
}

namespace towers {

class Bullet final : public engine::Component {
    ZB_COMPONENT(Bullet)
public:
    float speed = 0.0f;        // push along the own x axis, per frame at 60 frames a second
    float bulletRange = 0.0f;  // set by the tower (or a ring emitter) before the first frame
    int fireDano = 0;          // set by the tower
    bool bomba = false;        // copied from the tower; nothing reads it
    bool iceBullet = false;    // whether an IceBullet rides along; nothing reads it

private:
    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

    engine::Ref<engine::RigidBody> rb;
    engine::Vec3 startPos;
    // Contacts reported in the same step as the first one (or before the end-of-frame
    // removal) still arrive; this makes them harmless.
    bool firstCollision = false;
};

}  // namespace towers
