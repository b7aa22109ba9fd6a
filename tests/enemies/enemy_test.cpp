// SPDX-License-Identifier: MIT
// The enemy unit: death pay-outs and removal, burning, and the sprite animator's
// frame arithmetic.
#include <gtest/gtest.h>

#include <climits>

#include "tests/enemies/enemy_scene.h"

using namespace engine;
using enemies::Enemy;

namespace {

// Drives enemies through a real engine one frame at a time and reads the outcome from the game
// manager's totals, the enemy's child objects and the audio play counts. A typical test spawns an
// enemy, runs a frame so that it activates, writes its public fields as other game code would,
// then steps on and checks. A frame is 1/60 s at time scale 1, so the frame counts stand for
// seconds. Tests that outlive the enemy hold a Ref to its object, which turns false on removal,
// where the plain reference would dangle. BurnTest adds one long-lived enemy to this fixture,
// while AnimatorTest needs no game manager.
class EnemyTest : public ::testing::Test {
protected:
    Engine engine{zbtest::quiet()};
    battle::GameManager* gm = nullptr;

    void SetUp() override {
        zbtest::makeAudio(engine, {"Explosion"});
        gm = &zbtest::makeGameManager(engine);
        // Both totals start at zero, so the tests can compare them directly with the expected
        // pay-out.
        gm->money = 0;
        gm->score = 0;
        zbtest::addControllers(engine);
    }

    // The visual of class c is child c - 1, so this works for classes 1 to 7 only. A test with a
    // class outside that range must not call it.
    static Animator* visualAnimator(Enemy& e) { return e.object().child(e.enemyClass - 1)->get<Animator>(); }
    static bool shown(Enemy& e, int index) { return e.object().child(index)->activeSelf(); }
};

// ---- Death ----------------------------------------------------------------------

TEST_F(EnemyTest, VehiclePaysOnceWithRoundBonusAndIsRemovedAfterTwoSeconds) {
    // The bonus grows with the round: 4 × 51 = 204, plus 1 for the kill, gives 205. Tests that
    // leave the round alone expect 1 + 51.
    gm->round = 4;
    Enemy& e = zbtest::spawnEnemy(engine, {}, 5, 215);
    Ref<Object> ref = e.object();
    engine.frame();
    e.enemyLifeCount = 0;
    engine.frame();
    EXPECT_EQ(gm->money, 1 + 204);
    EXPECT_EQ(gm->score, 1 + 204);
    EXPECT_TRUE(shown(e, Enemy::kChildExplosion));
    EXPECT_EQ(engine.audio().playCount("Explosion"), 1);
    EXPECT_EQ(e.followPath->movementSpeed, 0.0f);

    // With the death frame this makes 101 frames, still short of the 120 that make 2 s, so the
    // object must exist and a second payment would have shown up.
    engine.frames(100);
    EXPECT_EQ(gm->money, 205);  // latched: paid once only
    EXPECT_EQ(gm->score, 205);
    EXPECT_EQ(engine.audio().playCount("Explosion"), 1);
    ASSERT_TRUE(ref);
    engine.frames(25);  // 2 s after the death
    EXPECT_FALSE(ref);
}

// The enemy is spawned with 0 life, so its very first frame is already the death step. Class 3 has
// its visual at child 2.
TEST_F(EnemyTest, ExplodedVehicleShowsItsClassVisualAgainFromTheNextFrame) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 3, 0);
    engine.frame();  // the death step hides the visual it showed earlier in the same step
    EXPECT_FALSE(shown(e, 2));
    engine.frame();
    EXPECT_TRUE(shown(e, 2));
    EXPECT_TRUE(shown(e, Enemy::kChildExplosion));
}

// A class outside 1..7 (a script can set any) shows no class visual, walks, dies and pays
// like a soldier, with no arithmetic on it overflowing.
TEST_F(EnemyTest, ClassesOutsideTheTableRunWithoutOverflow) {
    // The extremes are here because the visual's index is class - 1: on INT_MIN that subtraction
    // would overflow a signed int, which is undefined behaviour. 0 and 8 are the nearest values on
    // either side of the table.
    for (int c : {INT_MIN, INT_MIN + 1, -1, 0, 8, INT_MAX}) {
        SCOPED_TRACE(c);
        Enemy& e = zbtest::spawnEnemy(engine, {}, c, 10);
        Ref<Object> ref = e.object();
        engine.frames(3);
        // Children 0 to 6 are the seven class visuals, and none may be switched on for a class
        // without one.
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(shown(e, i));
        e.enemyLifeCount = 0;
        // Removal comes about 30 frames after the death, as for a soldier. A vehicle's 2 s would
        // leave the object alive here.
        engine.frames(40);
        EXPECT_FALSE(ref) << "removed half a second after its death";
    }
}

