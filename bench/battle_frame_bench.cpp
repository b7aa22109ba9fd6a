// BM_BattleFrame/N/M: one frame of a battle with N enemies walking their routes and M
// towers firing, built from the game's own components on a headless engine (the
// quiet base Platform: nothing is drawn, sounds are only recorded). Only
// engine.frame() is timed; between frames, enemies that got through or died are
// replaced at the start of their route, so every measured frame has N of them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "battle/game_manager.h"
#include "bench/bench.h"
#include "bench/field.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/sprite_renderer.h"
#include "towers/bullet.h"
#include "towers/shoot.h"
#include "towers/tags.h"

namespace bench {

namespace {

using engine::Object;

// A sprite with no picture: the frame steps see a sprite, nothing is ever painted.
std::shared_ptr<const engine::Sprite> blank(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

// As the game's enemy, less what only drawing needs: tag, Enemy with its two-frame
// footprint animation, FollowPath, a kinematic body with its circle, and the visual of
// its class as child 0 (turned at every corner).
engine::Template enemyTemplate() {
    auto frames = engine::SpriteList{blank("enemy_0"), blank("enemy_1")};
    return {"Enemy", [frames](Object& root) {
                root.setTag(towers::EnemyTag());
                root.add<engine::SpriteRenderer>();
                auto& enemy = root.add<enemies::Enemy>();
                enemy.frames = frames;
                enemy.speed = 0.05f;
                root.add<enemies::FollowPath>().movementSpeed = kEnemySpeed;
                root.add<engine::RigidBody>().bodyType = engine::BodyType::Kinematic;
                root.add<engine::CircleCollider>().radius = kEnemyRadius;
                Object& visual = root.scene().create("class 1", &root);
                visual.add<engine::SpriteRenderer>().figure = true;
                visual.setActive(false);
            }};
}

engine::Template bulletTemplate() {
    return {"bullet", [](Object& root) {
                auto& body = root.add<engine::RigidBody>();
                body.bodyType = engine::BodyType::Dynamic;
                body.mass = kBulletMass;
                body.linearDamping = kBulletDamping;
                auto& c = root.add<engine::CircleCollider>();
                c.radius = kBulletRadius;
                c.isTrigger = true;
                root.add<towers::Bullet>().speed = kBulletSpeed;
            }};
}

std::shared_ptr<const engine::AnimationController> shooterController() {
    auto c = std::make_shared<engine::AnimationController>();
    c->name = "atirador";
    for (const char* state : {"idle", "fire", "reload"}) {
        engine::AnimationClip clip;
        clip.name = state;
        clip.frames = {blank(std::string("shooter_") + state + "_0"), blank(std::string("shooter_") + state + "_1")};
        clip.loop = std::string(state) == "idle";
        if (!clip.loop) clip.next = "idle";
        c->states.push_back(clip);
    }
    return c;
}

// A placed pistol tower: its own static circle, the range circle (hidden, as the shop
// leaves it), the shooter figure with its animator, and the fire point.
engine::Template towerTemplate() {
    auto controller = shooterController();
    engine::Template shot = bulletTemplate();
    return {"pistola", [controller, shot](Object& root) {
                engine::Scene& s = root.scene();
                root.setTag(towers::CanonTag());
                root.add<engine::CircleCollider>().radius = kTowerRadius;
                Object& range = s.create("canon_range", &root);
                Object& shooter = s.create("shooter", &root);
                shooter.add<engine::SpriteRenderer>().figure = true;
                shooter.add<engine::Animator>().setController(controller);
                Object& firePoint = s.create("firePoint", &root);
                firePoint.transform().setLocalPosition({0, kFirePointY, 0});
                auto& shoot = root.add<towers::Shoot>();
                shoot.bullet = shot;
                shoot.fireRate = kFireRate;
                shoot.fireRange = kFireRange;
                shoot.fireDano = kFireDano;
                shoot.firePente = kMagazine;
                shoot.firePoint = firePoint;
                shoot.CanonRangeCircle = range;
                shoot.startShooting = true;
                range.setActive(false);
            }};
}

engine::EngineOptions quiet() {
    engine::EngineOptions o;
    o.echoLog = false;
    return o;
}

class Battle {
public:
    explicit Battle(const Field& field) : field_(field) {
        engine::Scene& s = engine_.scene();
        s.beginBuild();
        s.create("GameManager").add<battle::GameManager>();
        for (std::size_t r = 0; r < field.routes.size(); ++r) {
            Object& root = s.create("Route" + std::to_string(r));
            auto& path = root.add<enemies::DrawPath>();
            const auto& nodes = field.routes[r].nodes;
            for (std::size_t i = 0; i < nodes.size(); ++i)
                s.create("node" + std::to_string(i), &root).transform().setPosition({nodes[i].x, nodes[i].y, 0});
            path.CollectNodes();
            routes_.push_back(&path);
        }
        s.endBuild();
        for (std::size_t t = 0; t < field.towers.size(); ++t) {
            Object& tower = s.instantiate(tower_, {field.towers[t].x, field.towers[t].y, 0});
            tower.get<towers::Shoot>()->firePente = staggeredMagazine(static_cast<int>(t));
        }
        for (const EnemyStart& e : field.enemies) slots_.push_back({e.route, &spawn(e)});
    }

    engine::Engine& engine() { return engine_; }

    // Replaces every enemy removed at the end of the last frame.
    void refill() {
        for (Slot& slot : slots_)
            if (!slot.enemy) slot.enemy = &spawn(pointAlong(field_, slot.route, 0.0f));
    }

    int enemyCount() { return engine_.scene().countWithTag(towers::EnemyTag()); }

    int bulletCount() {
        int n = 0;
        for (const auto& o : engine_.scene().objects())
            if (o->get<towers::Bullet>()) ++n;
        return n;
    }

private:
    struct Slot {
        int route;
        engine::Ref<Object> enemy;
    };

    // As the spawner makes one: class, life and route set before its first frame.
    Object& spawn(const EnemyStart& at) {
        Object& o = engine_.scene().instantiate(enemy_, {at.at.x, at.at.y, 0});
        auto* e = o.get<enemies::Enemy>();
        e->enemyClass = 1;
        e->enemyLifeCount = kEnemyLife;
        auto* follow = o.get<enemies::FollowPath>();
        follow->path = routes_[static_cast<std::size_t>(at.route)];
        follow->nodeID = at.nodeID;
        return o;
    }

    const Field& field_;
    engine::Engine engine_{quiet()};
    engine::Template enemy_ = enemyTemplate();
    engine::Template tower_ = towerTemplate();
    std::vector<enemies::DrawPath*> routes_;
    std::vector<Slot> slots_;
};

void BM_BattleFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const Field field = makeField(n, m);
    Battle battle(field);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        battle.engine().frame();
        battle.refill();
    }
    const int killedBefore = battle.engine().counters().get("enemiesKilled");
    FrameStats stats;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        battle.engine().frame();
        auto t1 = std::chrono::steady_clock::now();
        stats.add(state, std::chrono::duration<double>(t1 - t0).count());
        battle.refill();
        // Sampled, not counted every frame: the count walks every object.
        if (stats.frames % 8 == 1) stats.sampleBullets(battle.bulletCount());
        if (battle.enemyCount() != n) {
            state.SkipWithError("the enemy population drifted");
            break;
        }
    }
    stats.report(state, n, m, battle.engine().counters().get("enemiesKilled") - killedBefore);
}

}  // namespace

void registerBattleFrame() { registerPairs("BM_BattleFrame", BM_BattleFrame); }

}  // namespace bench
