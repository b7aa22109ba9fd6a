// SPDX-License-Identifier: MIT
// The spawner: life totals, pacing, counts per round, random routes, and how it
// follows the round controller.
#include <gtest/gtest.h>

#include "battle/enemy_generator.h"
#include "battle/rounds.h"
#include "tests/enemies/enemy_scene.h"

using namespace engine;
using battle::EnemyGenerator;

namespace {

TEST(LifeTotal, DivisionBeforeTheFactorForSoldiersAndVehicles) {
    struct Case {
        int round, soldier, vehicle;
    } cases[] = {{1, 19, 43},   {2, 38, 86},   {3, 57, 129},  {4, 95, 215},     {5, 152, 344},
                 {6, 228, 516}, {7, 304, 688}, {10, 627, 1419}, {20, 2527, 5719}};
    for (const Case& c : cases) {
        for (int cls : {1, 2, 4, 6, 0, 8}) EXPECT_EQ(EnemyGenerator::LifeFor(c.round, cls), c.soldier) << c.round;
        for (int cls : {3, 5, 7}) EXPECT_EQ(EnemyGenerator::LifeFor(c.round, cls), c.vehicle) << c.round;
    }
}

TEST(LifeTotal, HugeRoundsWrapInsteadOfOverflowing) {
    // 50000² overflows 32 bits; the game's arithmetic wraps, and so must ours.
    const int q = static_cast<int>(static_cast<std::uint32_t>(50000u * 50000u)) / 3;
    EXPECT_EQ(EnemyGenerator::LifeFor(50000, 1), static_cast<int>(static_cast<std::uint32_t>(q) * 19u));
}

// A spawner on its own: the match state is there, the round controller is not, so the
// test sets the spawner's flag and counts directly.
class SpawnerTest : public ::testing::Test {
protected:
    Engine engine{zbtest::quiet()};
    battle::GameManager* gm = nullptr;
    EnemyGenerator* spawner = nullptr;
    std::vector<enemies::DrawPath*> routes;
    const Tag enemyTag = Tag::of("Enemy");

