// SPDX-License-Identifier: MIT
// The match state: the HUD every frame, the panel operations and the two switches.
#include <gtest/gtest.h>

#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"
#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"

using battle::GameManager;
using namespace engine;

namespace {


// Each test starts with a scene holding an audio manager, the upgrade panel and a GameManager
// whose references are all filled in. SetUp runs no frame, so a test that reads HUD texts must run
// one first.
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene& s = engine.scene();
        s.beginBuild();
        auto& am = s.create("AudioManager").add<menu::AudioManager>();
        menu::Audio music;
        music.clipName = "Music";
        // The vector is zero-filled, so the clip is silent but not empty.
        music.clip = std::make_shared<AudioClip>(AudioClip{"Music", 8000, std::vector<std::int16_t>(8000)});
        music.loop = true;
        am.audios.push_back(music);

        Object& panel = s.create("UpgradeTowerPanel");
        panel.add<Group>();
        gm = &s.create("GameManager").add<GameManager>();
        // The loop goes over the addresses of the fields, so each assignment lands in the
        // GameManager itself and not in a copy.
        for (auto* label : {&gm->moneyText, &gm->roundText, &gm->livesText, &gm->scoreText})
            *label = s.create("label").add<Text>();
        // These objects start inactive, so one found active was opened by the test or by the call
        // it checks.
        for (auto* o : {&gm->menuPanelX, &gm->bgMenu, &gm->arrasta, &gm->towerDescriptionPanel, &gm->soundXtext,
                        &gm->soundXtextM, &gm->videoPlayerScreen}) {
            Object& obj = s.create("panel");
            obj.setActive(false);
            *o = obj;
        }
        s.endBuild();
    }
    std::string text(Ref<Text>& t) { return t->text; }

    // gtest builds a new fixture for each test, so play counts and advert calls start from
    // nothing.
    Engine engine{quiet()};
    // Borrowed from the scene, which owns the component. Once another scene has replaced this one,
    // it must not be used.
    GameManager* gm = nullptr;
};

struct TotalCase {
    int score, round;
    std::string shown;
};

class DisplayedTotalTest : public ::testing::TestWithParam<TotalCase> {};

// displayedTotal is static, so the table needs no engine. For example 35 + 3 x 200 gives 635,
// while -500 + 200 is below zero and shows 0.
TEST_P(DisplayedTotalTest, ScorePlusTwoHundredPerRoundNeverBelowZero) {
    auto c = GetParam();
    EXPECT_EQ(std::to_string(GameManager::displayedTotal(c.score, c.round)), c.shown);
}

// The row with -200 lands exactly on zero. In the last row 2147483600 + 200 passes the 32-bit
// maximum and wraps to -2147483496, which the floor turns into 0.
INSTANTIATE_TEST_SUITE_P(Table, DisplayedTotalTest,
                         ::testing::Values(TotalCase{0, 1, "200"}, TotalCase{35, 3, "635"}, TotalCase{-500, 1, "0"},
                                           TotalCase{-200, 1, "0"},
                                           // 32-bit wrap-around is defined, and a wrapped total shows 0.
                                           TotalCase{2147483600, 1, "0"}));

// SetUp sets no counters, so the first values are GameManager's own: a score of 0 in round 1
// already shows 200.
TEST_F(GameManagerTest, HudFollowsTheCountersEveryFrameEvenWhilePaused) {
    engine.frame();
    EXPECT_EQ(text(gm->moneyText), "600");
    EXPECT_EQ(text(gm->roundText), "1");
    EXPECT_EQ(text(gm->livesText), "10");
    EXPECT_EQ(text(gm->scoreText), "200");
    engine.setTimeScale(0);
    gm->money = 450;  // a tower bought during the pause
    // Lives are shown as they are, even negative. Only the total has a floor: -1000 + 200 shows 0.
    gm->lives = -4;
    gm->score = -1000;
    engine.frame();
    EXPECT_EQ(text(gm->moneyText), "450");
    EXPECT_EQ(text(gm->livesText), "-4");
    EXPECT_EQ(text(gm->scoreText), "0");
}

