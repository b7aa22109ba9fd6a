// SPDX-License-Identifier: MIT
// The round controller: wave sizes, the bonus per closed round, the class wrap and its
// voice, the "Completed" flag, the HUD buttons and the time scale.
#include <gtest/gtest.h>

#include "battle/rounds.h"
#include "tests/enemies/enemy_scene.h"

using namespace engine;
using battle::Rounds;

namespace {

// A base above one gives base plus round, so (5, 10) gives 15. A base of one, zero or below gives
// 1 whatever the round, so (1, 50) stays 1.
TEST(WaveSize, BaseCountPlusRoundAboveOneElseOne) {
    struct Case {
        int base, round, size;
    } cases[] = {{5, 1, 6}, {5, 10, 15}, {2, 1, 3}, {1, 1, 1}, {1, 50, 1}, {0, 1, 1}, {0, 30, 1}, {-4, 9, 1},
                 {2147483647, 1, -2147483647 - 1}};  // wraps instead of overflowing
    for (const Case& c : cases) EXPECT_EQ(Rounds::WaveSize(c.base, c.round), c.size) << c.base << " " << c.round;
}

class RoundsTest : public ::testing::Test {
protected:
    bool withSpawner = false;  // set before SetUp
    Engine engine{zbtest::quiet()};
    battle::EnemyGenerator* spawner = nullptr;
    battle::GameManager* gm = nullptr;
    Rounds* rounds = nullptr;
    Object* startButton = nullptr;
    Object* pauseButton = nullptr;
    Object* speedButton = nullptr;
    UiImage* speedImage = nullptr;
    const Tag enemyTag = Tag::of("Enemy");

    void SetUp() override {
        zbtest::makeAudio(engine, {"Voz1", "Voz2", "Voz3", "Voz4", "Voz5", "Voz6", "Voz7", "Explosion"});
        Scene& s = engine.scene();
        s.beginBuild();
        Object& hudRoot = s.create("HUD");
        auto button = [&](const char* name) {
            Object& b = s.create(name, &hudRoot);
            b.add<UiImage>();
            b.add<Button>();
            return &b;
        };
        startButton = button("Start");
        pauseButton = button("Pause");
        speedButton = button("SpeedRound");
        speedImage = speedButton->get<UiImage>();
        Object& manager = s.create("GameManager");
        gm = &manager.add<battle::GameManager>();
        gm->sceneName = "Scene01";
        gm->money = 0;
        rounds = &manager.add<Rounds>();
        rounds->start = startButton;
        rounds->pause = pauseButton;
        rounds->speed = speedButton;
        // Row k - 1 serves class k: counts 2..8, a pause of 0.5 s each.
        for (int k = 1; k <= 7; ++k) rounds->roundValues.push_back({k + 1, 0.5f});
        if (withSpawner) spawner = &zbtest::makeSpawner(engine);
        s.endBuild();
        pauseButton->setActive(false);
        engine.frame();
    }