// Unlike a vehicle, a soldier has no latch on its pay-out: each frame it spends dead adds 1 to
// money and score until the object goes.
TEST_F(EnemyTest, SoldierPaysEveryFrameUntilRemovedHalfASecondLater) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 2, 19);
    Ref<Object> ref = e.object();
    engine.frame();
    // A negative life counts as dead just as 0 does, since a hit can take more than what is left.
    e.enemyLifeCount = -3;
    int frames = 0;
    // The cap of 200 ends the loop if the enemy is never removed, and the check on ref after it
    // then fails.
    while (ref && frames < 200) {
        engine.frame();
        ++frames;
    }
    EXPECT_FALSE(ref);
    // Half a second is 30 frames. One more is allowed because summed frame times may land just
    // short of the limit.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    // Equality with the frame count also shows that the frame that removes the soldier still pays.
    EXPECT_EQ(gm->money, frames);  // one per frame, no round bonus
    EXPECT_EQ(gm->score, frames);
    EXPECT_EQ(engine.audio().playCount("Explosion"), 0);
}

TEST_F(EnemyTest, SoldierDeathPlaysMorteOnItsClassVisual) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 4, 0);
    engine.frame();
    EXPECT_EQ(visualAnimator(e)->controllerName(), "morte");
}

// A death is handled on running time only: with the scale at 0 the life can stand at 0 for 300
// frames with no pay-out, explosion or removal. The first running frame then pays 1 + 51.
TEST_F(EnemyTest, DeathWhilePausedWaitsForTimeToRun) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 5, 100);
    Ref<Object> ref = e.object();
    engine.frame();
    engine.setTimeScale(0.0f);
    e.enemyLifeCount = 0;
    engine.frames(300);
    EXPECT_EQ(gm->money, 0);
    EXPECT_EQ(gm->score, 0);
    EXPECT_TRUE(ref);
    EXPECT_FALSE(shown(e, Enemy::kChildExplosion));
    engine.setTimeScale(1.0f);
    engine.frame();
    EXPECT_EQ(gm->money, 1 + 51);
}

// The soldier starts dead and collects 1 on each of 5 frames, well before its removal at about 30.
// The pause must stop both the payments and the removal clock, as 120 more frames would otherwise
// pass that limit four times over.
TEST_F(EnemyTest, PausedSoldierStopsPayingAndIsNotRemoved) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 1, 0);
    Ref<Object> ref = e.object();
    engine.frames(5);
    const int paid = gm->money;
    EXPECT_EQ(paid, 5);
    engine.setTimeScale(0.0f);
    engine.frames(120);
    EXPECT_EQ(gm->money, paid);
    EXPECT_TRUE(ref);
}

// ---- Burning --------------------------------------------------------------------

class BurnTest : public EnemyTest {
protected:
    // Stays valid for a whole test because 1000 life is far more than the burns here take, so the
    // enemy never dies.
    Enemy* e = nullptr;
    void SetUp() override {
        EnemyTest::SetUp();
        e = &zbtest::spawnEnemy(engine, {}, 1, 1000);
        engine.frame();
    }
    // What a molotov does on a hit.
    void hit(int dano) {
        // These fields are the whole interface of a burn: the flag starts it, timeFlame is the
        // number of ticks left and flameDano the life each tick takes. A hit during a burn sets
        // the count back to 4 instead of adding to it.
        e->enemyflamed = true;
        e->timeFlame = 4;
        e->flameDano = dano;
        e->object().child(Enemy::kChildFlames)->setActive(true);
        e->object().child(Enemy::kChildMolotovFire)->setActive(true);
    }
};

