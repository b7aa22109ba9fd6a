// SPDX-License-Identifier: MIT
// The numbers the Box2D baseline needs, taken from the game's own templates (filled
// from data/weapons.json) in a scratch engine, so the two sides cannot drift apart.

#include "battle/enemy_generator.h"
#include "bench/field.h"
#include "content/content.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "towers/bullet.h"
#include "towers/shoot.h"

namespace bench {

// Copies the figures out of one enemy, one tower and one bullet, each instantiated from its
// template, into plain numbers. The work runs on the first call; later calls return the same
// static object, so the reference stays good.
const Tunings& tunings() {
    static const Tunings t = [] {
        engine::EngineOptions options;
        options.echoLog = false;
        engine::Engine e(options);
        content::installContent(e, {});
        // The objects belong to the scene of the local engine, so these references must not
        // outlive this lambda.
        auto make = [&](const char* name) -> engine::Object& {
            auto tmpl = e.resources().load<engine::Template>(name);
            return e.scene().instantiate(*tmpl, {0, 0, 0});
        };
        Tunings out;
        engine::Object& enemy = make("Enemy");
        out.enemySpeed = enemy.get<enemies::FollowPath>()->movementSpeed;
        out.nextNodeDistance = enemy.get<enemies::FollowPath>()->nextNodeDistance;
        out.enemyRadius = enemy.get<engine::CircleCollider>()->radius;
        // Life comes from the generator's formula, called with 1 and 1, not from the enemy
        // instantiated above.
        out.enemyLife = battle::EnemyGenerator::LifeFor(1, 1);
        engine::Object& tower = make("pistola");
        const auto* shoot = tower.get<towers::Shoot>();
        out.towerRadius = tower.get<engine::CircleCollider>()->radius;
        // Local position is the offset from the fire point's parent, not a place in the world.
        engine::Vec3 fp = shoot->firePoint->transform().localPosition();
        out.firePointX = fp.x;
        out.firePointY = fp.y;
        out.fireRate = shoot->fireRate;
        out.fireRange = shoot->fireRange;
        out.fireDano = shoot->fireDano;
        // No frame is stepped here, so this is the count before any shot.
        out.firstMagazine = shoot->firePente;
        engine::Object& shot = make("bullet pistola");
        out.bulletSpeed = shot.get<towers::Bullet>()->speed;
        const auto* body = shot.get<engine::RigidBody>();
        out.bulletMass = body->mass;
        out.bulletDamping = body->linearDamping;
        out.bulletAngularDamping = body->angularDamping;
        out.bulletRadius = shot.get<engine::CircleCollider>()->radius;
        return out;
    }();
    return t;
}

}  // namespace bench
