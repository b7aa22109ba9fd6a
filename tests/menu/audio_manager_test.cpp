// SPDX-License-Identifier: MIT
// The sound registry: play and stop by name, the two switches, and one manager for
// the whole run however often the menu is entered.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"
#include "engine/engine.h"
#include "menu/audio_manager.h"

using engine::Engine;
using menu::AudioManager;

namespace {


// The samples are all zero; the name is what the tests use to find the clip again in play counts
// and voices.
std::shared_ptr<engine::AudioClip> clip(const std::string& name) {
    return std::make_shared<engine::AudioClip>(engine::AudioClip{name, 8000, std::vector<std::int16_t>(8000)});
}

// A menu scene with one AudioManager holding the given entries (name, clip name).
void registerMenu(Engine& e, std::vector<std::pair<std::string, std::string>> entries) {
    // The entries are captured by value because the builder runs on each load of the scene, long
    // after registerMenu and its argument are gone.
    e.registerScene("Menu", [entries](Engine& en) {
        auto& am = en.scene().create("AudioManager").add<AudioManager>();
        for (auto& [name, clipName] : entries) {
            menu::Audio a;
            a.clipName = name;
            // Half volume gives the volume tests a level of the entry's own to scale, so 40 % must
            // come out as 0.2 rather than 0.4.
            a.Volume = 0.5f;
            a.clip = clip(clipName);
            am.audios.push_back(a);
        }
    });
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Order matters: the tests reach the first "Fire" entry as audios[2]. The two "Fire"
        // entries have different clips so that play counts show which of them was chosen.
        registerMenu(engine, {{"Music", "music"}, {"Explosion", "boom"}, {"Fire", "shotA"}, {"Fire", "shotB"}});
        engine.loadSceneNow("Menu");
    }
    int played(const std::string& clipName) { return engine.audio().playCount(clipName); }
    // GoogleTest builds a new fixture for each test, so play counts and the log start afresh every
    // time.
    Engine engine{quiet()};
};

TEST_F(AudioManagerTest, SoundOffSilencesEverythingButMusic) {
    auto& am = *AudioManager::instance;
    am.soundKey = false;
    am.Play("Explosion");
    am.Play("Music");
    EXPECT_EQ(played("boom"), 0);
    EXPECT_EQ(played("music"), 1);
}

TEST_F(AudioManagerTest, MusicPlaysEvenWithTheMusicSwitchOff) {
    auto& am = *AudioManager::instance;
    // Only the flag is changed here, and Play is expected to ignore it for the music; soundKey, in
    // the test above, is the one that holds back the other entries.
    am.musicKey = false;
    am.Play("Music");
    EXPECT_EQ(played("music"), 1);
}

TEST_F(AudioManagerTest, FirstEntryOfANameIsTheOnlyOnePlayedAndStopped) {
    auto& am = *AudioManager::instance;
    am.Play("Fire");
    EXPECT_EQ(played("shotA"), 1);
    EXPECT_EQ(played("shotB"), 0);
    // Checking that the source is playing first gives the later check its meaning: a source that
    // had never started would also report that it is not playing.
    ASSERT_TRUE(am.audios[2].source->isPlaying());
    am.Stop("Fire");
    EXPECT_FALSE(am.audios[2].source->isPlaying());
}

TEST_F(AudioManagerTest, StoppingAnUnknownNameWarnsAndPlayingOneDoesNothing) {
    auto& am = *AudioManager::instance;
    am.Play("Nope");
    am.Stop("Nope");
    // Both calls used the unknown name, yet one message is expected, so Play has to stay silent
    // and the warning comes from Stop.
    EXPECT_EQ(engine.log().countContaining("there is no such a audio clip on the list"), 1);
    EXPECT_EQ(engine.log().history().back().level, engine::LogLevel::Warning);
}

TEST_F(AudioManagerTest, PlayingAgainRestartsAndStopAllStopsEveryEntry) {
    auto& am = *AudioManager::instance;
    am.Play("Music");
    am.Play("Explosion");
    am.Play("Music");
    // The second Play counts as a new start even though the first was not stopped in between.
    EXPECT_EQ(played("music"), 2);
    am.Stop();
    for (auto& a : am.audios) EXPECT_FALSE(a.source->isPlaying());
}

TEST_F(AudioManagerTest, OneManagerAfterTheMenuIsLoadedTwiceWithItsSwitches) {
    // The scene builder creates another AudioManager on each load, so the manager has to survive
    // the scene change and the newcomers have to go. The address shows that the instance is the
    // same one, and the switch turned off here, which starts on in a new manager, shows that its
    // state was kept.
    AudioManager* first = AudioManager::instance.get();
    first->soundKey = false;
    engine.frame();
    engine.loadScene("Menu");
    // A frame runs after each loadScene call so that the requested change of scene has taken place
    // before the next step looks at it.
    engine.frame();
    engine.loadScene("Menu");
    engine.frame();
    EXPECT_EQ(AudioManager::instance.get(), first);
    EXPECT_FALSE(AudioManager::instance->soundKey);
    EXPECT_EQ(engine.scene().findAll<AudioManager>().size(), 1u);
}

}  // namespace

