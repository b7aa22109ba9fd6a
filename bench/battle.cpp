// SPDX-License-Identifier: MIT
#include "bench/battle.h"

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/assets.h"
#include "content/content.h"
#include "content/scenes.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "match/counts.h"
#include "towers/bullet.h"
#include "towers/shoot.h"
#include "towers/tags.h"
#include "towers/upgrade_tower.h"

namespace bench {

namespace {

engine::EngineOptions quiet() {
    engine::EngineOptions o;
    o.echoLog = false;
    return o;
}

// The art is made once for the whole run and handed to every battle's engine.
content::ContentOptions sharedContent() {
    static const std::shared_ptr<const content::Art> art = content::makeArt();
    content::ContentOptions o;
    o.art = art;
    return o;
}

}  // namespace

Battle::Battle(const Field& field, BattleOptions options)
    : field_(field), options_(std::move(options)), engine_(quiet(), std::move(options_.platform)) {
    content::installContent(engine_, sharedContent());
    engine_.loadSceneNow(field.map.scene);
    engine::Scene& s = engine_.scene();

    auto* generator = s.findFirst<battle::EnemyGenerator>();
    enemy_ = std::make_shared<const engine::Template>(generator->enemy);
    routes_ = generator->path;
    for (std::size_t t = 1; t < field.tiles.size(); ++t) {
        content::buildRoads(engine_, field.tiles[t]);
        for (auto& r : content::buildRoutes(engine_, field.tiles[t])) routes_.push_back(r);
    }

    // Lives enough for any run: an enemy that gets through costs lives, and the match
    // must not end under the benchmark.
    battle::GameManager* gm = battle::GameManager::instance.get();
    gm->lives = 1 << 30;
    s.findFirst<battle::Rounds>()->StartRound();

    const auto& shop = content::weapons(engine_);
    for (std::size_t t = 0; t < field.towers.size(); ++t) {
        const content::WeaponData& w = options_.lateRound ? shop[t % shop.size()] : content::weapon(engine_, "pistola");
        auto tmpl = engine_.resources().load<engine::Template>(w.name);
        engine::Object& tower = s.instantiate(*tmpl, {field.towers[t].x, field.towers[t].y, 0});
        // As a drop from the shop leaves it: shooting, its range circle hidden, paid for.
        auto* shoot = tower.get<towers::Shoot>();
        shoot->startShooting = true;
        shoot->firePente = staggeredMagazine(static_cast<int>(t), shoot->firePente);
        if (shoot->CanonRangeCircle) shoot->CanonRangeCircle->setActive(false);
        tower.get<towers::UpgradeTower>()->towerPrice = w.price;
    }

    for (std::size_t k = 0; k < field.enemies.size(); ++k) {
        const EnemyStart& e = field.enemies[k];
        int enemyClass = options_.lateRound ? 1 + static_cast<int>(k % 7) : 1;
        slots_.push_back({e.route, enemyClass, &spawn(e, enemyClass)});
    }
}

// As the spawner releases one: class and life set before the copy's first frame.
engine::Object& Battle::spawn(const EnemyStart& at, int enemyClass) {
    engine::Object& o = engine_.scene().instantiate(*enemy_, {at.at.x, at.at.y, 0});
    auto* follow = o.get<enemies::FollowPath>();
    follow->path = routes_[static_cast<std::size_t>(at.route)];
    follow->nodeID = at.nodeID;
    auto* e = o.get<enemies::Enemy>();
    e->enemyLifeCount = battle::EnemyGenerator::LifeFor(options_.round, enemyClass);
    e->enemyClass = enemyClass;
    match::count(engine_, match::Count::enemiesSpawned);
    return o;
}

void Battle::refill() {
    // A slot's reference tests false once its enemy is destroyed; the kept route and class
    // preserve the mix.
    for (Slot& slot : slots_)
        if (!slot.enemy) slot.enemy = &spawn(pointAlong(field_, slot.route, 0.0f), slot.enemyClass);
}

// Counts by tag, so enemies released by the spawner, which have no slot, are included.
int Battle::enemyCount() { return engine_.scene().countWithTag(towers::EnemyTag()); }

int Battle::bulletCount() {
    int n = 0;
    for (const auto& o : engine_.scene().objects())
        if (o->get<towers::Bullet>()) ++n;
    return n;
}

}  // namespace bench
