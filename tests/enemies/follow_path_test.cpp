// SPDX-License-Identifier: MIT
// Walking a route: the exit at the next-to-last node and its lives cost, the facing
// turns, z pinned to 0, and the freeze clock on scaled time.
#include <gtest/gtest.h>

#include "tests/enemies/enemy_scene.h"

using namespace engine;
using enemies::Enemy;
using enemies::FollowPath;

namespace {

// Walks enemies along small routes and checks where they stand, how they face and what an exit
// costs. Each test builds a route, spawns an enemy on or near its first node and steps the engine,
// with FollowPath moving the enemy at 3 units per scaled second, or 0.05 units a frame at scale 1.
// The enemy leaves at the next-to-last node, so a route needs one node more than the enemy is
// meant to reach. FreezeTest reuses the fixture with a far-off target and writes the walker's
// fields directly.
class FollowPathTest : public ::testing::Test {
protected:
    Engine engine{zbtest::quiet()};
    battle::GameManager* gm = nullptr;

    void SetUp() override {
        gm = &zbtest::makeGameManager(engine);
        gm->lives = 1000;
        gm->money = 0;
        gm->score = 0;
        zbtest::addControllers(engine);
    }

    static FollowPath& walker(Enemy& e) { return *e.get<FollowPath>(); }
    // The class visual is child enemyClass - 1, so this holds for classes 1 to 7 only.
    static Object& visual(Enemy& e) { return *e.object().child(e.enemyClass - 1); }
};

TEST_F(FollowPathTest, ExitAtTheNextToLastNodeCostsLivesByClass) {
    // Index 0 is a filler so that the class can be the index. Classes 3, 5 and 7 have costs of
    // their own, and the others, 8 included, cost 7.
    const int cost[] = {0, 7, 7, 15, 7, 30, 7, 50, 7};  // index = class; 8 is out of the table
    for (int c = 1; c <= 8; ++c) {
        enemies::DrawPath& route = zbtest::makeRoute(engine, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, c, 100, &route);
        Ref<Object> ref = e.object();
        // The lives carry over from one class to the next, so each cost is measured as a
        // difference. All eight together take 130 of the 1000.
        const int before = gm->lives;
        int frames = 0;
        while (ref && frames < 200) {
            engine.frame();
            ++frames;
        }
        EXPECT_FALSE(ref) << c;
        EXPECT_EQ(before - gm->lives, cost[c]) << c;
        // Two legs of 1 unit at 3 units per second: never the third leg.
        EXPECT_NEAR(frames, 40, 2) << c;
    }
    // An enemy that gets through takes lives but pays neither money nor score.
    EXPECT_EQ(gm->money, 0);
    EXPECT_EQ(gm->score, 0);
}

TEST_F(FollowPathTest, EnemyWalksToTheFirstNodeFromWhereItWasMade) {
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{3, 0, 0}, {3, 5, 0}, {3, 10, 0}});
    Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, 1, 100, &route);
    engine.frames(30);  // half a second at 3 units per second
    // 30 frames at 0.05 units make 1.5. The tolerance is just over one frame's step.
    EXPECT_NEAR(e.transform().position().x, 1.5f, 0.06f);
    EXPECT_EQ(walker(e).nodeID, 0);
    // 61 frames cover 3.05 units, just past the node at 3, so the target index has moved on to 1.
    engine.frames(31);
    EXPECT_EQ(walker(e).nodeID, 1);
}

TEST_F(FollowPathTest, LivesMayGoBelowZero) {
    gm->lives = 10;
    // With two nodes the next-to-last is node 0, where the enemy already stands, so it exits on
    // its first frame: 10 - 50 = -40.
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{0, 0, 0}, {0, 0, 0}});
    zbtest::spawnEnemy(engine, {0, 0, 0}, 7, 100, &route);
    engine.frame();
    EXPECT_EQ(gm->lives, -40);
}

struct FacingCase {
    const char* leg;
    int enemyClass;
    Vec3 next;         // the node after the first, which the enemy stands on
    // False means the leg leaves the visual as it was, and euler is then not read.
    bool turns;
    Vec3 euler;        // expected world rotation of the class visual
};