    // A bare object with the tag and no components is enough to hold a round open. The reference
    // lets a test destroy it later.
    Object& placeEnemy() {
        Object& o = engine.scene().create("Enemy");
        o.setTag(enemyTag);
        return o;
    }
    // Frames until the round number moves on, or -1 within `limit`.
    int framesToClose(int limit) {
        // The number at entry is the reference, so a result of 1 means the very next frame closed
        // the round. The call stops in the frame of the change, with that frame's effects already
        // visible.
        const int r = rounds->CurrentRound();
        for (int f = 1; f <= limit; ++f) {
            engine.frame();
            if (rounds->CurrentRound() != r) return f;
        }
        return -1;
    }
};

TEST_F(RoundsTest, SetUpFillsDefinedRoundsAndWaits) {
    EXPECT_EQ(gm->DefinedRounds, 7);
    EXPECT_FALSE(rounds->Generating());
    // Five seconds of frames without StartRound: the timer must stay at exactly 0, so no round can
    // close and no bonus is paid.
    engine.frames(300);
    EXPECT_EQ(rounds->RoundTimer(), 0.0f);
    EXPECT_EQ(rounds->CurrentRound(), 1);
    EXPECT_EQ(gm->money, 0);
    EXPECT_EQ(rounds->maxEnemycount, 2 + 1);
    EXPECT_EQ(rounds->maxGenerationRate, 0.5f);
}

TEST_F(RoundsTest, StartPauseAndSpeedButtonsDriveTheTimeScale) {
    startButton->get<Button>()->click();
    EXPECT_TRUE(rounds->Generating());
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(startButton->activeSelf());
    EXPECT_TRUE(pauseButton->activeSelf());

    speedButton->get<Button>()->click();
    EXPECT_EQ(engine.timeScale(), 2.0f);
    // The time scale changes within the click, but the button colour is checked only after a frame
    // has run.
    engine.frame();
    EXPECT_EQ(speedImage->color, Color::rgba8(28, 155, 15, 255));

    pauseButton->get<Button>()->click();
    EXPECT_EQ(engine.timeScale(), 0.0f);
    EXPECT_TRUE(startButton->activeSelf());
    EXPECT_FALSE(pauseButton->activeSelf());
    EXPECT_TRUE(rounds->Generating());  // a pause keeps the round
    engine.frame();
    EXPECT_EQ(speedImage->color, Color::rgba8(238, 238, 238, 255));

    startButton->get<Button>()->click();  // resume after fast-forward: normal speed
    EXPECT_EQ(engine.timeScale(), 1.0f);
}

TEST_F(RoundsTest, SpeedRoundTogglesOneAndTwoAndIgnoresPause) {
    struct Case {
        float from, to;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}};
    // The zero row matters most: a speed click during a pause must leave the game stopped, not set
    // it running.
    for (const Case& c : cases) {
        engine.setTimeScale(c.from);
        rounds->SpeedRound();
        EXPECT_EQ(engine.timeScale(), c.to) << c.from;
    }
}

TEST_F(RoundsTest, PauseFreezesTheTimerAndGreysTheSpeedButton) {
    placeEnemy();
    rounds->StartRound();
    rounds->SpeedRound();
    // Twenty frames at double speed are about 0.67 s of game time, short of the 1.5 s a round
    // needs, so the timer is still in round 1.
    engine.frames(20);
    const float t = rounds->RoundTimer();
    EXPECT_GT(t, 0.0f);
    EXPECT_EQ(speedImage->color, Color::rgba8(28, 155, 15, 255));
    rounds->PauseRound();
    engine.frames(100);
    EXPECT_EQ(rounds->RoundTimer(), t);
    EXPECT_EQ(speedImage->color, Color::rgba8(238, 238, 238, 255));
    EXPECT_EQ(rounds->CurrentRound(), 1);
}

TEST_F(RoundsTest, RoundClosesWhilePausedOnceTheTimerHasPassed) {
    Object& enemy = placeEnemy();
    rounds->StartRound();
    engine.frames(120);  // past 0.5 + 1 s with an enemy on the field
    EXPECT_EQ(rounds->CurrentRound(), 1);
    // From here the timer stands still, but it is already past its limit. Only the enemy holds the
    // round, so a close now shows that the check also runs at time scale 0.
    rounds->PauseRound();
    engine.frame();
    engine.scene().destroy(enemy);
    EXPECT_EQ(framesToClose(3), 2);  // the frame after the enemy is gone
    EXPECT_EQ(gm->money, 51);
}

TEST_F(RoundsTest, FirstRoundCannotCloseBeforeThePaceAndOneSecond) {
    // No enemy is placed, so the field is empty from the first frame and the timer alone keeps the
    // round open.
    rounds->StartRound();
    // 0.5 s pace + 1 s, strictly: 90 frames of 1/60 s, give or take the float sum.
    const int f = framesToClose(200);
    EXPECT_GE(f, 90);
    EXPECT_LE(f, 91);
}