TEST_F(BurnTest, FourTicksOneSecondApartThenFlamesOut) {
    hit(10);
    std::vector<int> tickFrames;
    int molotovOutFrame = -1, flamesOutFrame = -1;
    int life = e->enemyLifeCount;
    // The burn is over at about frame 240. Running on to 330 would catch a fifth tick at 240 or a
    // sixth at 300.
    for (int f = 0; f < 330; ++f) {
        engine.frame();
        // A tick is seen as a change of life, so f is the frame on which the damage landed.
        // Counting starts at 0, and the first tick falls on the first frame after the hit.
        if (e->enemyLifeCount != life) {
            tickFrames.push_back(f);
            life = e->enemyLifeCount;
        }
        if (molotovOutFrame < 0 && !shown(*e, Enemy::kChildMolotovFire)) molotovOutFrame = f;
        if (flamesOutFrame < 0 && !shown(*e, Enemy::kChildFlames)) flamesOutFrame = f;
    }
    ASSERT_EQ(tickFrames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(tickFrames[i], 60 * static_cast<int>(i), 1) << i;
    EXPECT_EQ(e->enemyLifeCount, 1000 - 40);
    // The molotov fire goes out on the very frame of the third tick, while the flames stay for the
    // whole burn.
    EXPECT_EQ(molotovOutFrame, tickFrames[2]);
    // The last tick is at about frame 180. The routine waits one more second, finds no ticks left
    // and only then puts the flames out and clears the flag.
    EXPECT_NEAR(flamesOutFrame, 240, 1);
    EXPECT_FALSE(e->enemyflamed);
    EXPECT_EQ(e->timeFlame, 0);
}

TEST_F(BurnTest, SecondHitStartsASecondRoutineBesideTheFirst) {
    hit(10);
    engine.frames(90);  // first burn has ticked twice
    EXPECT_EQ(e->enemyLifeCount, 980);
    hit(10);
    // The second hit raises the shared count from 2 to 4, and the two routines use it up together:
    // 3 at 1.5 s, 2 at 2 s, 1 at 2.5 s and 0 at 3 s. That makes 2 + 4 = 6 ticks of 10, not 8.
    engine.frames(400);
    // They share timeFlame: the first ticks at 0, 1, 2 and 3 s, the second at 1.5 and
    // 2.5 s, and at 3.5 s it finds the count at 0 and ends.
    EXPECT_EQ(e->enemyLifeCount, 1000 - 60);
    EXPECT_FALSE(e->enemyflamed);
    EXPECT_FALSE(shown(*e, Enemy::kChildFlames));
}

TEST_F(BurnTest, TimeScaleZeroHoldsTheBurn) {
    hit(10);
    engine.frame();
    EXPECT_EQ(e->enemyLifeCount, 990);
    engine.setTimeScale(0.0f);
    engine.frames(300);
    EXPECT_EQ(e->enemyLifeCount, 990);
    engine.setTimeScale(2.0f);
    // At scale 2 each second of game time takes 30 frames, so 90 frames bring the three remaining
    // ticks and 5 are spare: 990 - 30 = 960.
    engine.frames(95);  // three more seconds of scaled time
    EXPECT_EQ(e->enemyLifeCount, 960);
}

// Burning does not stop at death. The first tick takes life from 5 to -5 and kills the vehicle,
// and the second, a second later, takes it to -15. After 91 frames the third tick and the removal,
// both near frame 120, are still to come.
TEST_F(EnemyTest, FlamesKeepTickingOnADeadVehicleUntilRemoval) {
    Enemy& e = zbtest::spawnEnemy(engine, {}, 7, 5);
    Ref<Object> ref = e.object();
    engine.frame();
    e.enemyflamed = true;
    e.timeFlame = 4;
    e.flameDano = 10;
    engine.frame();
    EXPECT_EQ(e.enemyLifeCount, -5);
    engine.frames(90);
    ASSERT_TRUE(ref);
    EXPECT_EQ(e.enemyLifeCount, -15);
    EXPECT_EQ(gm->money, 1 + 51);  // the death still paid once
}

// ---- Sprite animator ------------------------------------------------------------

class AnimatorTest : public ::testing::Test {
protected:
    Engine engine{zbtest::quiet()};

    // The speed must be set before the first frame, because activation takes both the starting
    // position and the speed that ResetSprite restores from it. The enemy handed back has already
    // moved one step: at speed 1 with several frames it stands at 1, not 0.
    Enemy& make(int frameCount, float speed = 1.0f) {
        Enemy& e = zbtest::spawnEnemy(engine, {}, 1, 100, nullptr, zbtest::enemyTemplate(zbtest::sprites(frameCount)));
        e.speed = speed;
        engine.frame();  // first activation, then one animation step
        return e;
    }
    static std::string shownSprite(Enemy& e) { return e.get<SpriteRenderer>()->spriteName(); }
    // Reads the position after each engine frame, so the first entry is the position one step on
    // from the current one.
    std::vector<float> positions(Enemy& e, int steps) {
        std::vector<float> out;
        for (int i = 0; i < steps; ++i) {
            engine.frame();
            out.push_back(e.Frame());
        }
        return out;
    }
};

// With 5 frames the position is held within 0 to 4. It keeps its fraction, and only the choice of
// sprite rounds down, so 2.5 stays 2.5 and shows f2. No engine frame runs in the loop, so SetFrame
// itself has to change the sprite.
TEST_F(AnimatorTest, FrameWriteClampsAndShowsTheFloor) {
    struct Case {
        float written;
        float stored;
        const char* sprite;
    } cases[] = {{7.6f, 4.0f, "f4"}, {-1.0f, 0.0f, "f0"}, {2.5f, 2.5f, "f2"}, {4.0f, 4.0f, "f4"}};
    Enemy& e = make(5);
    e.Pause();
    for (const Case& c : cases) {
        e.SetFrame(c.written);
        EXPECT_EQ(e.Frame(), c.stored) << c.written;
        EXPECT_EQ(shownSprite(e), c.sprite) << c.written;
    }
}

// Reverse negates the speed first and works with the new one. From 0 at speed 0.5 with 4 frames it
// jumps to 4 - 0.5 = 3.5, which lies beyond the limit of 3 that SetFrame keeps. From 3 at speed -1
// the next step would be 3 + 1 = 4, past the end, so it goes to 0.
TEST_F(AnimatorTest, ReverseFlipsSpeedAndRepositions) {
    struct Case {
        int frames;
        float speed, frame;
        float newSpeed, newFrame;
    } cases[] = {
        {4, 1.0f, 0.0f, -1.0f, 3.0f},   // at the start: jump to the end
        {4, -1.0f, 3.0f, 1.0f, 0.0f},   // next step would run off the end: back to 0
        {4, 1.0f, 2.0f, -1.0f, 2.0f},   // otherwise unchanged
        {4, 0.5f, 0.0f, -0.5f, 3.5f},
    };
    for (const Case& c : cases) {
        Enemy& e = make(c.frames);
        e.Pause();
        e.speed = c.speed;
        e.SetFrame(c.frame);
        e.Reverse();
        EXPECT_EQ(e.speed, c.newSpeed) << c.speed << " " << c.frame;
        EXPECT_EQ(e.Frame(), c.newFrame) << c.speed << " " << c.frame;
    }
}

TEST_F(AnimatorTest, LoopsForwardPerFrameNotPerSecond) {
    Enemy& e = make(3);  // one step taken: at 1
    EXPECT_EQ(e.Frame(), 1.0f);
    // From 1 the steps give 2, then 3, which equals the frame count and wraps to 0, then 1 and 2.
    EXPECT_EQ(positions(e, 4), (std::vector<float>{2, 0, 1, 2}));
    engine.setTimeScale(0.0f);  // the sprite animator ignores the time scale
    EXPECT_EQ(positions(e, 2), (std::vector<float>{0, 1}));
    EXPECT_EQ(shownSprite(e), "f1");
}

TEST_F(AnimatorTest, LoopsBackwardFromTheEnd) {
    Enemy& e = make(3, -1.0f);  // assigned at speed + n = 2, one step to 1
    EXPECT_EQ(e.Frame(), 1.0f);
    // Reaching 0 counts as running out: it wraps to speed + n, so 0 is never shown.
    EXPECT_EQ(positions(e, 4), (std::vector<float>{2, 1, 2, 1}));
}

TEST_F(AnimatorTest, PlayOneShotStopsOnTheLastFrameOrGoesBackToTheFirst) {
    Enemy& e = make(3);
    e.PlayOneShot(true);
    // The step from 2 would reach 3, past the end. With true the animator pauses where it is; with
    // false, below, it pauses at 0.
    EXPECT_EQ(positions(e, 4), (std::vector<float>{1, 2, 2, 2}));
    EXPECT_TRUE(e.isPaused);
    EXPECT_EQ(shownSprite(e), "f2");

    // The animator is paused by now, so PlayOneShot has to resume it as well as rewind it.
    e.PlayOneShot(false);
    EXPECT_EQ(positions(e, 4), (std::vector<float>{1, 2, 0, 0}));
    EXPECT_TRUE(e.isPaused);

    e.speed = -1.0f;
    e.PlayOneShot(true);  // from speed + n
    EXPECT_EQ(e.Frame(), 2.0f);
    // Backwards, the step from 1 to 0 already counts as running out, so the animation stops at 1.
    EXPECT_EQ(positions(e, 3), (std::vector<float>{1, 1, 1}));
}

TEST_F(AnimatorTest, PauseResumeToggleFirstLast) {
    Enemy& e = make(4);
    // Last and First pause as well as move: the frames run after Last leave the position at 3
    // until Toggle resumes it.
    e.Last();
    EXPECT_TRUE(e.isPaused);
    EXPECT_EQ(e.Frame(), 3.0f);
    EXPECT_EQ(shownSprite(e), "f3");
    engine.frames(3);
    EXPECT_EQ(e.Frame(), 3.0f);
    e.Toggle();
    EXPECT_FALSE(e.isPaused);
    engine.frame();
    EXPECT_EQ(e.Frame(), 0.0f);
    e.First();
    EXPECT_EQ(shownSprite(e), "f0");
    // Two toggles cancel out, so the pause found afterwards is the one First made.
    e.Toggle();
    e.Toggle();
    EXPECT_TRUE(e.isPaused);
    e.Resume();
    engine.frame();
    EXPECT_EQ(e.Frame(), 1.0f);
}

// With no frames there is no last index to clamp to or wrap at, so both stepping and writing must
// leave the position at 0.
TEST_F(AnimatorTest, EmptyFrameListLogsAndLeavesTheAnimatorIdle) {
    Enemy& e = make(0);
    EXPECT_EQ(engine.log().countContaining("Call to 'AssignFrames' with an Empty List"), 1);
    EXPECT_EQ(e.Count(), 0);
    engine.frames(3);
    EXPECT_EQ(e.Frame(), 0.0f);
    e.SetFrame(3.0f);  // nothing to clamp into
    EXPECT_EQ(e.Frame(), 0.0f);
}

// The stepper may skip the redraw when its frame index has not changed, but a write in between
// puts another sprite on screen. Here the last step showed f1, the write shows f0, and 0.5 + 0.5 =
// 1 must bring f1 back.
TEST_F(AnimatorTest, AStepAfterAFrameWriteShowsItsFrameEvenIfShownBefore) {
    Enemy& e = make(4);  // at 1, showing f1
    e.Pause();
    e.SetFrame(0.5f);
    EXPECT_EQ(shownSprite(e), "f0");
    e.speed = 0.5f;
    e.Resume();
    engine.frame();  // back to 1: f1 again, though it was the last frame stepped to
    EXPECT_EQ(e.Frame(), 1.0f);
    EXPECT_EQ(shownSprite(e), "f1");
}

TEST_F(AnimatorTest, AssignFramesCountsAndShowsTheFirst) {
    Enemy& e = make(5);
    EXPECT_EQ(e.Count(), 5);
    e.speed = -1.0f;
    // At a negative speed the start is the far end: -1 + 2 = 1, so g1 is shown, and at once,
    // without an engine frame.
    e.AssignFrames(zbtest::sprites(2, "g"));
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(e.Frame(), 1.0f);
    EXPECT_EQ(shownSprite(e), "g1");
}

TEST_F(AnimatorTest, HiddenSpriteDoesNotAnimateAndResetRestoresTheStart) {
    Enemy& e = make(4, 2.0f);
    EXPECT_TRUE(e.Visible());
    e.SetVisible(false);
    EXPECT_FALSE(e.get<SpriteRenderer>()->enabled());
    const float at = e.Frame();
    engine.frames(3);
    EXPECT_EQ(e.Frame(), at);
    // Changed so that the reset has something to undo: it must bring back the 2.0 the enemy was
    // activated with, along with frame 0 and visibility.
    e.speed = -1.0f;
    e.ResetSprite();
    EXPECT_TRUE(e.Visible());
    EXPECT_TRUE(e.get<SpriteRenderer>()->enabled());
    EXPECT_EQ(e.speed, 2.0f);
    EXPECT_EQ(e.Frame(), 0.0f);
}

TEST(EnemyRenderer, MissingSpriteRendererIsLoggedAndAdded) {
    Engine engine{zbtest::quiet()};
    // The template leaves out the SpriteRenderer on purpose, so the enemy has to add one itself on
    // activation. One step from frame 0 then shows f1 on the added renderer.
    Template bare{"Enemy", [](Object& root) {
                      root.add<Enemy>().frames = zbtest::sprites(2);
                      root.add<enemies::FollowPath>();
                  }};
    Object& o = engine.scene().instantiate(bare, {});
    engine.frame();
    EXPECT_NE(o.get<SpriteRenderer>(), nullptr);
    EXPECT_EQ(engine.log().countContaining("SpriteRenderer"), 1);
    EXPECT_EQ(o.get<SpriteRenderer>()->spriteName(), "f1");
}

}  // namespace