// The direction is the next node minus the node just reached. A rise of more than 0.5 counts as
// up, whatever the sideways part; otherwise the sign of x picks right or left. A leg straight down
// or in place turns nothing. Vehicles, here classes 3, 5 and 7, have other angles than soldiers.
TEST_F(FollowPathTest, FacingTableForEachNewLeg) {
    const Vec3 marker{10, 20, 30};  // a rotation no row gives: "unchanged" keeps it
    const FacingCase cases[] = {
        {"up vehicle", 3, {0, 1, 0}, true, {-40, -5, 0}},
        {"up soldier", 1, {0, 1, 0}, true, {-40, 15, 0}},
        {"right vehicle", 5, {1, 0.4f, 0}, true, {0, 90, -30}},  // 0.4 up is not "up"
        {"right soldier", 2, {1, 0, 0}, true, {-5, 120, -5}},
        {"left vehicle", 7, {-1, 0, 0}, true, {0, -90, 30}},
        {"left soldier", 6, {-1, 0.5f, 0}, true, {-5, -100, 15}},  // exactly 0.5 up is not "up"
        {"down vehicle", 3, {0, -1, 0}, false, {}},
        {"down soldier", 4, {0, -1, 0}, false, {}},
        {"in place", 1, {0, 0, 0}, false, {}},
    };
    for (const FacingCase& c : cases) {
        // The third node keeps node 0 from being the next-to-last one, where the enemy would exit
        // instead of turning.
        enemies::DrawPath& route = zbtest::makeRoute(engine, {{0, 0, 0}, c.next, {5, 5, 0}});
        Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, c.enemyClass, 100, &route);
        // Set before the first frame, because the turn happens on that frame and would otherwise
        // be overwritten.
        visual(e).transform().setRotation(Quat::euler(marker));
        engine.frame();  // arrives at node 0 at once and turns toward node 1
        // Without the arrival at node 0 there is no turn, and the rows that expect no change would
        // pass for the wrong reason. In the in-place row this also shows that a frame passes one
        // node at most.
        ASSERT_EQ(walker(e).nodeID, 1) << c.leg;
        const Quat expected = Quat::euler(c.turns ? c.euler : marker);
        EXPECT_TRUE(sameRotation(visual(e).transform().rotation(), expected)) << c.leg;
        e.scene().destroy(e.object());
        engine.frame();
    }
}

// The enemy itself is tilted by 45 degrees. A local rotation on its child would come out tilted
// too, so the turn has to be written as a world rotation.
TEST_F(FollowPathTest, FacingIsWorldRotationWhateverTheParent) {
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}});
    Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, 1, 100, &route);
    e.transform().setRotation(Quat::euler(0, 0, 45));
    engine.frame();
    EXPECT_TRUE(sameRotation(visual(e).transform().rotation(), Quat::euler(-5, 120, -5)));
}

// Both the start and the nodes have a z other than 0, so z must be pinned again on each frame, not
// just once at the start.
TEST_F(FollowPathTest, ZIsZeroAfterEveryFrame) {
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{0, 0, 4}, {2, 1, -3}, {4, 0, 9}, {6, 1, 2}});
    Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 7}, 1, 100, &route);
    Ref<Object> ref = e.object();
    for (int f = 0; f < 200 && ref; ++f) {
        engine.frame();
        // The frame just run may have removed the enemy at its exit, so ref is tested again before
        // e is used.
        if (ref) {
            EXPECT_EQ(e.transform().position().z, 0.0f) << f;
        }
    }
}

// A dead vehicle stays for 2 s, so the reference is still good over these 21 frames. The position
// is taken after the death frame, and from then on it may not change at all.
TEST_F(FollowPathTest, DeadEnemyStandsStill) {
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{10, 0, 0}, {20, 0, 0}});
    Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, 3, 100, &route);
    engine.frames(10);
    e.enemyLifeCount = 0;
    engine.frame();
    const Vec3 at = e.transform().position();
    engine.frames(20);
    EXPECT_EQ(e.transform().position(), at);
}

// ---- Freezing -------------------------------------------------------------------

class FreezeTest : public FollowPathTest {
protected:
    Enemy* e = nullptr;
    void SetUp() override {
        FollowPathTest::SetUp();
        // The first node is 100 units away, more than 33 s of walking at scale 1, so no arrival or
        // turn gets into the freeze tests.
        enemies::DrawPath& route = zbtest::makeRoute(engine, {{100, 0, 0}, {200, 0, 0}});
        e = &zbtest::spawnEnemy(engine, {0, 0, 0}, 1, 100, &route);
        engine.frame();
    }
    // What the smoke projectile does.
    void freeze(float freezeTime) {
        walker(*e).isMoving = 0;
        walker(*e).freezeTime = freezeTime;
        walker(*e).timer = 0;
        e->enemyfreezed = true;
    }
    // Frames until the thaw, or -1 if it did not come within `limit`.
    int framesToThaw(int limit) {
        for (int f = 1; f <= limit; ++f) {
            engine.frame();
            if (walker(*e).isMoving == 1) return f;
        }
        return -1;
    }
    bool frozenShown() { return e->object().child(Enemy::kChildFrozen)->activeSelf(); }
    std::string visualAnimatorName() { return visual(*e).get<Animator>()->controllerName(); }
};

