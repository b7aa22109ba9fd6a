// SPDX-License-Identifier: MIT
// Sound through SDL_mixer: 44100 Hz stereo 16-bit, 32 channels. Clips are mono PCM
// made at start-up; each is turned once into a mixer chunk (once per pitch, by
// resampling, since the mixer has no pitch of its own) and reused.
//
// Voice ids are ours, not channel numbers: a channel is reused by later sounds, and a
// component that still holds the id of a sound that ended must not stop or query the
// sound that took its channel.

#include <algorithm>
#include <climits>
#include <future>
#include <exception>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/platform/platforms.h"
#include "engine/startup.h"

namespace engine::platform {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 32;
// The longest sound a chunk is made for, seconds: bounds the memory of a slowed clip.
constexpr double kMaxSeconds = 120.0;

class MixerAudioDevice final : public AudioDevice {
public:
    // nullptr with `why` filled when no device can open.
    static std::unique_ptr<MixerAudioDevice> open(std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return nullptr;
        }
        // No changes allowed: SDL converts to the device, so our chunks are always this format.
        if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        int channels = Mix_AllocateChannels(kChannels);
        return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(channels));
    }

    ~MixerAudioDevice() override {
        Mix_HaltChannel(-1);
        for (auto& [key, c] : chunks_) Mix_FreeChunk(c->chunk);
        chunks_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The last one out shuts SDL down whole, releasing what subsystems keep
        // process-wide (the desktop bus connection among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    int play(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch, bool loop) override {
        if (!clip) return 0;
        count(clip->name);
        dropUnusedChunks();
        Mix_Chunk* chunk = chunkFor(clip, pitch);
        if (!chunk) return 0;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;  // every channel busy
        Mix_Volume(channel, mixerVolume(volume));
        int voice = nextVoice_;
        nextVoice_ = nextVoice_ == INT_MAX ? 1 : nextVoice_ + 1;
        channelVoice_[static_cast<std::size_t>(channel)] = voice;
        return voice;
    }

    void stop(int voice) override {
        int ch = channelOf(voice);
        if (ch >= 0) {
            Mix_HaltChannel(ch);
            channelVoice_[static_cast<std::size_t>(ch)] = 0;
        }
    }

    bool isPlaying(int voice) const override {
        int ch = channelOf(voice);
        return ch >= 0 && Mix_Playing(ch) != 0;
    }

    void setVolume(int voice, float volume) override {
        int ch = channelOf(voice);
        if (ch >= 0) Mix_Volume(ch, mixerVolume(volume));
    }