TEST_F(RoundsTest, EmptyFieldClosesOneRoundPerFrameWithGrowingBonus) {
    // Closing a round does not send the timer back to zero. If it did, round 2 would need another
    // 90 frames or so instead of one.
    rounds->StartRound();
    framesToClose(200);
    EXPECT_EQ(gm->money, 51);
    std::vector<int> bonus;
    int money = gm->money;
    for (int i = 0; i < 7; ++i) {
        engine.frame();
        bonus.push_back(gm->money - money);
        money = gm->money;
    }
    // Rounds 2..8 close in consecutive frames: 51 × the number of the round closed.
    EXPECT_EQ(bonus, (std::vector<int>{102, 153, 204, 255, 306, 357, 408}));
    // One close inside framesToClose and seven in the loop take the number from 1 to 9, with
    // rewardRounds at the eight closed.
    EXPECT_EQ(rounds->CurrentRound(), 9);
    EXPECT_EQ(rounds->rewardRounds, 8);
}

TEST_F(RoundsTest, ClassWrapsFromSevenToOneAfterVoz7) {
    rounds->StartRound();
    framesToClose(200);  // class 1 closed
    // framesToClose returns in the closing frame, so the class read here is already 2.
    std::vector<int> classes{rounds->CurrentClass()};
    for (int i = 0; i < 6; ++i) {
        engine.frame();
        classes.push_back(rounds->CurrentClass());
    }
    EXPECT_EQ(classes, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(gm->enemyCcount, 1);
    // Seven closes play each voice once. Leaving class 7 plays Voz7 and goes back to class 1.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(engine.audio().playCount("Voz" + std::to_string(k)), 1) << k;
    EXPECT_EQ(engine.audio().playCount("Voz8"), 0);
    // Round 8 uses row 0 of the table again.
    placeEnemy();
    // Without the enemy this frame would close round 8 before its values could be checked.
    engine.frame();
    EXPECT_EQ(rounds->CurrentRound(), 8);
    EXPECT_EQ(rounds->maxEnemycount, 2 + 8);
    EXPECT_EQ(gm->round, 8);
}

TEST_F(RoundsTest, CompletedFlagIsStoredOnceTheTimerPassesEvenBeforeTheRoundCloses) {
    placeEnemy();
    rounds->StartRound();
    // 85 frames are about 1.42 s, just under the 1.5 s limit; the ten that follow bring it to
    // about 1.58 s. The enemy keeps round 1 open throughout, so the flag cannot come from a close.
    engine.frames(85);
    EXPECT_EQ(engine.settings().getInt("Scene01Completed"), 0);
    engine.frames(10);
    EXPECT_EQ(engine.settings().getInt("Scene01Completed"), 1);
    EXPECT_EQ(rounds->CurrentRound(), 1);
    EXPECT_FALSE(engine.settings().hasKey("Scene02Completed"));
}

TEST_F(RoundsTest, NextRoundAdvancesTheNumberOnlyAndLogsThreeNumbers) {
    rounds->StartRound();
    engine.frames(30);
    // Cleared so that the size check counts only the lines NextRound logs.
    engine.log().clearHistory();
    rounds->NextRound();
    EXPECT_EQ(rounds->CurrentRound(), 2);
    EXPECT_EQ(rounds->CurrentClass(), 1);
    EXPECT_EQ(gm->money, 0);
    EXPECT_EQ(engine.audio().playCount("Voz1"), 0);
    ASSERT_EQ(engine.log().history().size(), 3u);
    EXPECT_EQ(engine.log().history()[0].text, "0");
    EXPECT_EQ(engine.log().history()[1].text, "0.5");
    // The new number is checked in the manager and the wave size after a frame. The class is still
    // 1, so row 0 gives 2 + 2.
    engine.frame();
    EXPECT_EQ(gm->round, 2);
    EXPECT_EQ(rounds->maxEnemycount, 2 + 2);
}

TEST_F(RoundsTest, ShortTableServesItsLastRowInsteadOfReadingPastIt) {
    // Two rows remain, with bases 2 and 3. The first close leads to class 2 and three more frames
    // to class 5, which has to fall back on the base of 3.
    rounds->roundValues.resize(2);
    rounds->StartRound();
    framesToClose(200);
    engine.frames(3);  // class 5 now, beyond the two rows
    EXPECT_EQ(rounds->CurrentClass(), 5);
    // The enemy stops the rounds from moving on, so the wave size and CurrentRound belong to the
    // same round.
    placeEnemy();
    engine.frame();
    EXPECT_EQ(rounds->maxEnemycount, 3 + rounds->CurrentRound());
    // With no row at all the wave size drops to 1, although the round number is well above that.
    rounds->roundValues.clear();
    engine.frame();
    EXPECT_EQ(rounds->maxEnemycount, 1);
}

// The round controller with a spawner: the waves come out one enemy at a time.
class WaveTest : public RoundsTest {
protected:
    WaveTest() { withSpawner = true; }

    // Plays `frames` frames in which every enemy is shot the moment it appears (a field
    // that empties between two releases, as strong towers make it) and checks that each
    // round closed only once the spawner had let out its whole wave. Returns the rounds
    // closed.
    int playWithInstantKills(int frames) {
        int closed = 0;
        for (int f = 0; f < frames; ++f) {
            const int round = rounds->CurrentRound();
            const int released = spawner->generatedEnemyCount;
            const int wave = rounds->maxEnemycount;
            engine.frame();
            if (rounds->CurrentRound() != round) {
                ++closed;
                EXPECT_GE(released, wave) << "round " << round << " closed at frame " << f;
            }
            for (Object* o : engine.scene().withTag(enemyTag)) engine.scene().destroy(*o);
        }
        return closed;
    }
};

TEST_F(WaveTest, ARoundClosesOnlyOnceItsWholeWaveIsOutAndGone) {
    rounds->StartRound();
    // Waves of 3, 5, 7, 9 enemies at pauses of up to 0.5 s: a few rounds in 20 s.
    const int closed = playWithInstantKills(1200);
    EXPECT_GE(closed, 2);
    int waves = 0;
    for (int r = 1; r <= closed; ++r) waves += (r + 1) + r;
    EXPECT_GE(engine.counters().get("enemiesSpawned"), waves);
    EXPECT_EQ(gm->money, 51 * closed * (closed + 1) / 2);

    // Enemies of the wave still walking hold the round open, however long; the
    // frame after the last is gone, it closes.
    const int round = rounds->CurrentRound();
    for (int f = 0; f < 600 && !rounds->WaveReleased(); ++f) engine.frame();
    ASSERT_TRUE(rounds->WaveReleased());
    engine.frames(300);
    EXPECT_EQ(rounds->CurrentRound(), round);
    for (Object* o : engine.scene().withTag(enemyTag)) engine.scene().destroy(*o);
    EXPECT_EQ(framesToClose(2), 2);
}

TEST_F(WaveTest, EveryWayBackIntoAMatchWaitsForAWholeWave) {
    struct Case {
        const char* way;
        void (*take)(Rounds&);
    } cases[] = {{"restart", [](Rounds& r) { r.Restart(); }},
                 {"video continue", [](Rounds& r) { r.RewardLives(false); }},
                 {"full continue", [](Rounds& r) { r.RewardLives(true); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        rounds->StartRound();
        playWithInstantKills(300);
        gm->lives = 0;  // lost between two releases, the field empty
        engine.frame();
        ASSERT_TRUE(rounds->gameOverKey);
        c.take(*rounds);
        rounds->StartRound();
        const int before = engine.counters().get("roundsClosed");
        const int closed = playWithInstantKills(600);
        EXPECT_EQ(engine.counters().get("roundsClosed") - before, closed);
        gm->lives = 10;
    }
}

}  // namespace