TEST_F(FreezeTest, FreezeOfTwoEndsAfterOneScaledSecond) {
    freeze(2.0f);
    const float x = e->transform().position().x;
    engine.frame();
    EXPECT_TRUE(frozenShown());
    EXPECT_EQ(visualAnimatorName(), "fumaca");
    EXPECT_EQ(e->transform().position().x, x);
    // The 1 added is the frame already run above to look at the frozen state.
    EXPECT_NEAR(framesToThaw(200) + 1, 60, 1);
    EXPECT_FALSE(frozenShown());
    EXPECT_FALSE(e->enemyfreezed);
    EXPECT_EQ(walker(*e).timer, 0.0f);
    EXPECT_EQ(visualAnimatorName(), "corre");
    engine.frame();
    // The walk goes on with the frame after the thaw.
    EXPECT_GT(e->transform().position().x, x);
}

// One scaled second is 60 frames at scale 1 and 30 at scale 2. At scale 0 the timer stands still,
// so 300 frames bring no thaw.
TEST_F(FreezeTest, TimeScaleChangesHowFastTheFreezeEnds) {
    struct Case {
        float scale;
        int frames;  // -1: never
    } cases[] = {{1.0f, 60}, {2.0f, 30}, {0.0f, -1}};
    for (const Case& c : cases) {
        engine.setTimeScale(c.scale);
        freeze(2.0f);
        const float x = e->transform().position().x;
        const int got = framesToThaw(300);
        if (c.frames < 0) {
            EXPECT_EQ(got, -1);
            EXPECT_EQ(e->transform().position().x, x);
        } else {
            EXPECT_NEAR(got, c.frames, 1) << c.scale;
        }
    }
}

// The distance is 30/60 s × 3 units × scale. The same enemy walks on through the rows, so each row
// measures from its own starting x.
TEST_F(FreezeTest, WalkSpeedFollowsTheTimeScale) {
    struct Case {
        float scale;
        float distance;  // in 30 frames at 3 units per scaled second
    } cases[] = {{0.0f, 0.0f}, {1.0f, 1.5f}, {2.0f, 3.0f}};
    for (const Case& c : cases) {
        engine.setTimeScale(c.scale);
        const float x = e->transform().position().x;
        engine.frames(30);
        EXPECT_NEAR(e->transform().position().x - x, c.distance, 1e-3f) << c.scale;
    }
}

// Clearing the timer while keeping freezeTime starts the wait over: 45 frames plus a full 60,
// instead of 60 in all.
TEST_F(FreezeTest, ExplosionResetLengthensTheFreeze) {
    freeze(2.0f);
    engine.frames(45);
    walker(*e).timer = 0;  // a blast lands on the frozen enemy
    EXPECT_NEAR(framesToThaw(200), 60, 1);
}

// The whole test takes 11 frames, within the half second a dead soldier remains, so e stays valid.
TEST_F(FreezeTest, DeadSoldierKeepsMorteWhileFrozenButThawsToCorre) {
    e->enemyLifeCount = 0;
    freeze(2.0f);
    engine.frames(10);
    EXPECT_EQ(visualAnimatorName(), "morte");
    walker(*e).freezeTime = 0.0f;  // thaw on the next frame
    engine.frame();
    EXPECT_EQ(walker(*e).isMoving, 1);
    // The thaw asks for "corre" whatever the life (the enemy's own step, earlier in
    // the frame, had asked for "morte").
    EXPECT_EQ(visualAnimatorName(), "corre");
}

// A soldier's visual changes to "fumaca" and then "corre", but a vehicle's animator gets no
// controller either way. The 80 frames cover the thaw at about 60. The test sets only the walker's
// fields, and the frozen effect still follows them.
TEST_F(FollowPathTest, FrozenVehicleShowsOnlyTheFrozenEffect) {
    enemies::DrawPath& route = zbtest::makeRoute(engine, {{100, 0, 0}, {200, 0, 0}});
    Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, 5, 100, &route);
    engine.frame();
    walker(e).isMoving = 0;
    walker(e).freezeTime = 2.0f;
    walker(e).timer = 0;
    engine.frames(20);
    EXPECT_TRUE(e.object().child(Enemy::kChildFrozen)->activeSelf());
    EXPECT_EQ(visual(e).get<Animator>()->controllerName(), "");
    engine.frames(60);
    EXPECT_EQ(visual(e).get<Animator>()->controllerName(), "");
    EXPECT_FALSE(e.object().child(Enemy::kChildFrozen)->activeSelf());
}

}  // namespace