TEST_F(GameManagerTest, InstanceIsTheScenesGameManagerAndTheScreenStaysOn) {
    EXPECT_EQ(GameManager::instance.get(), gm);
    EXPECT_TRUE(engine.platform().screenKeptOn());
}

TEST_F(GameManagerTest, MenuPanelShowsTheMarksOfTheSwitchesThatAreOff) {
    gm->towerDescriptionPanel->setActive(true);
    // The key is set directly, not through MusicOff, so the mark can only come from ShowMenuPanel
    // reading the switch.
    menu::AudioManager::instance->musicKey = false;
    gm->ShowMenuPanel();
    EXPECT_TRUE(gm->menuPanelX->activeSelf());
    EXPECT_TRUE(gm->bgMenu->activeSelf());
    EXPECT_FALSE(gm->towerDescriptionPanel->activeSelf());
    EXPECT_FALSE(gm->soundXtext->activeSelf());
    EXPECT_TRUE(gm->soundXtextM->activeSelf());
}

TEST_F(GameManagerTest, HideTextOfAllClosesEveryPanelAndCollapsesTheUpgradePanel) {
    Object* panel = engine.scene().find("UpgradeTowerPanel");
    // Makes the panel visible first, so the alpha of 0 below is the work of HideTextOfAll.
    panel->get<Group>()->alpha = 1;
    gm->ShowMenuPanel();
    gm->arrasta->setActive(true);
    gm->HideTextOfAll();
    for (auto* o : {&gm->menuPanelX, &gm->bgMenu, &gm->arrasta, &gm->towerDescriptionPanel})
        EXPECT_FALSE((*o)->activeSelf());
    EXPECT_EQ(panel->transform().localScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(panel->get<Group>()->alpha, 0.0f);
    EXPECT_FALSE(panel->get<Group>()->interactable);
    EXPECT_TRUE(panel->activeSelf());  // never deactivated
    gm->HideTextOfAll();               // with nothing open: still collapsed, nothing else moves
    EXPECT_EQ(panel->transform().localScale(), (Vec3{0, 0, 0}));
}

// SoundOff is a toggle in spite of its name: the first call switches the sound off and shows the
// mark, the second undoes both.
TEST_F(GameManagerTest, SoundSwitchTwiceComesBackWithTheMarkHidden) {
    auto& audio = *menu::AudioManager::instance;
    gm->SoundOff();
    EXPECT_FALSE(audio.soundKey);
    EXPECT_TRUE(gm->soundXtext->activeSelf());
    gm->SoundOff();
    EXPECT_TRUE(audio.soundKey);
    EXPECT_FALSE(gm->soundXtext->activeSelf());
}

TEST_F(GameManagerTest, MusicSwitchStopsThenRestartsTheMusicFromItsStart) {
    auto& audio = *menu::AudioManager::instance;
    audio.Play("Music");
    // Without music running, the later check that it stopped would pass for nothing.
    ASSERT_TRUE(audio.audios[0].source->isPlaying());
    gm->MusicOff();
    EXPECT_FALSE(audio.musicKey);
    EXPECT_TRUE(gm->soundXtextM->activeSelf());
    EXPECT_FALSE(audio.audios[0].source->isPlaying());
    gm->MusicOff();
    EXPECT_TRUE(audio.musicKey);
    EXPECT_FALSE(gm->soundXtextM->activeSelf());
    EXPECT_TRUE(audio.audios[0].source->isPlaying());
    // One play from the test and one from the second MusicOff: the music is played anew, not
    // resumed.
    EXPECT_EQ(engine.audio().playCount("Music"), 2);
}

TEST_F(GameManagerTest, BackToMenuRestoresTimeAndLoadsTheMenu) {
    bool built = false;
    engine.registerScene("Menu", [&](Engine&) { built = true; });
    engine.setTimeScale(0);
    gm->BackToMenu();
    // The time scale is back as soon as the call returns. The scene change is checked only after a
    // frame.
    EXPECT_EQ(engine.timeScale(), 1.0f);
    engine.frame();
    EXPECT_TRUE(built);
    EXPECT_EQ(GameManager::instance, nullptr);
}

TEST_F(GameManagerTest, LinkAndVideoGoToThePlatformAndTheAdverts) {
    gm->OpenLink("https://example.org/zamborel");
    ASSERT_EQ(engine.platform().openedUrls().size(), 1u);
    EXPECT_EQ(engine.platform().openedUrls()[0], "https://example.org/zamborel");
    gm->videoPlayerScreen->setActive(true);
    // Hiding the video also asks for a banner and then an interstitial, in that order.
    gm->HideVideo();
    EXPECT_FALSE(gm->videoPlayerScreen->activeSelf());
    ASSERT_EQ(engine.ads().calls().size(), 2u);
    EXPECT_EQ(engine.ads().calls()[0], "banner Bottom Smart");
    EXPECT_EQ(engine.ads().calls()[1], "interstitial");
}

}  // namespace