    void SetUp() override {
        gm = &zbtest::makeGameManager(engine);
        for (int i = 0; i < 3; ++i)
            routes.push_back(&zbtest::makeRoute(engine, {{100, float(i), 0}, {200, 0, 0}, {300, 0, 0}},
                                                "Route" + std::to_string(i)));
        Scene& s = engine.scene();
        s.beginBuild();
        Object& o = s.create("EnemyGenerator");
        o.setTag("EnemyGenerator");
        o.transform().setPosition({-5, 2, 0});
        spawner = &o.add<EnemyGenerator>();
        spawner->enemy = zbtest::enemyTemplate();
        spawner->path.push_back(routes[0]);
        s.endBuild();
    }
    int released() { return engine.scene().countWithTag(enemyTag); }
};

TEST_F(SpawnerTest, NothingWhileNotGeneratingButTheCopiesFollow) {
    gm->round = 6;
    gm->enemyCcount = 3;
    engine.frames(200);
    EXPECT_EQ(released(), 0);
    EXPECT_EQ(spawner->SpawnTimer(), 0.0f);
    EXPECT_EQ(spawner->round, 6);
    EXPECT_EQ(spawner->enemyClassCount, 3);
}

TEST_F(SpawnerTest, FirstEnemyAfterOneSecondAtTheSpawnerWithLifeAndClass) {
    gm->round = 4;
    gm->enemyCcount = 5;
    spawner->startGenerating = true;
    engine.frames(59);
    EXPECT_EQ(released(), 0);
    engine.frames(3);
    ASSERT_EQ(released(), 1);
    Object* o = engine.scene().firstWithTag(enemyTag);
    auto* e = o->get<enemies::Enemy>();
    EXPECT_EQ(e->enemyLifeCount, 215);
    EXPECT_EQ(e->enemyClass, 5);
    EXPECT_EQ(o->get<enemies::FollowPath>()->path.get(), routes[0]);
    EXPECT_EQ(spawner->generatedEnemyCount, 1);
    // Made at the spawner, then walked from there toward its first node.
    EXPECT_NEAR(o->transform().position().y, 2.0f, 0.2f);
    EXPECT_LT(o->transform().position().x, -4.5f);
}

TEST_F(SpawnerTest, SoldierClassLifeInRoundFour) {
    gm->round = 4;
    gm->enemyCcount = 4;
    spawner->startGenerating = true;
    engine.frames(62);
    ASSERT_EQ(released(), 1);
    EXPECT_EQ(engine.scene().firstWithTag(enemyTag)->get<enemies::Enemy>()->enemyLifeCount, 95);
}

TEST_F(SpawnerTest, ExactlyMaxEnemyCountPerRoundAtMostOnePerFrame) {
    spawner->startGenerating = true;
    spawner->maxEnemyCount = 3;
    spawner->maxGenerationRate = 0.0f;  // every drawn pause is 0
    std::vector<int> perFrame;
    int last = 0;
    for (int f = 0; f < 600; ++f) {
        engine.frame();
        perFrame.push_back(released() - last);
        last = released();
    }
    EXPECT_EQ(released(), 3);
    for (int d : perFrame) EXPECT_LE(d, 1);
    // A drawn pause of 0: the two after the first come in the next two frames.
    const auto first = std::find(perFrame.begin(), perFrame.end(), 1) - perFrame.begin();
    EXPECT_EQ(perFrame[static_cast<std::size_t>(first) + 1], 1);
    EXPECT_EQ(perFrame[static_cast<std::size_t>(first) + 2], 1);
    // The fourth only after the count is reset, at once since the timer kept running.
    spawner->generatedEnemyCount = 0;
    engine.frame();
    EXPECT_EQ(released(), 4);
}

TEST_F(SpawnerTest, PausedTimeKeepsTheTimerButAPassedPauseStillReleasesOnce) {
    spawner->startGenerating = true;
    spawner->maxEnemyCount = 1;
    spawner->maxGenerationRate = 0.0f;
    engine.frames(70);
    ASSERT_EQ(released(), 1);
    engine.frames(10);
    const float t = spawner->SpawnTimer();
    engine.setTimeScale(0.0f);
    engine.frames(10);
    EXPECT_EQ(spawner->SpawnTimer(), t);
    spawner->maxEnemyCount = 5;  // the count opens while paused
    engine.frames(30);
    EXPECT_EQ(released(), 2);   // the timer had passed the drawn pause of 0
    EXPECT_EQ(spawner->SpawnTimer(), 0.0f);
    engine.setTimeScale(1.0f);
    engine.frame();
    EXPECT_EQ(released(), 3);
}

TEST_F(SpawnerTest, RouteIsChosenAtRandomAmongAll) {
    spawner->path = {routes[0], routes[1], routes[2]};
    spawner->startGenerating = true;
    spawner->maxEnemyCount = 300;
    spawner->maxGenerationRate = 0.0f;
    engine.frames(60 + 300 + 5);
    ASSERT_EQ(released(), 300);
    int count[3] = {0, 0, 0};
    for (Object* o : engine.scene().withTag(enemyTag)) {
        enemies::DrawPath* p = o->get<enemies::FollowPath>()->path.get();
        for (int i = 0; i < 3; ++i)
            if (p == routes[static_cast<std::size_t>(i)]) ++count[i];
    }
    EXPECT_EQ(count[0] + count[1] + count[2], 300);
    for (int c : count) EXPECT_GT(c, 60);
}

TEST_F(SpawnerTest, DrawnPausesStayWithinTheLongestPause) {
    spawner->startGenerating = true;
    spawner->maxEnemyCount = 40;
    spawner->maxGenerationRate = 0.25f;
    for (int f = 0; f < 60 * 15; ++f) {
        engine.frame();
        if (released() == 0) continue;  // before the first release the pause is the 1 s default
        EXPECT_LE(spawner->NextPause(), 0.25f);
        EXPECT_GE(spawner->NextPause(), 0.0f);
    }
    EXPECT_EQ(released(), 40);
}

// The spawner beside a round controller, as in a battle scene.
class SpawnerInBattleTest : public SpawnerTest {
protected:
    battle::Rounds* rounds = nullptr;
    void SetUp() override {
        SpawnerTest::SetUp();
        Scene& s = engine.scene();
        s.beginBuild();
        rounds = &gm->object().add<battle::Rounds>();
        for (int k = 1; k <= 7; ++k) rounds->roundValues.push_back({2, 0.5f});  // 3 in round 1
        s.endBuild();
        engine.frame();
    }
};

TEST_F(SpawnerInBattleTest, CopiesFollowTheRoundControllerWhileWaiting) {
    engine.frames(100);
    EXPECT_FALSE(spawner->startGenerating);
    EXPECT_EQ(spawner->maxEnemyCount, 3);
    EXPECT_EQ(spawner->maxGenerationRate, 0.5f);
    EXPECT_EQ(released(), 0);
    rounds->NextRound();
    engine.frames(2);
    EXPECT_EQ(spawner->maxEnemyCount, 4);
    EXPECT_EQ(spawner->round, 2);
}

TEST_F(SpawnerInBattleTest, AWaveIsExactlyItsSizeWhileItsEnemiesLive) {
    rounds->StartRound();
    engine.frames(60 * 20);
    EXPECT_EQ(released(), 3);
    EXPECT_EQ(rounds->CurrentRound(), 1);
    for (Object* o : engine.scene().withTag(enemyTag)) engine.scene().destroy(o);
    engine.frames(3);
    EXPECT_EQ(rounds->CurrentRound(), 2);
    // The timer kept running since the last release, so round 2 starts at once; its
    // 2 + 2 enemies follow at drawn pauses of at most 0.5 s.
    EXPECT_EQ(released(), 1);
    engine.frames(120);
    EXPECT_EQ(released(), 4);
    EXPECT_EQ(gm->money, 600 + 51);
}

}  // namespace
