// SPDX-License-Identifier: MIT
// The menu controller: what a first launch shows, the unlock of the second map while
// the first is played, the reset and its next-frame labels, one kept-alive manager
// however often the menu is loaded, and the switches, link, quit and ranking panel.
#include <gtest/gtest.h>

#include "tests/support/quiet_engine.h"
#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"

using namespace engine;
using menu::AudioManager;
using menu::MenuManager;

namespace {

// A menu as the game's builds it, reduced to what the manager drives.
void buildMenu(Engine& e) {
    Scene& s = e.scene();
    // The clip is 8000 zero samples, so it is silent, and it loops so that isPlaying stays true
    // however many frames a test runs.
    auto& am = s.create("AudioManager").add<AudioManager>();
    menu::Audio music;
    music.clipName = "Music";
    music.clip = std::make_shared<AudioClip>(AudioClip{"Music", 8000, std::vector<std::int16_t>(8000)});
    music.loop = true;
    am.audios.push_back(music);

    auto& m = s.create("MenuManager").add<MenuManager>();
    Object& canvas = s.create("Canvas");
    canvas.add<Canvas>();
    // The manager's fields are handles to the labels, filled in here through their addresses. The
    // tests reach the labels only through these fields, so sharing one object name does no harm.
    for (auto* label : {&m.scene01HighScore, &m.scene02HighScore, &m.scene01MaxRound, &m.scene02MaxRound,
                        &m.Scene01IsFinished, &m.Scene02IsFinished})
        *label = s.create("label", &canvas).add<Text>();
    m.scene02Btn = s.create("Scene02 button", &canvas).add<Button>();
    for (auto* o : {&m.soundXtext, &m.soundXtextM, &m.panelRanking}) {
        Object& obj = s.create("marker", &canvas);
        // Both markers and the ranking panel start hidden. A marker seen active after a load was
        // therefore switched on by the manager, not by this builder.
        obj.setActive(false);
        *o = obj;
    }
}

// A battle reduced to its match state, for the map `name`.
void buildBattle(Engine& e, const std::string& name) {
    // The two battles are built alike but for this name, which is what lets a test tell the
    // unlocking map from the other.
    auto& gm = e.scene().create("GameManager").add<battle::GameManager>();
    gm.sceneName = name;
}

class MenuManagerTest : public ::testing::Test {
protected:
    // The scenes must be registered before one is loaded. The frame after the load fills the
    // labels, so each test starts from a menu that has already been drawn up once.
    void SetUp() override {
        engine.registerScene("Menu", [](Engine& e) { buildMenu(e); });
        engine.registerScene("Scene01", [](Engine& e) { buildBattle(e, "Scene01"); });
        engine.registerScene("Scene02", [](Engine& e) { buildBattle(e, "Scene02"); });
        engine.loadSceneNow("Menu");
        engine.frame();
    }
    // The manager driving the menu on screen (the newest one).
    MenuManager& shown() { return *engine.scene().findAll<MenuManager>().back(); }
    // One frame is enough to load the scene and run its first step. References taken from shown()
    // before a load should not be used for the new menu: the first manager survives but loses its
    // labels, and later ones are destroyed with their scene.
    void go(const char* scene) {
        engine.loadScene(scene);
        engine.frame();
    }
    Settings& stored() { return engine.settings(); }