namespace {

// The switches outlive the run: a game muted once starts muted, until a reset.
TEST(AudioSwitches, AreKeptAcrossLaunchesUntilTheStoreIsWiped) {
    zbtest::TempFolder folder;
    engine::EngineOptions options = quiet();
    options.settingsFile = folder.file("settings.json");
    // Each launch builds its own Engine and destroys it on return, so whatever the next launch
    // sees can only have come through the settings file. The folder is declared outside and
    // outlives them all.
    auto launch = [&](const std::function<void(Engine&, AudioManager&)>& play) {
        Engine e(options);
        registerMenu(e, {{"Music", "music"}});
        e.loadSceneNow("Menu");
        play(e, *AudioManager::instance);
    };
    launch([](Engine&, AudioManager& am) {
        EXPECT_TRUE(am.soundKey);
        EXPECT_TRUE(am.musicKey);
        am.musicKey = false;
        am.StoreSwitches();
    });
    launch([](Engine&, AudioManager& am) {
        EXPECT_TRUE(am.soundKey);
        EXPECT_FALSE(am.musicKey);
        // Both switches are flipped relative to the previous launch, so the next one can tell a
        // stored value from a default or a leftover for each of them separately.
        am.soundKey = false;
        am.musicKey = true;
        am.StoreSwitches();
    });
    launch([](Engine& e, AudioManager& am) {
        EXPECT_FALSE(am.soundKey);
        EXPECT_TRUE(am.musicKey);
        // StoreSwitches is not called after the wipe, so the last launch finds both switches back
        // at their starting value, on.
        e.settings().deleteAll();
    });
    launch([](Engine&, AudioManager& am) {
        EXPECT_TRUE(am.soundKey);
        EXPECT_TRUE(am.musicKey);
    });
}

}  // namespace

namespace {

// The voice of `clipName` on the test engine's recording device; nullptr when silent.
const engine::RecordingAudioDevice::Voice* voice(Engine& e, const std::string& clipName) {
    // The cast gives null when the engine runs on another kind of device, which callers then see
    // as silence. They assert that the voice exists before reading its volume.
    auto* device = dynamic_cast<engine::RecordingAudioDevice*>(&e.audio());
    if (!device) return nullptr;
    for (auto& [id, v] : device->voices())
        if (v.clip == clipName) return &v;
    return nullptr;
}

// The volumes scale each entry's own level, reach the music while it plays, leave the
// switches alone, and are kept for the next launch; a stored value out of range (an
// edited file) is taken as the nearest one.
TEST(AudioVolumes, ScaleEveryEntryAtOnceAndAreKeptAcrossLaunches) {
    zbtest::TempFolder folder;
    engine::EngineOptions options = quiet();
    options.settingsFile = folder.file("settings.json");
    auto launch = [&](const std::function<void(Engine&, AudioManager&)>& play) {
        Engine e(options);
        registerMenu(e, {{"Music", "music"}, {"Explosion", "boom"}});
        e.loadSceneNow("Menu");
        play(e, *AudioManager::instance);
    };
    launch([](Engine& e, AudioManager& am) {
        EXPECT_EQ(am.soundVolume, 100);
        EXPECT_EQ(am.musicVolume, 100);
        am.Play("Music");
        ASSERT_NE(voice(e, "music"), nullptr);
        EXPECT_FLOAT_EQ(voice(e, "music")->volume, 0.5f);
        // Play is not called again, so the new level has to reach the voice that is already
        // sounding.
        am.SetMusicVolume(40);
        EXPECT_FLOAT_EQ(voice(e, "music")->volume, 0.2f);  // the entry's 0.5 at 40 %
        am.SetSoundVolume(250);                             // clamped
        EXPECT_EQ(am.soundVolume, 100);
        // This is set before the clip starts, so the new voice must begin at 0.5 x 10 % = 0.05,
        // where the music changed while playing.
        am.SetSoundVolume(10);
        am.Play("Explosion");
        ASSERT_NE(voice(e, "boom"), nullptr);
        EXPECT_FLOAT_EQ(voice(e, "boom")->volume, 0.05f);
        EXPECT_FLOAT_EQ(voice(e, "music")->volume, 0.2f);  // the music keeps its own
        EXPECT_TRUE(am.soundKey);
        EXPECT_TRUE(am.musicKey);
    });
    // The first launch made no separate call to store anything, so the setters themselves must
    // have kept 10 and 40.
    launch([](Engine& e, AudioManager& am) {
        EXPECT_EQ(am.soundVolume, 10);
        EXPECT_EQ(am.musicVolume, 40);
        am.Play("Music");
        EXPECT_FLOAT_EQ(voice(e, "music")->volume, 0.2f);
        // Writing straight to the settings bypasses the clamping in the setters, as a hand-edited
        // file would. On the next launch -7 becomes 0, the nearest valid level, while text that is
        // no number falls back to the starting value of 100.
        e.settings().setInt(AudioManager::kMusicVolumeKey, -7);
        e.settings().setString(AudioManager::kSoundVolumeKey, "alto");
    });
    launch([](Engine&, AudioManager& am) {
        EXPECT_EQ(am.musicVolume, 0);
        EXPECT_EQ(am.soundVolume, 100);
    });
}

}  // namespace
