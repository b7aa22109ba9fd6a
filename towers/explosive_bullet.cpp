// SPDX-License-Identifier: MIT
#include "towers/explosive_bullet.h"

#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "menu/audio_manager.h"
#include "towers/tags.h"

namespace towers {

// Applies a blast at the moment its object is destroyed. The tower writes the damage and the
// molotov flag onto the new projectile, and onDestroy reads them when the shell goes. Enemies are
// changed by writing their fields directly, and the visible effect is a child of the enemy, so it
// does not vanish with the shell.
ZB_DESCRIBE(ExplosiveBullet, engine::Component) {
    t.field("explosionArea", &ExplosiveBullet::explosionArea)
        .field("explosion", &ExplosiveBullet::explosion)
        .field("fireDano", &ExplosiveBullet::fireDano)
        .field("molotov", &ExplosiveBullet::molotov);
}

namespace {
void showChild(engine::Object& o, int index) {
    if (engine::Object* c = o.child(index)) c->setActive(true);
}
void play(const char* sound) {
    if (auto& audio = menu::AudioManager::instance) audio->Play(sound);
}
}  // namespace

void ExplosiveBullet::onDestroy() {
    std::vector<engine::Collider*> hits;
    engine().physics().overlapCircleAll(transform().position().xy(), explosionArea, hits, EnemyTag());
    for (engine::Collider* hit : hits) {
        engine::Object& o = hit->object();
        if (!o.hasTag(EnemyTag())) continue;
        if (auto* path = o.get<enemies::FollowPath>()) path->timer = 0.0f;
        auto* enemy = o.get<enemies::Enemy>();
        if (!enemy) continue;
        // May go below zero: life 3 hit for 5 leaves -2, and Shoot targets only counts above 0.
        enemy->enemyLifeCount = engine::wrapSub(enemy->enemyLifeCount, fireDano);
        if (molotov) {
            enemy->enemyflamed = true;
            enemy->timeFlame = 4;
            enemy->flameDano = fireDano;
        }
        // Set only once an enemy is found, so a blast that reaches none stays silent.
        if (!oneTimeExplosion) {
            if (!molotov) {
                showChild(o, enemies::Enemy::kChildBlast);
                play("Granade");
            } else {
                showChild(o, enemies::Enemy::kChildFlames);
                showChild(o, enemies::Enemy::kChildMolotovFire);
                play("Molotov");
            }
            oneTimeExplosion = true;
        }
    }
}

}  // namespace towers