    // The fixture is made anew for each test, so every test has an engine and settings of its own,
    // while the managers' instance members are static and shared by the whole program.
    Engine engine{quiet()};
};

TEST_F(MenuManagerTest, FirstLaunchShowsZerosNotCompletedAndALockedSecondMap) {
    MenuManager& m = shown();
    for (auto* label : {&m.scene01HighScore, &m.scene02HighScore, &m.scene01MaxRound, &m.scene02MaxRound})
        EXPECT_EQ((*label)->text, "0");
    EXPECT_EQ(m.Scene01IsFinished->text, "Scene01 Is not Completed");
    EXPECT_EQ(m.Scene02IsFinished->text, "Scene02 Is not Completed");
    EXPECT_FALSE(m.UnlockScene02);
    EXPECT_FALSE(m.scene02Btn->interactable);
    // SetUp has loaded the menu once, hence a single start of the music.
    EXPECT_EQ(engine.audio().playCount("Music"), 1);
    EXPECT_FALSE(m.soundXtext->activeSelf());
    EXPECT_FALSE(m.soundXtextM->activeSelf());
    // The advertising service is started and asked for the smart banner at the bottom.
    ASSERT_EQ(engine.ads().calls().size(), 2u);
    // The order matters as well as the count: the service is initialized before a banner is asked
    // of it.
    EXPECT_EQ(engine.ads().calls()[0], "initialize");
    EXPECT_EQ(engine.ads().calls()[1], "banner Bottom Smart");
}

TEST_F(MenuManagerTest, LabelsShowTheStoredProgressOfEachMap) {
    // These keys are written after the menu has already shown its zeros, so one frame must be
    // enough for the open menu to read them again. A completed value of 2 counts as completed, a
    // negative score is shown as it is, and a key never stored reads as 0.
    stored().setInt("Scene01HighScore", 12345);
    stored().setInt("Scene01MaxRound", 17);
    stored().setInt("Scene02HighScore", -3);
    stored().setInt("Scene02Completed", 2);
    engine.frame();
    MenuManager& m = shown();
    EXPECT_EQ(m.scene01HighScore->text, "12345");
    EXPECT_EQ(m.scene01MaxRound->text, "17");
    EXPECT_EQ(m.scene02HighScore->text, "-3");
    EXPECT_EQ(m.scene02MaxRound->text, "0");
    EXPECT_EQ(m.Scene01IsFinished->text, "Scene01 Is not Completed");
    EXPECT_EQ(m.Scene02IsFinished->text, "Scene02 Is Completed");
}

TEST_F(MenuManagerTest, PlayingTheFirstMapUnlocksTheSecondAtTheMomentItIsCompleted) {
    // The first menu's manager is the one kept across loads. It does the unlock check in the
    // battle, where no menu exists, so its frame step has to cope with labels that are gone.
    MenuManager* kept = MenuManager::instance.get();
    go("Scene01");
    engine.frames(3);
    EXPECT_EQ(stored().getInt("UnlockScene02"), 0);
    // The round controller records the map as completed during the battle.
    stored().setInt("Scene01Completed", 1);
    engine.frame();
    EXPECT_EQ(MenuManager::instance.get(), kept);
    EXPECT_TRUE(kept->UnlockScene02);
    EXPECT_EQ(stored().getInt("UnlockScene02"), 1);

    go("Menu");
    MenuManager& m = shown();
    // The new menu has a manager of its own, and it is that one which reads the stored unlock and
    // enables its button within the first frame.
    EXPECT_NE(&m, kept);
    EXPECT_TRUE(m.scene02Btn->interactable);
    EXPECT_EQ(m.Scene01IsFinished->text, "Scene01 Is Completed");
}

TEST_F(MenuManagerTest, OnlyTheFirstMapUnlocksTheSecond) {
    stored().setInt("Scene01Completed", 1);
    engine.frames(2);  // in the menu: there is no battle to check
    EXPECT_EQ(stored().getInt("UnlockScene02"), 0);
    // Scene01 is already stored as completed here, so only the name of the running map holds the
    // unlock back.
    go("Scene02");
    stored().setInt("Scene02Completed", 1);
    engine.frames(2);
    EXPECT_EQ(stored().getInt("UnlockScene02"), 0);
    // The key was set long before this load, and go runs a single frame: the check looks at the
    // stored value in the battle's first frame and does not wait for it to change.
    go("Scene01");
    EXPECT_EQ(stored().getInt("UnlockScene02"), 1);
}

TEST_F(MenuManagerTest, ReloadingABattleIsNoticedByTheUnlockCheck) {
    go("Scene01");
    // The second load replaces the first battle's GameManager. Completion is stored only
    // afterwards, so the unlock can come only from a check that finds the new one.
    go("Scene01");
    stored().setInt("Scene01Completed", 1);
    engine.frame();
    EXPECT_EQ(stored().getInt("UnlockScene02"), 1);
}

TEST_F(MenuManagerTest, ResetShowsZerosFromTheNextFrameButKeepsAnUnlockedButtonUntilReload) {
    stored().setInt("Scene01HighScore", 900);
    stored().setInt("Scene02MaxRound", 4);
    stored().setInt("Scene01Completed", 1);
    stored().setInt("UnlockScene02", 1);
    stored().setString("Mapa", "Scene01");
    // The open menu picks up the stored unlock in this frame and enables its button without a
    // reload.
    engine.frame();
    MenuManager& m = shown();
    ASSERT_TRUE(m.scene02Btn->interactable);
    ASSERT_EQ(m.scene01HighScore->text, "900");

    m.ResetGameKeys();
    EXPECT_FALSE(stored().hasKey("Mapa"));
    EXPECT_FALSE(stored().hasKey("UnlockScene02"));
    // The keys are gone as soon as ResetGameKeys returns, but the labels are rewritten in the
    // frame step and so follow one frame later. That step enables the button when the map is
    // unlocked and does not disable it again.
    engine.frame();
    EXPECT_EQ(m.scene01HighScore->text, "0");
    EXPECT_EQ(m.scene02MaxRound->text, "0");
    EXPECT_EQ(m.Scene01IsFinished->text, "Scene01 Is not Completed");
    EXPECT_FALSE(m.UnlockScene02);
    EXPECT_TRUE(m.scene02Btn->interactable);

    // The reload builds a new button, and its manager finds no unlock in the store, so this one is
    // locked.
    go("Menu");
    EXPECT_FALSE(shown().scene02Btn->interactable);
}

TEST_F(MenuManagerTest, OneKeptManagerHoweverOftenTheMenuIsLoaded) {
    MenuManager* first = MenuManager::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().keptAcrossLoads());
    for (int i = 0; i < 3; ++i) {
        go("Scene01");
        go("Menu");
        EXPECT_EQ(MenuManager::instance.get(), first);
        // The kept one and this menu's own; earlier menus' managers went with them.
        auto managers = engine.scene().findAll<MenuManager>();
        // The count stays at two in each round instead of growing, and the kept manager comes
        // first. The fixture's shown() relies on that order when it takes the last.
        ASSERT_EQ(managers.size(), 2u);
        EXPECT_EQ(managers[0], first);
        EXPECT_FALSE(managers[1]->object().keptAcrossLoads());
    }
    // The kept manager's labels went with the first menu; the new one drives its own.
    EXPECT_EQ(first->scene01HighScore, nullptr);
    stored().setInt("Scene01HighScore", 77);
    engine.frame();
    EXPECT_EQ(shown().scene01HighScore->text, "77");
}

