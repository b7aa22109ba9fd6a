// SPDX-License-Identifier: MIT
// The match waits while the player is not looking: the in-battle menu, a window that
// lost the focus (a hidden page and a phone held upright reach the game the same way),
// and leaving a match asks first.
#include <gtest/gtest.h>

#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"

using namespace engine;

namespace {

class PauseTest : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;
    battle::Rounds* rounds = nullptr;
    const Tag enemyTag = Tag::of("Enemy");

    void SetUp() override {
        content::installContent(e, {});
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        rounds = e.scene().findFirst<battle::Rounds>();
        ASSERT_TRUE(gm && rounds);
    }
    // A tap on a widget named by its object's name, or "Name/child/path" below it.
    void press(const std::string& path) {
        const auto slash = path.find('/');
        Object* o = e.scene().find(path.substr(0, slash));
        if (o && slash != std::string::npos) o = o->findChild(path.substr(slash + 1));
        ASSERT_NE(o, nullptr) << path;
        const Vec2 at = o->get<RectTransform>()->screenRect().centre();
        e.input().pointerDown(at);
        e.frame();
        e.input().pointerUp(at);
        e.frame();
    }
    // A round running at fast-forward with enemies on the road.
    void runFast() {
        press("StartButton");
        press("SpeedRound");
        ASSERT_EQ(e.timeScale(), 2.0f);
        e.frames(240);
        ASSERT_GT(e.scene().countWithTag(enemyTag), 0);
    }
    // Where the field stands: the round's clock and the first enemy's place.
    std::pair<float, Vec3> field() {
        Object* first = e.scene().firstWithTag(enemyTag);
        return {rounds->RoundTimer(), first ? first->transform().position() : Vec3{}};
    }
    void expectStill(int frames) {
        const auto before = field();
        const int spawned = e.counters().get("enemiesSpawned");
        const int lives = gm->lives;
        e.frames(frames);
        EXPECT_EQ(e.timeScale(), 0.0f);
        EXPECT_EQ(field().first, before.first);
        EXPECT_EQ(field().second, before.second);
        EXPECT_EQ(e.counters().get("enemiesSpawned"), spawned);
        EXPECT_EQ(gm->lives, lives);
    }
};

TEST_F(PauseTest, TheMenuHoldsTheMatchAndGivesBackItsSpeed) {
    runFast();
    press("MenuButton");
    ASSERT_TRUE(gm->menuPanelX->activeSelf());
    expectStill(300);
    press("MenuPanel/Close");
    EXPECT_FALSE(gm->menuPanelX->activeSelf());
    EXPECT_EQ(e.timeScale(), 2.0f);
    const float t = rounds->RoundTimer();
    e.frames(10);
    EXPECT_GT(rounds->RoundTimer(), t);
}

TEST_F(PauseTest, LookingAwayHoldsARunningRoundAndComingBackGivesItsSpeed) {
    runFast();
    e.platform().setPlayerAway(true);
    e.frame();
    expectStill(300);
    e.platform().setPlayerAway(false);
    e.frame();
    EXPECT_EQ(e.timeScale(), 2.0f);
}

TEST_F(PauseTest, AwayAndTheMenuTogetherGiveBackOnlyOnceBothAreOver) {
    runFast();
    press("MenuButton");
    e.platform().setPlayerAway(true);
    e.frames(5);
    press("MenuPanel/Close");
    EXPECT_EQ(e.timeScale(), 0.0f);  // still away
    e.platform().setPlayerAway(false);
    e.frame();
    EXPECT_EQ(e.timeScale(), 2.0f);
}

TEST_F(PauseTest, WhatThePlayerPressesBehindTheMenuIsWhatComesBack) {
    runFast();
    press("MenuButton");
    rounds->PauseRound();  // the round buttons stay in reach beside the menu
    EXPECT_EQ(e.timeScale(), 0.0f);
    press("MenuPanel/Close");
    EXPECT_EQ(e.timeScale(), 0.0f);
    EXPECT_TRUE(rounds->start->activeSelf());
    press("MenuButton");
    rounds->StartRound();  // each press in a step of its own, as taps come
    e.frame();
    rounds->SpeedRound();
    e.frame();
    EXPECT_EQ(e.timeScale(), 0.0f);
    press("MenuPanel/Close");
    EXPECT_EQ(e.timeScale(), 2.0f);
}

TEST_F(PauseTest, AMatchWaitingForStartOrOverIsNotHeldForLookingAway) {
    // Before start nothing moves anyway, and the scale the Part gives it stays.
    e.platform().setPlayerAway(true);
    e.frames(5);
    EXPECT_EQ(e.timeScale(), 1.0f);
    EXPECT_FALSE(gm->get<battle::PauseHold>()->Holding());
    e.platform().setPlayerAway(false);
    // A match over stays over when the player comes back.
    press("StartButton");
    gm->lives = 0;
    e.frame();
    ASSERT_TRUE(rounds->gameOverKey);
    e.platform().setPlayerAway(true);
    e.frames(3);
    e.platform().setPlayerAway(false);
    e.frames(3);
    EXPECT_EQ(e.timeScale(), 0.0f);
}

TEST_F(PauseTest, LeavingARunningMatchAsksFirst) {
    press("MenuButton");
    press("BackToMenu");  // nothing played yet: straight back
    e.frame();
    EXPECT_EQ(e.sceneName(), "Menu");

    e.loadSceneNow("Scene01");
    e.frame();
    gm = e.scene().findFirst<battle::GameManager>();
    rounds = e.scene().findFirst<battle::Rounds>();
    press("StartButton");
    press("MenuButton");
    press("BackToMenu");
    ASSERT_NE(e.scene().find("LeavePanel"), nullptr);
    expectStill(30);  // the question waits with the match
    press("LeavePanel/Card/Stay");
    EXPECT_EQ(e.scene().find("LeavePanel"), nullptr);
    EXPECT_EQ(e.sceneName(), "Scene01");
    EXPECT_TRUE(gm->menuPanelX->activeSelf());
    press("BackToMenu");
    press("LeavePanel/Card/Leave");
    e.frame();
    EXPECT_EQ(e.sceneName(), "Menu");
    EXPECT_EQ(e.timeScale(), 1.0f);
}

}  // namespace
