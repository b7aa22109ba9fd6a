// SPDX-License-Identifier: MIT
#include "towers/ice_bullet.h"

#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "menu/audio_manager.h"
#include "towers/tags.h"

namespace towers {

// Freezes nearby enemies when its object is destroyed. The enemy's own flag decides whether it is
// affected, while its path component receives the stop and the freeze duration.
ZB_DESCRIBE(IceBullet, engine::Component) {
    t.field("freezArea", &IceBullet::freezArea).field("freezTime", &IceBullet::freezTime);
}

void IceBullet::onDestroy() {
    std::vector<engine::Collider*> hits;
    engine().physics().overlapCircleAll(transform().position().xy(), freezArea, hits, EnemyTag());
    for (engine::Collider* hit : hits) {
        engine::Object& o = hit->object();
        if (!o.hasTag(EnemyTag())) continue;
        auto* enemy = o.get<enemies::Enemy>();
        // Tested before any write, so a second burst leaves the running freeze clock alone.
        if (!enemy || enemy->enemyfreezed) continue;
        if (auto* path = o.get<enemies::FollowPath>()) {
            path->isMoving = 0;
            path->freezeTime = freezTime;
            path->timer = 0.0f;
        }
        enemy->enemyfreezed = true;
        // Reached only for a newly frozen enemy: a burst over frozen ones is silent.
        if (!oneTime) {
            if (auto& audio = menu::AudioManager::instance) audio->Play("Smoke");
            oneTime = true;
        }
    }
}

}  // namespace towers