TEST_F(MenuManagerTest, MusicRestartsOnEveryEntryUnlessItIsSwitchedOff) {
    // Loading the menu from the menu counts as a new entry, so the start count goes from 1 to 2.
    // Once the music is off, the next load must leave it at 2 and still show the music marker on
    // the new menu.
    go("Menu");
    EXPECT_EQ(engine.audio().playCount("Music"), 2);
    shown().MusicOff();
    EXPECT_TRUE(shown().soundXtextM->activeSelf());
    go("Menu");
    EXPECT_EQ(engine.audio().playCount("Music"), 2);
    EXPECT_TRUE(shown().soundXtextM->activeSelf());
    EXPECT_FALSE(shown().soundXtext->activeSelf());
}

TEST_F(MenuManagerTest, SwitchesFlipTheirMarkersAndAreStored) {
    MenuManager& m = shown();
    AudioManager& audio = *AudioManager::instance;
    // SoundOff and MusicOff are toggles: the first call switches off, the second back on. The
    // senses are opposite: soundKey is true while sound is on, whereas the stored key is 1 and the
    // marker visible while it is off.
    m.SoundOff();
    EXPECT_FALSE(audio.soundKey);
    EXPECT_TRUE(m.soundXtext->activeSelf());
    EXPECT_EQ(stored().getInt(AudioManager::kSoundOffKey), 1);
    m.MusicOff();
    EXPECT_FALSE(audio.musicKey);
    EXPECT_TRUE(m.soundXtextM->activeSelf());
    EXPECT_FALSE(audio.audios[0].source->isPlaying());
    EXPECT_EQ(stored().getInt(AudioManager::kMusicOffKey), 1);
    m.SoundOff();
    m.MusicOff();
    EXPECT_FALSE(m.soundXtext->activeSelf());
    EXPECT_FALSE(m.soundXtextM->activeSelf());
    EXPECT_TRUE(audio.audios[0].source->isPlaying());
    // Switching back on stores a 0 and keeps the key, unlike a reset, which removes it.
    EXPECT_EQ(stored().getInt(AudioManager::kSoundOffKey), 0);
    EXPECT_EQ(stored().getInt(AudioManager::kMusicOffKey), 0);
}