private:
    explicit MixerAudioDevice(int channels) : channelVoice_(static_cast<std::size_t>(std::max(channels, 0)), 0) {}

    struct Chunk {
        std::weak_ptr<const AudioClip> clip;
        std::vector<Sint16> pcm;  // interleaved stereo; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    using Key = std::pair<const AudioClip*, long>;

    static int mixerVolume(float v) {
        if (!(v > 0.0f)) return 0;
        return v >= 1.0f ? MIX_MAX_VOLUME : static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
    }

    int channelOf(int voice) const {
        if (voice <= 0) return -1;
        for (std::size_t ch = 0; ch < channelVoice_.size(); ++ch)
            if (channelVoice_[ch] == voice) return static_cast<int>(ch);
        return -1;
    }

    Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip, float pitch) {
        if (clip->samples.empty() || clip->sampleRate <= 0) return nullptr;
        if (!(pitch > 0.0f)) pitch = 1.0f;
        pitch = std::clamp(pitch, 0.25f, 4.0f);
        Key key{clip.get(), std::lround(static_cast<double>(pitch) * 100.0)};
        auto it = chunks_.find(key);
        if (it != chunks_.end()) {
            if (it->second->clip.lock() == clip) return it->second->chunk;
            Mix_FreeChunk(it->second->chunk);  // a new clip at a dead one's address
            chunks_.erase(it);
        }
        auto c = std::make_unique<Chunk>();
        c->clip = clip;
        resample(*clip, static_cast<double>(key.second) / 100.0, c->pcm);
        if (c->pcm.empty()) return nullptr;
        c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data()),
                                     static_cast<Uint32>(c->pcm.size() * sizeof(Sint16)));
        if (!c->chunk) return nullptr;
        Mix_Chunk* out = c->chunk;
        chunks_[key] = std::move(c);
        return out;
    }

    // Mono at the clip's rate to stereo at the device's, faster by `pitch`, with linear
    // interpolation: good enough for synthesised effects and cheap to make.
    static void resample(const AudioClip& clip, double pitch, std::vector<Sint16>& out) {
        const std::vector<std::int16_t>& in = clip.samples;
        double step = static_cast<double>(clip.sampleRate) * pitch / kRate;
        if (!(step > 0.0)) return;
        double frames = std::floor(static_cast<double>(in.size() - 1) / step) + 1.0;
        frames = std::min(frames, kMaxSeconds * kRate);
        auto n = static_cast<std::size_t>(frames);
        out.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            double at = static_cast<double>(i) * step;
            auto i0 = static_cast<std::size_t>(at);
            double frac = at - static_cast<double>(i0);
            double a = in[std::min(i0, in.size() - 1)];
            double b = in[std::min(i0 + 1, in.size() - 1)];
            auto s = static_cast<Sint16>(std::lround(std::clamp(a + (b - a) * frac, -32768.0, 32767.0)));
            out[i * 2] = s;
            out[i * 2 + 1] = s;
        }
    }

    // Chunks of clips nobody holds any more, unless a channel is still sounding them.
    void dropUnusedChunks() {
        for (auto it = chunks_.begin(); it != chunks_.end();) {
            if (it->second->clip.expired() && !sounding(it->second->chunk)) {
                Mix_FreeChunk(it->second->chunk);
                it = chunks_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool sounding(Mix_Chunk* chunk) const {
        for (std::size_t ch = 0; ch < channelVoice_.size(); ++ch)
            if (Mix_Playing(static_cast<int>(ch)) && Mix_GetChunk(static_cast<int>(ch)) == chunk) return true;
        return false;
    }

    std::map<Key, std::unique_ptr<Chunk>> chunks_;
    std::vector<int> channelVoice_;  // the voice id last started on each channel
    int nextVoice_ = 1;
};

}  // namespace

namespace {

// Safe on a worker: touches only the sound subsystem and logs nothing.
DeferredAudioDevice::Opened openMixer() {
    std::string why;
    auto mixer = MixerAudioDevice::open(why);
    startup::mark("sound device open");
    if (mixer) return {std::move(mixer), {}};
    return {std::make_unique<RecordingAudioDevice>(), "no sound device (" + why + "): the game plays silently"};
}

}  // namespace

std::unique_ptr<AudioDevice> makeAudioDevice(Log& log) {
    keepOffAbsentSessionBus();
    DeferredAudioDevice::Opened opened = openMixer();
    if (!opened.note.empty()) log.info(opened.note);
    return std::move(opened.device);
}

std::unique_ptr<AudioDevice> makeAudioDeviceAside(Log& log) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return makeAudioDevice(log);
#else
    keepOffAbsentSessionBus();  // here: the worker must not write the environment
    // An SDL thread, not a plain one: SDL keeps per-thread state (its error text) that it
    // frees only for threads it started itself.
    struct Job {
        std::promise<DeferredAudioDevice::Opened> promise;
    };
    auto job = std::make_unique<Job>();
    std::future<DeferredAudioDevice::Opened> opening = job->promise.get_future();
    SDL_Thread* thread = SDL_CreateThread(
        [](void* data) -> int {
            auto* j = static_cast<Job*>(data);
            try {
                j->promise.set_value(openMixer());
            } catch (...) {
                j->promise.set_exception(std::current_exception());
            }
            return 0;
        },
        "zb-audio-open", job.get());
    if (!thread) return makeAudioDevice(log);  // no thread to be had: open it here
    return std::make_unique<DeferredAudioDevice>(
        std::move(opening), [&log](const std::string& note) { log.info(note); },
        [thread, j = std::shared_ptr<Job>(std::move(job))] { SDL_WaitThread(thread, nullptr); });
#endif
}

}  // namespace engine::platform
