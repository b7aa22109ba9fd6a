#include "engine/audio.h"

#include "engine/engine.h"

namespace engine {

int AudioDevice::playCount(const std::string& clipName) const {
    auto it = counts_.find(clipName);
    return it == counts_.end() ? 0 : it->second;
}

int RecordingAudioDevice::play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    count(clip->name);
    int id = next_++;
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
            if (it->second.remaining <= 0.0f) {
                it = voices_.erase(it);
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
    if (voice_) device.stop(voice_);
    voice_ = clip ? device.play(clip, volume, pitch, loop) : 0;
}

void AudioSource::stop() {
    if (voice_) engine().audio().stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && engine().audio().isPlaying(voice_); }

const std::string& AudioSource::clipName() const {
    static const std::string none;
    return clip ? clip->name : none;
}

void AudioSource::onDestroy() { stop(); }

}  // namespace engine