TEST_F(MenuManagerTest, ResetTurnsBothSwitchesBackOnForTheRestOfTheRun) {
    MenuManager& m = shown();
    AudioManager& audio = *AudioManager::instance;
    m.SoundOff();
    m.MusicOff();
    ASSERT_FALSE(audio.audios[0].source->isPlaying());
    // No frame runs between the reset and the checks below: switches, markers and music change
    // within the call, while the progress labels wait for the next frame.
    m.ResetGameKeys();
    EXPECT_TRUE(audio.soundKey);
    EXPECT_TRUE(audio.musicKey);
    EXPECT_FALSE(m.soundXtext->activeSelf());
    EXPECT_FALSE(m.soundXtextM->activeSelf());
    EXPECT_TRUE(audio.audios[0].source->isPlaying());
    // Back at their start, not stored as a choice.
    EXPECT_FALSE(stored().hasKey(AudioManager::kSoundOffKey));
    EXPECT_FALSE(stored().hasKey(AudioManager::kMusicOffKey));
    // A trip through a battle makes a new menu with new markers, which shows that the reset state
    // outlasts the menu it was made in.
    go("Scene01");
    go("Menu");
    EXPECT_TRUE(AudioManager::instance->soundKey);
    EXPECT_FALSE(shown().soundXtext->activeSelf());
}

TEST_F(MenuManagerTest, StartLinkQuitAndRankingPanel) {
    MenuManager& m = shown();
    m.OpenRanking(true);
    EXPECT_TRUE(m.panelRanking->activeSelf());
    m.OpenRanking(false);
    EXPECT_FALSE(m.panelRanking->activeSelf());
    m.OpenLink("file:///usr/share/zamborel/como-jogar.html");
    ASSERT_EQ(engine.platform().openedUrls().size(), 1u);
    EXPECT_EQ(engine.platform().openedUrls()[0], "file:///usr/share/zamborel/como-jogar.html");
    EXPECT_FALSE(engine.platform().quitRequested());
    // Quitting is only a request recorded by the platform here, so the engine goes on and can
    // still load a scene below.
    m.QuitGame();
    EXPECT_TRUE(engine.platform().quitRequested());
    // Nothing is stored as unlocked in this test, yet the map loads: the lock sits on the button,
    // not in StartScene02. The scene has changed once the next frame has run.
    m.StartScene02();
    engine.frame();
    EXPECT_EQ(engine.sceneName(), "Scene02");
}

}  // namespace
