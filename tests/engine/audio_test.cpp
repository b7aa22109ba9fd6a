// SPDX-License-Identifier: MIT
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Plays sounds on a device whose real counterpart has not arrived yet, then delivers that
// counterpart, a failure, or nothing, and compares what is heard. A promise stands for the
// opening: while it is unset, plays, stops and volume changes are held by the deferred device, and
// once it is set they show up as voices on a recording device. Clips carry 1000 samples per
// second, so 0.05 s is 50 samples and advancing by 0.1 s outlasts it.
std::shared_ptr<AudioClip> clip(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = 1000;
    c->samples.assign(static_cast<std::size_t>(seconds * 1000.0f), 1);
    return c;
}

// The device takes its future from the promise and its callback writes to the notes, so both are
// declared before it and are destroyed after it.
struct Opening {
    std::promise<DeferredAudioDevice::Opened> promise;
    std::vector<std::string> notes;
    DeferredAudioDevice device{promise.get_future(), [this](const std::string& n) { notes.push_back(n); }};
    // The raw pointer is taken before ownership moves into the promise. A promise accepts one
    // result, so this can be called once per opening.
    RecordingAudioDevice* arrive(std::string note = {}) {
        auto real = std::make_unique<RecordingAudioDevice>();
        RecordingAudioDevice* seen = real.get();
        promise.set_value({std::move(real), std::move(note)});
        return seen;
    }
};

}  // namespace

TEST(DeferredAudio, SoundsStartedWhileTheDeviceOpensAreHeardWhenItArrives) {
    Opening o;
    auto music = clip("Music", 30.0f), shot = clip("tiro", 0.5f), blip = clip("blip", 0.05f), gone = clip("gone", 1.0f);
    const int m = o.device.play(music, 0.4f, 1.0f, true);
    const int s = o.device.play(shot, 1.0f, 2.0f, false);  // 0.25 s at this pitch
    const int b = o.device.play(blip, 1.0f, 1.0f, false);
    const int g = o.device.play(gone, 1.0f, 1.0f, false);
    ASSERT_GT(m, 0);
    EXPECT_TRUE(o.device.isPlaying(b));
    o.device.stop(g);
    o.device.setVolume(m, 0.3f);
    o.device.advance(0.1f);  // the blip is over, the shot still sounds
    EXPECT_FALSE(o.device.isPlaying(b));
    EXPECT_TRUE(o.device.isPlaying(s));
    EXPECT_FALSE(o.device.open());

    RecordingAudioDevice* real = o.arrive();
    // A step of zero seconds lets the arrival be taken in without ending a sound.
    o.device.advance(0.0f);
    ASSERT_TRUE(o.device.open());
    ASSERT_EQ(real->voices().size(), 2u) << "the music and the shot, not the blip that ended or the stopped one";
    EXPECT_EQ(real->playCount("Music"), 1);
    EXPECT_EQ(real->playCount("tiro"), 1);
    for (const auto& [id, voice] : real->voices()) {
        if (voice.clip == "Music") {
            EXPECT_FLOAT_EQ(voice.volume, 0.3f) << "the volume set while it opened";
        }
    }
    EXPECT_TRUE(o.device.isPlaying(m));
    EXPECT_TRUE(o.device.isPlaying(s));
    EXPECT_FALSE(o.device.isPlaying(g));

    // The ids handed out before still reach their sounds.
    o.device.stop(s);
    EXPECT_FALSE(o.device.isPlaying(s));
    EXPECT_EQ(real->voices().size(), 1u);
    o.device.setVolume(m, 0.9f);
    EXPECT_FLOAT_EQ(real->voices().begin()->second.volume, 0.9f);

    // Later sounds go straight to it; every start is counted once.
    const int later = o.device.play(shot, 1.0f, 1.0f, false);
    EXPECT_NE(later, s);
    EXPECT_TRUE(o.device.isPlaying(later));
    // One start while opening and one after it; handing the first to the real device adds nothing.
    EXPECT_EQ(o.device.playCount("tiro"), 2);
    // A sound stopped before the arrival still counts as started, though the real device never
    // played it.
    EXPECT_EQ(o.device.playCount("gone"), 1);
    // Zero is the answer for no clip, which is why a real id must be above zero.
    EXPECT_EQ(o.device.play(nullptr, 1.0f, 1.0f, false), 0);
    EXPECT_TRUE(o.notes.empty());
}

TEST(DeferredAudio, ASilentOrFailedOpeningIsLoggedOnceAndPlaysOn) {
    {
        Opening o;
        const int m = o.device.play(clip("Music", 10.0f), 1.0f, 1.0f, true);
        o.arrive("no sound device (none here): the game plays silently");
        EXPECT_TRUE(o.device.isPlaying(m));
        o.device.advance(1.0f);
        ASSERT_EQ(o.notes.size(), 1u);
        EXPECT_NE(o.notes[0].find("no sound device"), std::string::npos);
    }
    {
        Opening o;
        o.promise.set_exception(std::make_exception_ptr(std::runtime_error("driver fell over")));
        const int v = o.device.play(clip("tiro", 1.0f), 1.0f, 1.0f, false);
        // A failed opening still counts as finished, and the clip keeps its time without a real
        // device.
        EXPECT_TRUE(o.device.open());
        EXPECT_TRUE(o.device.isPlaying(v));
        ASSERT_EQ(o.notes.size(), 1u);
        EXPECT_NE(o.notes[0].find("driver fell over"), std::string::npos);
    }
}

TEST(DeferredAudio, WaitsForTheOpeningOnlyWhenAsked) {
    std::promise<DeferredAudioDevice::Opened> promise;
    DeferredAudioDevice device(promise.get_future(), {});
    // Checked before the thread exists, so nothing can have set the promise yet.
    EXPECT_FALSE(device.open());
    std::thread opener([&promise] { promise.set_value({std::make_unique<RecordingAudioDevice>(), {}}); });
    device.waitUntilOpen();
    EXPECT_TRUE(device.open());
    opener.join();
}