namespace {

// The match's best goes to the map's stored progress when the battle scene goes.
TEST_F(GameManagerTest, LeavingTheBattleStoresTheDisplayedTotalAndRound) {
    engine.registerScene("Menu", [](Engine&) {});
    gm->sceneName = "Scene01";
    gm->score = 1500;
    gm->round = 6;
    // The two records are kept apart: the lower stored score gives way to 2700, while the stored
    // round 9 beats this match's 6 and stays.
    engine.settings().setInt("Scene01HighScore", 2000);
    engine.settings().setInt("Scene01MaxRound", 9);
    gm->BackToMenu();
    engine.frame();
    EXPECT_EQ(engine.settings().getInt("Scene01HighScore"), 2700);  // 1500 + 6 x 200
    EXPECT_EQ(engine.settings().getInt("Scene01MaxRound"), 9);
}

TEST_F(GameManagerTest, AMatchThatEarnedNothingStoresNothing) {
    gm->sceneName = "Scene02";
    // Score 0 in round 1 would display 200, yet nothing is written. Reaching round 2 is enough to
    // store 0 + 2 x 200 = 400.
    gm->SaveProgress();
    EXPECT_FALSE(engine.settings().hasKey("Scene02HighScore"));
    EXPECT_FALSE(engine.settings().hasKey("Scene02MaxRound"));
    gm->round = 2;
    gm->SaveProgress();
    EXPECT_EQ(engine.settings().getInt("Scene02HighScore"), 400);
    EXPECT_EQ(engine.settings().getInt("Scene02MaxRound"), 2);
}

TEST(GameManagerProgress, ClosingTheProgramDuringABattleKeepsItsBest) {
    // Declared first, so the folder outlives both engines that use its settings file.
    zbtest::TempFolder folder;
    EngineOptions options = quiet();
    options.settingsFile = folder.file("settings.json");
    {
        // No call to SaveProgress or BackToMenu follows: the end of this block destroys the
        // engine, and that alone must store the best.
        Engine e(options);
        e.scene().beginBuild();
        auto& gm = e.scene().create("GameManager").add<GameManager>();
        gm.sceneName = "Scene01";
        gm.score = 42;
        gm.round = 3;
        e.scene().endBuild();
        e.frame();
    }
    // A second engine on the same settings file shows that the values reached the disk: 42 + 3 x
    // 200 = 642.
    Engine again(options);
    EXPECT_EQ(again.settings().getInt("Scene01HighScore"), 642);
    EXPECT_EQ(again.settings().getInt("Scene01MaxRound"), 3);
}

}  // namespace
