// SPDX-License-Identifier: MIT
// Targeting and firing of a placed tower: the target choice, the fire interval, the
// magazine and its reload, the figure's turn, the sounds at the shot, and how all of
// it stands still at time scale 0.
#include <cmath>
#include <functional>

#include "tower_world.h"

namespace towers::testing {
namespace {

using engine::Quat;

class ShootTest : public TowerWorld {
protected:
    // The heading of the newest projectile, in degrees about z.
    Quat lastShot() {
        auto all = bullets();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Quat{} : all.back()->transform().rotation();
    }
    // Where the shots of a tower at `at` leave: the kit's fire point, 0.6 below it.
    static Vec2 muzzle(Vec2 at) { return {at.x, at.y - 0.6f}; }
    static Quat aimAt(Vec2 from, Vec2 to) {
        return Quat::euler(0.0f, 0.0f, std::atan2(to.y - from.y, to.x - from.x) * engine::kRadToDeg);
    }
    int shotsIn(int frames) {
        int before = static_cast<int>(bullets().size());
        engine.frames(frames);
        return static_cast<int>(bullets().size()) - before;
    }
};

TEST_F(ShootTest, AimsAtTheEnemyFurthestAlongItsRoute) {
    Object& t = tower({0, 0});
    enemy({1, 0}, 2);
    enemy({0, 1}, 5);
    enemy({-1, 0}, 3);
    engine.frame();
    ASSERT_EQ(bullets().size(), 1u);
    EXPECT_TRUE(engine::sameRotation(lastShot(), aimAt(muzzle({0, 0}), {0, 1})));
    EXPECT_EQ(shootOf(t).firePente, 6);
}

// Runs its check in the frame step, before the towers made after it, so it sees the
// physics exactly as the tower's query does.
class QueryProbe final : public engine::Component {
public:
    std::function<void()> check;

private:
    void onFrame() override {
        if (check) check();
    }
};

TEST_F(ShootTest, OnATieTheEnemyTheCircleQueryReturnsFirstWins) {
    Object* first = nullptr;
    scene().create("Probe").add<QueryProbe>().check = [&] {
        for (engine::Collider* c : engine.physics().overlapCircleAll({0, 0}, 3.0f))
            if (!first && c->object().hasTag(engine::Tag::of("Enemy"))) first = &c->object();
    };
    tower({0, 0});
    Object& a = enemy({1, 0}, 4);
    Object& b = enemy({0, -1}, 4);
    engine.frame();
    ASSERT_TRUE(first == &a || first == &b);
    Vec3 p = first->transform().position();
    EXPECT_TRUE(engine::sameRotation(lastShot(), aimAt(muzzle({0, 0}), {p.x, p.y})));
}

TEST_F(ShootTest, AnEnemyStillWalkingToItsFirstNodeIsNeverANewTarget) {
    Object& t = tower({0, 0});
    enemy({1, 0}, 0);
    enemy({0, 1}, 0);
    engine.frames(10);
    EXPECT_TRUE(bullets().empty());
    EXPECT_EQ(shootOf(t).firePente, 7);
}

TEST_F(ShootTest, KeepsFiringAtThePreviousTargetWhenOnlyNodeZeroEnemiesAreInRange) {
    tower({0, 0});
    Object& first = enemy({1, 0}, 3);
    engine.frame();
    ASSERT_EQ(bullets().size(), 1u);
    // The old target walks out of the circle; a newcomer on node 0 stands in it.
    first.transform().setPosition({6, 0, 0});
    enemy({0, 1}, 0);
    engine.frame();
    ASSERT_EQ(bullets().size(), 2u);
    EXPECT_TRUE(engine::sameRotation(lastShot(), aimAt(muzzle({0, 0}), {6, 0})));
}

TEST_F(ShootTest, AShotFromAnOffCentreFirePointHitsATargetAtEveryAngle) {
    // The kit's fire point sits 0.6 off the centre, more than the two radii of a hit
    // (0.25 + 0.1): a shot parallel to the centre's line would miss at most angles.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        SCOPED_TRACE(degrees);
        const float a = static_cast<float>(degrees) * engine::kDegToRad;
        Object& t = tower({0, 0}, {.fireRate = 10.0f, .fireRange = 2.5f, .fireDano = 5, .bulletSpeed = 4.0f});
        Object& e = enemy({1.8f * std::cos(a), 1.8f * std::sin(a)}, 1);
        engine.frames(90);
        EXPECT_EQ(enemyOf(e).enemyLifeCount, 95);
        scene().destroy(t);
        scene().destroy(e);
        engine.frame();
    }
}

TEST_F(ShootTest, EnemiesWithNoLifeLeftAreNotListed) {
    Object& t = tower({0, 0});
    enemy({1, 0}, 3, 0);
    enemy({0, 1}, 2, -5);
    engine.frame();
    EXPECT_TRUE(bullets().empty());
    EXPECT_EQ(shootOf(t).firePente, 7);
}

TEST_F(ShootTest, EnemiesOutsideTheCircleAreIgnored) {
    tower({0, 0}, {.fireRange = 2.0f});
    enemy({4, 0}, 3);
    engine.frames(5);
    EXPECT_TRUE(bullets().empty());
}

// The tower's circle asks only for enemies: roads, scenery and other towers in its
// circle change nothing, an object that stops being an enemy stops being a target,
// and one that becomes an enemy after its collider was made is seen. A shot meets the
// enemy it is fired at, not the tower it leaves from or the road it flies over.
TEST_F(ShootTest, SeesEnemiesAmongRoadsSceneryAndTowersAndFollowsTheirTags) {
    Object& t = tower({0, 0}, {.bulletSpeed = 3.0f});
    shootOf(tower({0.9f, 0.9f})).startShooting = false;  // in the circle, never shooting
    for (Vec2 at : {Vec2{0.5f, 0}, Vec2{1.5f, 0}, Vec2{-0.5f, 0.5f}}) {
        Object& road = scene().create("Road");
        road.setTag("Road");
        road.transform().setPosition({at.x, at.y, 0});
        road.add<engine::BoxCollider>().size = {1.0f, 0.9f};
    }
    Object& tree = scene().create("tree");
    tree.setTag("Obstacle");
    tree.transform().setPosition({-1.0f, -0.5f, 0});
    tree.add<engine::CircleCollider>().radius = 0.6f;

    Object& e = enemy({1.5f, 0}, 2);
    e.setTag("Road");
    engine.frames(3);
    EXPECT_TRUE(bullets().empty());
    EXPECT_EQ(shootOf(t).firePente, 7);

    e.setTag("Enemy");
    engine.frame();
    ASSERT_EQ(bullets().size(), 1u);
    EXPECT_TRUE(engine::sameRotation(lastShot(), aimAt(muzzle({0, 0}), {1.5f, 0})));
    // The shot flies over the road to its enemy and spends itself there alone.
    const int life = enemyOf(e).enemyLifeCount;
    const int before = gm->score;
    engine.frames(120);
    EXPECT_LT(enemyOf(e).enemyLifeCount, life);
    EXPECT_EQ(2 * (gm->score - before), life - enemyOf(e).enemyLifeCount) << "a point and 2 damage a hit";
}

TEST_F(ShootTest, ACarriedTowerNeitherTargetsNorFires) {
    Object& t = tower({0, 0});
    shootOf(t).startShooting = false;
    t.findChild("canon_range")->transform().setLocalScale({1, 1, 1});
    enemy({1, 0}, 3);
    engine.frames(5);
    EXPECT_TRUE(bullets().empty());
    EXPECT_EQ(t.findChild("canon_range")->transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(ShootTest, ScalesItsRangeCircleToTheFireRange) {
    Object& t = tower({0, 0}, {.fireRange = 2.5f});
    engine.frame();
    EXPECT_EQ(t.findChild("canon_range")->transform().localScale(), (Vec3{2.5f, 2.5f, 1.0f}));
}

TEST_F(ShootTest, FiresOnlyOnceTheTimerIsStrictlyPastTheFireInterval) {
    // The interval is set to exactly the timer after six frames, accumulated the way
    // the tower does it: the shot must wait for the seventh.
    const float dt = engine::kFrameSeconds;
    float six = 0.0f;
    for (int i = 0; i < 6; ++i) six += dt;
    tower({0, 0}, {.fireRate = six});
    enemy({1, 0}, 1);
    EXPECT_EQ(shotsIn(1), 1);  // the timer starts at 100
    EXPECT_EQ(shotsIn(6), 0);
    EXPECT_EQ(shotsIn(1), 1);
    EXPECT_EQ(shotsIn(6), 0);
    EXPECT_EQ(shotsIn(1), 1);
}

TEST_F(ShootTest, WithAFireIntervalOfZeroFiresOncePerFrame) {
    tower({0, 0}, {.fireRate = 0.0f});
    enemy({1, 0}, 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(shotsIn(1), 1) << "frame " << i;
}

TEST_F(ShootTest, SevenShotsThenReloadFor1Point5SecondsThenSevenMore) {
    Object& t = tower({0, 0});
    enemy({1, 0}, 1);
    Shoot& s = shootOf(t);
    EXPECT_EQ(shotsIn(7), 7);
    EXPECT_EQ(s.firePente, 0);
    EXPECT_EQ(animatorOf(t).stateName(), "reload");
    EXPECT_FLOAT_EQ(animatorOf(t).speed, 1.5f);

    engine.frame();  // the empty magazine starts the reload
    EXPECT_TRUE(s.carregando);
    int reloadFrames = 1;
    while (s.carregando && reloadFrames < 200) {
        EXPECT_TRUE(bullets().size() == 7u);
        engine.frame();
        ++reloadFrames;
    }
    EXPECT_FALSE(s.carregando);
    EXPECT_EQ(s.firePente, 7);
    // 1.5 s at 60 frames a second, give or take the frame the wait ends in.
    EXPECT_GE(reloadFrames, 90);
    EXPECT_LE(reloadFrames, 92);
    // The timer kept running through the reload: the next frame fires at once.
    EXPECT_EQ(shotsIn(1), 1);
    EXPECT_EQ(animatorOf(t).stateName(), "fire");
    EXPECT_FLOAT_EQ(animatorOf(t).speed, 1.0f);
    EXPECT_EQ(shotsIn(6), 6);
    EXPECT_EQ(s.firePente, 0);
}

TEST_F(ShootTest, ReloadsEvenWithNoEnemyInRange) {
    Object& t = tower({0, 0});
    Object& e = enemy({1, 0}, 1);
    engine.frames(7);
    e.transform().setPosition({7, 0, 0});
    engine.frames(95);
    EXPECT_EQ(shootOf(t).firePente, 7);
    EXPECT_FALSE(shootOf(t).carregando);
}

TEST_F(ShootTest, AtTimeScaleZeroAReadyTowerFiresOnceAndTheReloadStandsStill) {
    Object& t = tower({0, 0});
    enemy({1, 0}, 1);
    engine.setTimeScale(0.0f);
    EXPECT_EQ(shotsIn(1), 1);
    EXPECT_EQ(shotsIn(60), 0);

    // Empty the magazine at normal speed, then pause during the reload.
    engine.setTimeScale(1.0f);
    engine.frames(6);
    ASSERT_EQ(shootOf(t).firePente, 0);
    engine.frame();
    ASSERT_TRUE(shootOf(t).carregando);
    engine.setTimeScale(0.0f);
    engine.frames(300);
    EXPECT_TRUE(shootOf(t).carregando);
    EXPECT_EQ(shootOf(t).firePente, 0);
    engine.setTimeScale(1.0f);
    int frames = 0;
    while (shootOf(t).carregando && frames < 200) {
        engine.frame();
        ++frames;
    }
    EXPECT_EQ(shootOf(t).firePente, 7);
    EXPECT_GE(frames, 89);  // the wait went on where it stood, it did not restart
    EXPECT_LE(frames, 91);
}

TEST_F(ShootTest, TheFigureTurnsByQuadrantAndKeepsItsTurnOnAnAxis) {
    struct Case {
        Vec2 enemyAt;
        bool turns;
        float yaw;
    };
    const Case cases[] = {
        {{-1, -1}, true, -145}, {{-1, 1}, true, -60}, {{1, 1}, true, 45},
        {{1, -1}, true, 135},   {{1, 0}, false, 0},   {{0, -1}, false, 0},
    };
    float x = -10.0f;  // far enough apart that no tower sees another's enemy
    for (const Case& c : cases) {
        Object& t = tower({x, 0}, {.fireRange = 1.5f});
        const Quat before = Quat::euler(10, 20, 30);
        t.child(1)->transform().setRotation(before);
        enemy({x + c.enemyAt.x, c.enemyAt.y}, 1);
        engine.frame();
        Quat expected = c.turns ? Quat::euler(0, c.yaw, 0) : before;
        EXPECT_TRUE(engine::sameRotation(t.child(1)->transform().rotation(), expected))
            << "enemy at " << c.enemyAt.x << "," << c.enemyAt.y;
        EXPECT_TRUE(engine::sameRotation(lastShot(), aimAt(muzzle({x, 0}), {x + c.enemyAt.x, c.enemyAt.y})));
        EXPECT_EQ(animatorOf(t).stateName(), "fire");
        shootOf(t).startShooting = false;
        x += 4.0f;
    }
}

TEST_F(ShootTest, TheProjectileCarriesTheTowerStatsAndOnlyPlainGunsSoundAtTheShot) {
    struct Case {
        const char* what;
        bool bomba, molotov, fumaca;
        int fireSounds;
    };
    const Case cases[] = {
        {"plain", false, false, false, 1},
        {"smoke", false, false, true, 0},
        {"grenade", true, false, false, 0},
        {"molotov", false, true, false, 0},
    };
    float x = -6.0f;
    for (const Case& c : cases) {
        TowerKit kit{.fireRange = 1.5f, .fireDano = 9, .bomba = c.bomba, .molotov = c.molotov, .fumaca = c.fumaca,
                       .explosionArea = 1.0f};
        Object& t = tower({x, 0}, kit);
        enemy({x + 1, 0}, 1);
        const int before = plays("Fire");
        engine.frame();
        auto all = bullets();
        ASSERT_FALSE(all.empty()) << c.what;
        Bullet& b = *all.back();
        EXPECT_EQ(b.fireDano, 9) << c.what;
        EXPECT_EQ(b.bomba, c.bomba) << c.what;
        EXPECT_FLOAT_EQ(b.bulletRange, 1.5f) << c.what;
        Vec3 at = b.transform().position();
        EXPECT_NEAR(at.x, x, 1e-5f) << c.what;  // released at the fire point
        EXPECT_NEAR(at.y, -0.6f, 1e-5f) << c.what;
        auto* e = b.object().get<ExplosiveBullet>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->fireDano, c.bomba || c.molotov ? 9 : 0) << c.what;
        EXPECT_EQ(e->molotov, c.molotov) << c.what;
        EXPECT_EQ(plays("Fire") - before, c.fireSounds) << c.what;
        shootOf(t).startShooting = false;
        x += 3.0f;
    }
}

}  // namespace
}  // namespace towers::testing
