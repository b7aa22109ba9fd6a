// SPDX-License-Identifier: MIT
#pragma once
// Sound: clips, the device that plays them, and the AudioSource component.
// The device is the platform's (a mixer in the window, a recorder headless); game code
// only sees AudioSource.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;  // mono
    float seconds() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts the clip from its beginning; returns a voice id (> 0), or 0 when nothing plays.
    virtual int play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) const = 0;
    virtual void setVolume(int voice, float volume) = 0;
    // Real seconds passed (the recorder uses it to end voices; a mixer ignores it).
    virtual void advance(float /*seconds*/) {}

    // Times a clip of this name was started since the last reset; kept by every device
    // so tests and scripts can ask what was heard.
    int playCount(const std::string& clipName) const;
    void resetCounts() { counts_.clear(); }

protected:
    void count(const std::string& clipName) { ++counts_[clipName]; }

private:
    std::map<std::string, int> counts_;
};

// Plays nothing and remembers everything: for headless runs and tests.
class RecordingAudioDevice final : public AudioDevice {
public:
    int play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void advance(float seconds) override;

    struct Voice {
        std::string clip;
        float remaining;  // real seconds left; negative for a loop
        float volume;
    };
    const std::map<int, Voice>& voices() const { return voices_; }

private:
    std::map<int, Voice> voices_;
    int next_ = 1;
};

// A device still opening on a worker thread (a sound server can take a tenth of a second
// to answer, or to say there is none), so the first frame need not wait for it. Until it
// is there, voices are kept as a recorder keeps them; when it arrives (noticed on the
// next call, on the game's thread) the voices still sounding start on it, the music
// among them, and from then on every call goes to it. Voice ids stay this device's own.
class DeferredAudioDevice final : public AudioDevice {
public:
    struct Opened {
        std::unique_ptr<AudioDevice> device;  // never null once opened
        std::string note;                     // a line for the log (why it is silent), or empty
    };
    // `onNote` hears the note on the game's thread, when the device is taken over;
    // `joinOpener` (if any) runs in the destructor once the opening is over, to let the
    // thread that did it go.
    DeferredAudioDevice(std::future<Opened> opening, std::function<void(const std::string&)> onNote,
                        std::function<void()> joinOpener = {});
    // Waits for the opening to end, so no worker outlives the device.
    ~DeferredAudioDevice() override;

    int play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void advance(float seconds) override;

    // Whether the real device has been taken over; waitUntilOpen() blocks until it is.
    bool open() const { return device_ != nullptr; }
    void waitUntilOpen();
    AudioDevice* device() const { return device_.get(); }

private:
    struct Waiting {
        std::shared_ptr<const AudioClip> clip;
        float volume, pitch;
        bool loop;
        float remaining;  // real seconds left; negative for a loop
    };
    void poll() const;
    void takeOver(Opened opened) const;
    void forget() const;

    // Mutable: a const question (isPlaying) is also where the arrival is noticed.
    mutable std::future<Opened> opening_;
    mutable std::function<void(const std::string&)> onNote_;
    std::function<void()> joinOpener_;
    mutable std::unique_ptr<AudioDevice> device_;
    mutable std::map<int, Waiting> waiting_;  // before the device: this device's voices
    mutable std::map<int, int> voices_;       // after: this device's id -> the device's
    mutable int playsSinceForget_ = 0;
    int next_ = 1;
};

class AudioSource final : public Component {
    ZB_COMPONENT(AudioSource)
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;

    // From the start; playing a source that is already playing restarts it.
    void play();
    // Sets `volume`, and the voice's own if it is sounding (music turned down while it
    // plays).
    void setVolume(float v);
    void stop();
    bool isPlaying() const;
    const std::string& clipName() const;

private:
    void onDestroy() override;
    int voice_ = 0;
};

}  // namespace engine
