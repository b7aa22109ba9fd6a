// SPDX-License-Identifier: MIT
#include "engine/audio.h"

#include "engine/engine.h"

#include <chrono>
#include <climits>
#include <exception>

namespace engine {

// Plays sound through three layers: a recorder that only tracks voices and their time left, a
// deferred device that queues voices until the real device is ready, and a source component that
// owns one voice at a time. Voice ids are positive and 0 means that nothing plays, which all three
// rely on. The deferred device looks for the finished opening during ordinary calls, so the
// handover runs on the caller's thread, and it maps its own ids to the real device's so that ids
// given out earlier stay valid.
int AudioDevice::playCount(const std::string& clipName) const {
    auto it = counts_.find(clipName);
    return it == counts_.end() ? 0 : it->second;
}

int RecordingAudioDevice::play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    count(clip->name);
    int id = next_++;
    // The floor keeps a zero pitch from dividing by zero and a negative one from giving a negative
    // time, which would mark a loop. A 2 s clip at pitch 2 lasts 1 s.
    float p = pitch > 0.01f ? pitch : 0.01f;
    voices_[id] = {clip->name, loop ? -1.0f : clip->seconds() / p, volume};
    return id;
}

void RecordingAudioDevice::stop(int voice) { voices_.erase(voice); }

bool RecordingAudioDevice::isPlaying(int voice) const { return voices_.count(voice) != 0; }

void RecordingAudioDevice::setVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.volume = volume;
}

void RecordingAudioDevice::advance(float seconds) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.remaining >= 0.0f) {
            it->second.remaining -= seconds;
            // A voice that reaches zero is erased in the same step; left in the table with a
            // negative time it would pass for a loop and never end.
            if (it->second.remaining <= 0.0f) {
                it = voices_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

DeferredAudioDevice::DeferredAudioDevice(std::future<Opened> opening, std::function<void(const std::string&)> onNote,
                                         std::function<void()> joinOpener)
    : opening_(std::move(opening)), onNote_(std::move(onNote)), joinOpener_(std::move(joinOpener)) {
    // If the opening has already finished, the device is taken over here, and onNote may be called
    // before the constructor returns.
    poll();
}

DeferredAudioDevice::~DeferredAudioDevice() {
    if (opening_.valid()) opening_.wait();
    if (joinOpener_) joinOpener_();
    // The device it opened goes here, on this thread, after its opener is gone.
    opening_ = {};
    device_.reset();
}

void DeferredAudioDevice::waitUntilOpen() {
    if (opening_.valid()) opening_.wait();
    poll();
}

void DeferredAudioDevice::poll() const {
    // get() below leaves the future invalid, so the result is taken just once.
    if (device_ || !opening_.valid()) return;
    if (opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Opened opened;
    try {
        // Rethrows what the opener threw; the empty device that results makes takeOver() fall back
        // to a recorder.
        opened = opening_.get();
    } catch (const std::exception& e) {
        opened.note = std::string("no sound device (") + e.what() + "): the game plays silently";
    }
    takeOver(std::move(opened));
}

void DeferredAudioDevice::takeOver(Opened opened) const {
    device_ = opened.device ? std::move(opened.device) : std::make_unique<RecordingAudioDevice>();
    if (!opened.note.empty() && onNote_) onNote_(opened.note);
    // Voices started while it opened, in the order they were started: a loop (the
    // music) from its beginning, a short sound only if it would still be heard.
    for (auto& [id, w] : waiting_) {
        // Goes straight to the device because play() already counted this voice when it was
        // queued; going through it again would count the sound twice.
        int real = device_->play(w.clip, w.volume, w.pitch, w.loop);
        if (real > 0) voices_[id] = real;
    }
    waiting_.clear();
}

// Ids of voices the device no longer plays, so the table stays as small as what sounds.
void DeferredAudioDevice::forget() const {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (device_->isPlaying(it->second)) ++it;
        else it = voices_.erase(it);
    }
}

int DeferredAudioDevice::play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    count(clip->name);
    poll();
    const int id = next_;
    // Wraps to 1 and not to 0, which would mean that nothing plays, and avoids signed overflow.
    next_ = next_ == INT_MAX ? 1 : next_ + 1;
    if (device_) {
        int real = device_->play(clip, volume, pitch, loop);
        if (real <= 0) return 0;
        // Sweeping on every 64th successful play spares the others the walk through the table. It
        // runs before the new voice is entered.
        if (++playsSinceForget_ >= 64) {
            playsSinceForget_ = 0;
            forget();
        }
        voices_[id] = real;
        return id;
    }
    const float p = pitch > 0.01f ? pitch : 0.01f;
    waiting_[id] = {clip, volume, pitch, loop, loop ? -1.0f : clip->seconds() / p};
    return id;
}

void DeferredAudioDevice::stop(int voice) {
    poll();
    // A voice stopped while still queued is dropped here, so it never starts on the real device.
    waiting_.erase(voice);
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    device_->stop(it->second);
    voices_.erase(it);
}

bool DeferredAudioDevice::isPlaying(int voice) const {
    poll();
    if (waiting_.count(voice)) return true;
    auto it = voices_.find(voice);
    // Entries in voices_ are made only once a device is in place, so a match means device_ is not
    // null.
    return it != voices_.end() && device_->isPlaying(it->second);
}

void DeferredAudioDevice::setVolume(int voice, float volume) {
    poll();
    // Changes the queued volume, which takeOver() passes on when the voice starts.
    if (auto w = waiting_.find(voice); w != waiting_.end()) w->second.volume = volume;
    if (auto it = voices_.find(voice); it != voices_.end()) device_->setVolume(it->second, volume);
}

void DeferredAudioDevice::advance(float seconds) {
    poll();
    if (device_) {
        device_->advance(seconds);
        return;
    }
    // Queued sounds age as if they were heard: if the opening takes 0.5 s, a 0.3 s sound is
    // dropped, while one of 0.8 s is still queued and starts from its beginning. Loops carry a
    // negative time and stay.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.remaining >= 0.0f) {
            it->second.remaining -= seconds;
            if (it->second.remaining <= 0.0f) {
                it = waiting_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

ZB_DESCRIBE(AudioSource, Component) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .property("isPlaying", &AudioSource::isPlaying)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

void AudioSource::play() {
    AudioDevice& device = engine().audio();
    // Only one id is kept, so without this stop an old loop would sound on with nothing left to
    // end it.
    if (voice_) device.stop(voice_);
    voice_ = clip ? device.play(clip, volume, pitch, loop) : 0;
}

void AudioSource::setVolume(float v) {
    volume = v;
    if (voice_ && engine().audio().isPlaying(voice_)) engine().audio().setVolume(voice_, v);
}

void AudioSource::stop() {
    if (voice_) engine().audio().stop(voice_);
    voice_ = 0;
}

// The id stays set after a sound ends by itself, so the device has to be asked as well.
bool AudioSource::isPlaying() const { return voice_ && engine().audio().isPlaying(voice_); }

const std::string& AudioSource::clipName() const {
    static const std::string none;
    return clip ? clip->name : none;
}

// Without this a looping voice would outlive the component that holds its id.
void AudioSource::onDestroy() { stop(); }

}  // namespace engine
