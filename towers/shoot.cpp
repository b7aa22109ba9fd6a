// SPDX-License-Identifier: MIT
#include "towers/shoot.h"

#include <cmath>

#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "match/counts.h"
#include "engine/portable_math.h"
#include "menu/audio_manager.h"
#include "towers/bullet.h"
#include "towers/explosive_bullet.h"
#include "towers/tags.h"

namespace towers {

ZB_DESCRIBE(Shoot, engine::Component) {
    t.field("bullet", &Shoot::bullet)
        .field("fireRate", &Shoot::fireRate)
        .field("fireRange", &Shoot::fireRange)
        .field("fireDano", &Shoot::fireDano)
        .field("firePente", &Shoot::firePente)
        .field("carregando", &Shoot::carregando)
        .field("firePoint", &Shoot::firePoint)
        .field("CanonRangeCircle", &Shoot::CanonRangeCircle)
        .field("startShooting", &Shoot::startShooting)
        .field("bomba", &Shoot::bomba)
        .field("molotov", &Shoot::molotov)
        .field("fumaca", &Shoot::fumaca);
}

engine::Routine Shoot::Carregar() {
    carregando = true;
    co_await engine::wait(1.5f);
    firePente = 7;
    carregando = false;
    timer += engine().time().deltaTime;
}

void Shoot::onFrame() {
    if (!startShooting) return;
    const float dt = engine().time().deltaTime;

    if (CanonRangeCircle) CanonRangeCircle->transform().setLocalScale({fireRange, fireRange, 1.0f});

    enemyInRange.clear();
    engine().physics().overlapCircleAll(transform().position().xy(), fireRange, hits_, EnemyTag());
    for (engine::Collider* hit : hits_) {
        engine::Object& o = hit->object();
        if (!o.hasTag(EnemyTag())) continue;
        auto* enemy = o.get<enemies::Enemy>();
        if (enemy && enemy->enemyLifeCount > 0) enemyInRange.push_back({&o, enemy});
    }

    if (firePente <= 0) {
        if (carregando) timer += dt;
        else startRoutine(Carregar());
        return;
    }
    if (enemyInRange.empty()) {
        timer += dt;
        return;
    }

    // Furthest along its route wins; of enemies on the same leg, the one that came out
    // first (the query's own order follows the history of the physics tree, which
    // differs between a match and its replay). An enemy still walking to its first
    // node never becomes a new target, so the previous target (deliberately never
    // cleared) may stay, even out of the circle.
    int best = 0;
    engine::Object* chosen = nullptr;
    for (const InRange& candidate : enemyInRange) {
        // The enemy's own link once it has started; before that, a lookup.
        enemies::FollowPath* path = candidate.enemy->followPath.get();
        if (!path || &path->object() != candidate.object) path = candidate.object->get<enemies::FollowPath>();
        if (!path || path->nodeID < best || path->nodeID <= 0) continue;
        if (path->nodeID > best || candidate.object->serial() < chosen->serial()) {
            best = path->nodeID;
            chosen = candidate.object;
        }
    }
    if (chosen) targetEnemy = chosen;

    timer += dt;
    if (timer <= fireRate) return;
    if (!targetEnemy) return;
    Fire();
}

void Shoot::Fire() {
    match::count(engine(), match::Count::shotsFired);
    const engine::Vec3 target = targetEnemy->transform().position();
    const engine::Vec3 d = target - transform().position();
    // Aimed from where the shot leaves, not from the tower's centre: a line parallel
    // to the centre's would pass the target by the fire point's offset, and at some
    // angles that is more than the two radii that make a hit.
    const engine::Vec3 at = firePoint ? firePoint->transform().position() : transform().position();
    const engine::Vec3 aim = target - at;
    const float angle = engine::portable::atan2(aim.y, aim.x) * engine::kRadToDeg;
    const engine::Quat shot = engine::Quat::euler(0.0f, 0.0f, angle);

    engine::Object* figure = object().child(1);
    engine::Animator* animator = figure ? figure->get<engine::Animator>() : nullptr;
    if (figure) {
        // Exactly level with or exactly above/below the tower: the figure keeps its turn.
        float yaw = 0.0f;
        bool turn = true;
        if (d.x < 0 && d.y < 0) yaw = -145.0f;
        else if (d.x < 0 && d.y > 0) yaw = -60.0f;
        else if (d.x > 0 && d.y > 0) yaw = 45.0f;
        else if (d.x > 0 && d.y < 0) yaw = 135.0f;
        else turn = false;
        if (turn) figure->transform().setRotation(engine::Quat::euler(0.0f, yaw, 0.0f));
    }
    if (animator) {
        resolveFigureStates(*animator);
        animator->speed = 1.0f;
        animator->play(figureStates_.fire);
    }

    engine::Object& copy = scene().instantiate(bullet, at, shot);
    auto* b = copy.get<Bullet>();
    if (b) b->fireDano = fireDano;
    if (bomba || molotov) {
        if (auto* e = copy.get<ExplosiveBullet>()) {
            e->fireDano = fireDano;
            e->molotov = molotov;
        }
    } else if (!fumaca) {
        if (auto& audio = menu::AudioManager::instance) audio->Play("Fire");
    }
    if (b) {
        b->bomba = bomba;
        b->bulletRange = fireRange;
    }

    timer = 0.0f;
    firePente -= 1;  // above 0 here: no overflow
    if (firePente <= 0 && animator) {
        animator->speed = 1.5f;
        animator->play(figureStates_.reload);
    }
}

void Shoot::resolveFigureStates(const engine::Animator& animator) {
    const engine::AnimationController* controller = animator.controller().get();
    if (controller == figureStates_.of) return;
    figureStates_.of = controller;
    figureStates_.fire = controller ? controller->stateIndex("fire") : -1;
    figureStates_.reload = controller ? controller->stateIndex("reload") : -1;
}

}  // namespace towers
