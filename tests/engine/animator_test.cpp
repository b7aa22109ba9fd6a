// SPDX-License-Identifier: MIT
// Frame animation: named states, speed, play from start, controller swaps and skins.
#include <gtest/gtest.h>

#include "tests/support/quiet_engine.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/sprite_renderer.h"

using namespace engine;

namespace {

std::shared_ptr<const Sprite> sprite(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

std::shared_ptr<AnimationController> controller() {
    auto c = std::make_shared<AnimationController>();
    c->name = "tower";
    AnimationClip idle{"idle", {sprite("idle0")}, {}, 1.0f, true, ""};
    AnimationClip fire{"fire", {sprite("fire0"), sprite("fire1"), sprite("fire2")}, {}, 10.0f, false, "idle"};
    fire.skins["g3"] = {sprite("g3fire0"), sprite("g3fire1"), sprite("g3fire2")};
    c->states = {idle, fire};
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    Engine engine{quiet()};
    Object& obj = engine.scene().create("figure");
    SpriteRenderer& renderer = obj.add<SpriteRenderer>();
    Animator& animator = obj.add<Animator>();
};

TEST_F(AnimatorTest, PlaysAStateFromItsStartAndFollowsOnToTheNext) {
    animator.setController(controller());
    EXPECT_EQ(animator.stateName(), "idle");
    animator.play("fire");
    EXPECT_EQ(renderer.spriteName(), "fire0");
    engine.frames(7);  // 7/60 s at 10 frames per second: frame 1
    EXPECT_EQ(renderer.spriteName(), "fire1");
    engine.frames(12);  // past 0.3 s: the clip is over
    EXPECT_EQ(animator.stateName(), "idle");
    EXPECT_EQ(renderer.spriteName(), "idle0");
}

TEST_F(AnimatorTest, SpeedScalesAndTimeScaleZeroHolds) {
    animator.setController(controller());
    animator.play("fire");
    animator.speed = 1.5f;
    engine.setTimeScale(0);
    engine.frames(30);
    EXPECT_EQ(animator.frameIndex(), 0);
    engine.setTimeScale(1);
    engine.frames(5);  // 5/60 s × 1.5 × 10 fps = 1.25
    EXPECT_EQ(animator.frameIndex(), 1);
}

TEST_F(AnimatorTest, SkinPicksItsOwnFramesAndUnknownStatesChangeNothing) {
    animator.setSkin("g3");
    animator.setController(controller());
    animator.play("fire");
    EXPECT_EQ(renderer.spriteName(), "g3fire0");
    animator.play("no such state");
    EXPECT_EQ(animator.stateName(), "fire");
}

// A state asked for once by name is played again and again by its index.
TEST_F(AnimatorTest, AStatePlayedByItsIndexIsTheStateOfThatName) {
    auto c = controller();
    animator.setController(c);
    const int fire = c->stateIndex("fire");
    ASSERT_GE(fire, 0);
    EXPECT_EQ(c->stateIndex("no such state"), -1);
    animator.play(fire);
    EXPECT_EQ(animator.stateName(), "fire");
    EXPECT_EQ(renderer.spriteName(), "fire0");
    engine.frames(7);
    animator.play(fire);  // from its start again, as by name
    EXPECT_EQ(renderer.spriteName(), "fire0");
    for (int outside : {-1, static_cast<int>(c->states.size())}) {
        animator.play(outside);
        EXPECT_EQ(animator.stateName(), "fire") << outside;
    }
}

// The frame list is looked up once per state and skin: a skin changed, or a state
// played, in the middle of a clip must still show the right list from then on.
TEST_F(AnimatorTest, SkinOrStateChangedMidClipShowsTheirFrames) {
    animator.setController(controller());
    animator.play("fire");
    engine.frames(7);
    EXPECT_EQ(renderer.spriteName(), "fire1");
    animator.setSkin("g3");
    EXPECT_EQ(renderer.spriteName(), "g3fire1");
    engine.frames(1);
    EXPECT_EQ(renderer.spriteName(), "g3fire1");
    animator.setSkin("");
    engine.frames(1);
    EXPECT_EQ(renderer.spriteName(), "fire1");
    animator.setSkin("g3");
    animator.play("idle");  // no g3 frames of its own: the plain ones
    EXPECT_EQ(renderer.spriteName(), "idle0");
    animator.play("fire");
    EXPECT_EQ(renderer.spriteName(), "g3fire0");
}

TEST_F(AnimatorTest, SameControllerAgainDoesNotRestart) {
    auto c = controller();
    animator.setController(c);
    animator.play("fire");
    engine.frames(7);
    animator.setController(c);
    EXPECT_EQ(animator.stateName(), "fire");
    EXPECT_EQ(animator.frameIndex(), 1);
}

TEST(ResourcesTest, MissingNameOrOtherKindGivesNothing) {
    Resources r;
    r.add<AnimationController>("morte", controller());
    EXPECT_NE(r.load<AnimationController>("morte"), nullptr);
    EXPECT_EQ(r.load<AnimationController>("corre"), nullptr);
    EXPECT_EQ(r.load<Sprite>("morte"), nullptr);
}

}  // namespace
