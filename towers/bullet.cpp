// SPDX-License-Identifier: MIT
#include "towers/bullet.h"

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "match/match_state.h"
#include "towers/ice_bullet.h"
#include "towers/tags.h"

namespace towers {

// Carries one shot from launch to removal. The start notes its origin and body, each frame pushes
// it and measures the straight distance flown, and a contact with an enemy passes on its damage;
// both the range check and the hit end by destroying the object.
ZB_DESCRIBE(Bullet, engine::Component) {
    t.field("speed", &Bullet::speed)
        .field("bulletRange", &Bullet::bulletRange)
        .field("fireDano", &Bullet::fireDano)
        .field("bomba", &Bullet::bomba)
        .field("iceBullet", &Bullet::iceBullet);
}

void Bullet::onStart() {
    startPos = transform().position();
    rb = get<engine::RigidBody>();
    iceBullet = get<IceBullet>() != nullptr;
}

void Bullet::onFrame() {
    float dt = engine().time().deltaTime;
    // The factor 60 makes the push equal to speed in a frame of 1/60 s; a 1/30 s frame pushes
    // twice as much.
    if (rb) rb->addRelativeForce({speed * dt * 60.0f, 0.0f});
    if (engine::distance(transform().position(), startPos) > bulletRange) scene().destroy(object());
}

void Bullet::onTriggerEnter(engine::Collider& other) {
    if (firstCollision || !other.object().hasTag(EnemyTag())) return;
    firstCollision = true;
    if (auto* enemy = other.object().get<enemies::Enemy>())
        enemy->enemyLifeCount = engine::wrapSub(enemy->enemyLifeCount, fireDano);
    if (auto& gm = match::MatchState::instance) gm->score = engine::wrapAdd(gm->score, 1);
    scene().destroy(object());
}

}  // namespace towers
