// SPDX-License-Identifier: MIT
#include "content/sounds.h"

#include "content/art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <utility>

namespace content {

float PcmClip::seconds() const {
    if (sampleRate <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(samples.size()) / sampleRate);
}

namespace {

constexpr int kRate = 44100;
constexpr float kRateF = static_cast<float>(kRate);
constexpr float kPi = 3.14159265358979f;

std::size_t toSamples(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// Per-sample factor of an exponential decay with time constant `tau` seconds.
float decayFactor(float tau) {
    return std::exp(-1.0f / (tau * kRateF));
}

float midiToHz(float midi) {
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

// xorshift64*: every sound owns one with its own seed, so a clip does not change when
// another clip is edited or the order of synthesis moves.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state_;
};

// A table lookup instead of std::sin, which is several times slower and would be called
// for every partial of every sample.
constexpr int kTableBits = 11;
constexpr int kTableSize = 1 << kTableBits;

const std::array<float, kTableSize + 1>& sineTable() {
    static const std::array<float, kTableSize + 1> table = [] {
        std::array<float, kTableSize + 1> t{};
        for (int i = 0; i <= kTableSize; ++i) {
            const double x = 2.0 * 3.141592653589793 * i / kTableSize;
            t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(x));
        }
        return t;
    }();
    return table;
}

// Reads one cycle of kTableSize + 1 values (the last repeats the first) at `phase` cycles,
// non-negative.
inline float sineAt(const float* table, float phase) {
    const float cycle = phase - static_cast<float>(static_cast<int>(phase));
    const float x = cycle * static_cast<float>(kTableSize);
    const int i = static_cast<int>(x) & (kTableSize - 1);
    const float frac = x - static_cast<float>(i);
    const float a = table[i];
    const float b = table[i + 1];
    return a + frac * (b - a);
}

// Reads a cycle table at a 32-bit fixed-point phase: the top bits pick the entry, the
// rest interpolate, and the phase wraps by itself.
inline float cycleAt(const float* table, std::uint32_t phase) {
    constexpr int kFracBits = 32 - kTableBits;
    const std::uint32_t i = phase >> kFracBits;
    const float frac = static_cast<float>(static_cast<int>(phase & ((1u << kFracBits) - 1u))) *
                       (1.0f / static_cast<float>(1u << kFracBits));
    return table[i] + frac * (table[i + 1] - table[i]);
}

class OnePole {
public:
    void setCutoff(float hz) {
        const float fc = std::clamp(hz, 10.0f, 0.45f * kRateF);
        a_ = 1.0f - std::exp(-2.0f * kPi * fc / kRateF);
    }
    float lowpass(float x) { return y_ += a_ * (x - y_); }
    float highpass(float x) { return x - lowpass(x); }

private:
    float a_ = 1.0f;
    float y_ = 0.0f;
};

// Trapezoidal state-variable filter: stays stable while its cutoff sweeps, which the
// blasts and the fire whoosh do all the time.
class Svf {
public:
    void set(float hz, float q) {
        const float fc = std::clamp(hz, 10.0f, 0.45f * kRateF);
        const float g = std::tan(kPi * fc / kRateF);
        k_ = 1.0f / q;
        a1_ = 1.0f / (1.0f + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    // Returns the band-pass output; low() is valid after it.
    float process(float x) {
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        low_ = v2;
        return v1;
    }
    float low() const { return low_; }

private:
    float k_ = 1.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f, low_ = 0.0f;
};

// A float mix bus. A looping track wraps writes past its end to its start, so the tails of
// the last bar ring on into the first one and the loop point is just another sample.
class Track {
public:
    Track(double seconds, bool circular) : data_(toSamples(seconds)), circular_(circular) {}

    // Adds `count` values produced by `next()` from `start` on.
    // `next` is taken by value and voices hand over their state by copy: kept inside this
    // loop, the compiler holds it in registers instead of re-reading it around every store.
    template <class Fn>
    void mix(std::size_t start, std::size_t count, Fn next) {
        const std::size_t n = data_.size();
        if (n == 0) return;
        std::size_t pos = circular_ ? start % n : start;
        for (std::size_t i = 0; i < count; ++i) {
            if (pos >= n) {
                if (!circular_) return;
                pos = 0;
            }
            data_[pos++] += next();
        }
    }
    void mixAt(double seconds, double length, auto next) { mix(toSamples(seconds), toSamples(length), next); }
    // Adds `sound` scaled by `gain` from `start` on, wrapping or cutting like mix().
    void add(std::size_t start, const std::vector<float>& sound, float gain) {
        const std::size_t n = data_.size();
        if (n == 0) return;
        std::size_t pos = circular_ ? start % n : start;
        std::size_t done = 0;
        while (done < sound.size()) {
            if (pos >= n) {
                if (!circular_) return;
                pos = 0;
            }
            const std::size_t run = std::min(sound.size() - done, n - pos);
            for (std::size_t j = 0; j < run; ++j) data_[pos + j] += gain * sound[done + j];
            pos += run;
            done += run;
        }
    }
    void addScaled(const std::vector<float>& other, float gain) { add(0, other, gain); }

    std::vector<float>& data() { return data_; }
    const std::vector<float>& data() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    std::vector<float> data_;
    bool circular_;
};

// --- tuned voices ---------------------------------------------------------------------

constexpr std::size_t kMaxPartials = 10;

struct Instrument {
    std::array<float, kMaxPartials> ratio{};  // partial frequency over note frequency
    std::array<float, kMaxPartials> amp{};    // a zero amplitude ends the list
    float attack = 0.005f;                    // seconds, linear rise
    float decay = 0.2f;                       // seconds, time constant towards `sustain`
    float sustain = 0.7f;
    float release = 0.08f;     // seconds, time constant once the key is up
    float cutoff = 5000.0f;    // Hz, tone of two one-pole low-passes
    float cutoffBoost = 0.0f;  // Hz added at the attack, fading with `decay`
    float vibrato = 0.0f;      // depth as a fraction of the frequency
    float vibratoRate = 5.5f;
    float vibratoDelay = 0.2f;  // seconds before the vibrato fades in
    float breath = 0.0f;        // noise under the envelope (flutes)
};

Instrument partials(std::initializer_list<std::pair<float, float>> list) {
    Instrument ins;
    std::size_t k = 0;
    for (const auto& [ratio, amp] : list) {
        if (k == kMaxPartials) break;
        ins.ratio[k] = ratio;
        ins.amp[k] = amp;
        ++k;
    }
    return ins;
}

Instrument harmonics(std::initializer_list<float> amps) {
    Instrument ins;
    std::size_t k = 0;
    for (const float amp : amps) {
        if (k == kMaxPartials) break;
        ins.ratio[k] = static_cast<float>(k + 1);
        ins.amp[k] = amp;
        ++k;
    }
    return ins;
}

// Gain of the instruments' tone filter (two one-pole low-passes at `cutoff`) at `hz`.
float toneFilterGain(float cutoff, float hz) {
    const float fc = std::clamp(cutoff, 10.0f, 0.45f * kRateF);
    const float a = 1.0f - std::exp(-2.0f * kPi * fc / kRateF);
    const float b = 1.0f - a;
    const float w = 2.0f * kPi * hz / kRateF;
    return a * a / (1.0f - 2.0f * b * std::cos(w) + b * b);
}

// Renders one note at full velocity; its tail runs past the gate for a few release times.
// The tone filter is applied to the partials' amplitudes rather than to the signal, and
// the attack's extra brightness is a cross-fade between a bright and a dull spectrum: no
// per-sample filter chain, which is what keeps the music inside the start-up budget.
std::vector<float> renderNote(double gate, float midi, const Instrument& ins, Rng& rng) {
    const float* const sine = sineTable().data();
    const float freq = midiToHz(midi);
    std::array<float, kMaxPartials> inc{}, dull{}, bright{}, phase{};
    std::array<std::size_t, kMaxPartials> multiple{};
    std::size_t count = 0;
    float ampSum = 0.0f;
    bool harmonic = true;
    for (std::size_t k = 0; k < kMaxPartials && ins.amp[k] > 0.0f; ++k) {
        const float f = freq * ins.ratio[k];
        if (f >= 0.45f * kRateF) continue;
        inc[count] = f / kRateF;
        dull[count] = ins.amp[k] * toneFilterGain(ins.cutoff, f);
        bright[count] = ins.amp[k] * toneFilterGain(ins.cutoff + ins.cutoffBoost, f);
        const long whole = std::lround(ins.ratio[k]);
        harmonic = harmonic && whole >= 1 && std::abs(ins.ratio[k] - static_cast<float>(whole)) < 1e-6f;
        multiple[count] = whole >= 1 ? static_cast<std::size_t>(whole) : 1;
        ampSum += ins.amp[k];
        ++count;
    }
    if (count == 0) return {};
    for (std::size_t k = 0; k < count; ++k) {
        dull[k] /= ampSum;
        bright[k] /= ampSum;
    }
    const bool brightens = ins.cutoffBoost > 0.0f;

    // Harmonic partials are summed into one cycle per spectrum up front, so such a note
    // costs one or two lookups per sample however many partials it has.
    std::vector<float> cycles;
    if (harmonic) {
        const std::size_t stride = kTableSize + 1;
        cycles.assign(brightens ? 2 * stride : stride, 0.0f);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t index = 0;
            for (std::size_t j = 0; j < kTableSize; ++j) {
                const float v = sine[index];
                cycles[j] += dull[k] * v;
                if (brightens) cycles[stride + j] += (bright[k] - dull[k]) * v;
                index = (index + multiple[k]) & (kTableSize - 1);
            }
        }
        cycles[kTableSize] = cycles[0];
        if (brightens) cycles[stride + kTableSize] = cycles[stride];
    }
    const float* const dullWave = cycles.data();
    const float* const extraWave = brightens && harmonic ? cycles.data() + kTableSize + 1 : nullptr;
    const float baseInc = freq / kRateF;

    const std::size_t gateSamples = std::max<std::size_t>(toSamples(gate), 1);
    const std::size_t total = gateSamples + toSamples(ins.release * 5.0f);
    const float attackStep = 1.0f / std::max(ins.attack * kRateF, 1.0f);
    const float decayK = decayFactor(ins.decay);
    const float releaseK = decayFactor(ins.release);
    const float vibInc = ins.vibratoRate / kRateF;
    const float vibRampStep = 1.0f / (0.25f * kRateF);
    const std::size_t vibStart = toSamples(ins.vibratoDelay);
    const bool vibrates = ins.vibrato > 0.0f;
    const float vibrato = ins.vibrato, sustain = ins.sustain, breath = ins.breath;

    // Envelope first, then the oscillator multiplies into it: two tight loops instead of
    // one that juggles everything.
    std::vector<float> out(total);
    float level = 0.0f;
    std::size_t i = 0;
    for (; i < gateSamples && level < 1.0f; ++i) out[i] = level = std::min(1.0f, level + attackStep);
    for (; i < gateSamples; ++i) out[i] = level = sustain + (level - sustain) * decayK;
    for (; i < total; ++i) out[i] = level *= releaseK;
    const std::vector<float> envelope = breath > 0.0f ? out : std::vector<float>{};

    // Vibrato moves slowly, so the pitch is updated once per block of samples.
    constexpr std::size_t kBlock = 16;
    float shine = brightens ? 1.0f : 0.0f, vibPhase = 0.0f, vibRamp = 0.0f;
    const float vibBlockInc = vibInc * kBlock;
    const float vibRampBlock = vibRampStep * kBlock;
    std::uint32_t basePhase = 0;
    for (std::size_t start = 0; start < total; start += kBlock) {
        const std::size_t end = std::min(total, start + kBlock);
        float mod = 1.0f;
        if (vibrates && start >= vibStart) {
            vibRamp = std::min(1.0f, vibRamp + vibRampBlock);
            vibPhase += vibBlockInc;
            if (vibPhase >= 1.0f) vibPhase -= 1.0f;
            mod += vibrato * vibRamp * sineAt(sine, vibPhase);
        }
        if (harmonic) {
            const auto step = static_cast<std::uint32_t>(static_cast<std::int64_t>(baseInc * mod * 4294967296.0f));
            for (std::size_t j = start; j < end; ++j) {
                basePhase += step;  // wraps around the cycle by unsigned overflow
                float v = cycleAt(dullWave, basePhase);
                if (extraWave != nullptr) {
                    shine *= decayK;
                    v += shine * cycleAt(extraWave, basePhase);
                }
                out[j] *= v;
            }
        } else {
            for (std::size_t j = start; j < end; ++j) {
                shine *= decayK;
                float v = 0.0f;
                for (std::size_t k = 0; k < count; ++k) {
                    phase[k] += inc[k] * mod;
                    if (phase[k] >= 1.0f) phase[k] -= 1.0f;
                    v += (dull[k] + shine * (bright[k] - dull[k])) * sineAt(sine, phase[k]);
                }
                out[j] *= v;
            }
        }
    }
    if (breath > 0.0f) {
        OnePole breathTone;
        breathTone.setCutoff(ins.cutoff);
        for (std::size_t j = 0; j < total; ++j) {
            out[j] += breath * envelope[j] * breathTone.lowpass(rng.bipolar());
        }
    }
    return out;
}

void playNote(Track& track, double at, double gate, float midi, float velocity, const Instrument& ins, Rng& rng) {
    track.add(toSamples(at), renderNote(gate, midi, ins, rng), velocity);
}

// A march repeats its notes all the time; each distinct one (instrument, pitch, length) is
// rendered once and mixed in as often as it is played.
class NoteCache {
public:
    explicit NoteCache(Rng& rng) : rng_(rng) {}
    // Plays into `track`, and `roomShare` of it into `room` when there is one.
    void play(Track& track, double at, double gate, float midi, float velocity, const Instrument& ins,
              Track* room = nullptr, float roomShare = 0.0f) {
        const std::size_t gateSamples = toSamples(gate);
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.ins == &ins && e.midi == midi && e.gateSamples == gateSamples;
        });
        if (found == entries_.end()) {
            entries_.push_back({&ins, midi, gateSamples, renderNote(gate, midi, ins, rng_)});
            found = entries_.end() - 1;
        }
        track.add(toSamples(at), found->samples, velocity);
        if (room != nullptr) room->add(toSamples(at), found->samples, velocity * roomShare);
    }

private:
    struct Entry {
        const Instrument* ins;
        float midi;
        std::size_t gateSamples;
        std::vector<float> samples;
    };
    std::vector<Entry> entries_;
    Rng& rng_;
};

// A plucked string (delay line with an averaging loop filter). The fractional read keeps
// it in tune with the other voices of the jingle.
void pluck(Track& track, double at, double length, float midi, float velocity, Rng& rng) {
    const float period = kRateF / midiToHz(midi);
    const float delay = period - 0.5f;  // the two-tap average adds half a sample
    const std::size_t size = static_cast<std::size_t>(period) + 4;
    std::vector<float> line(size);
    OnePole soften;
    soften.setCutoff(4000.0f);
    for (float& v : line) v = soften.lowpass(rng.bipolar());
    // The loop keeps whatever offset the burst had for the whole note: take it out first.
    float offset = 0.0f;
    for (const float v : line) offset += v;
    offset /= static_cast<float>(size);
    for (float& v : line) v -= offset;
    OnePole tone;
    tone.setCutoff(5000.0f);
    std::size_t write = 0;
    float previous = 0.0f;
    std::size_t i = 0;
    const std::size_t attack = 40;
    track.mix(toSamples(at), toSamples(length), [&] {
        float readPos = static_cast<float>(write) - delay;
        if (readPos < 0.0f) readPos += static_cast<float>(size);
        const std::size_t r0 = static_cast<std::size_t>(readPos) % size;
        const std::size_t r1 = (r0 + 1) % size;
        const float frac = readPos - std::floor(readPos);
        const float y = line[r0] + frac * (line[r1] - line[r0]);
        line[write] = 0.996f * 0.5f * (y + previous);
        previous = y;
        write = (write + 1) % size;
        const float ramp = i < attack ? static_cast<float>(i) / attack : 1.0f;
        ++i;
        return tone.lowpass(y) * velocity * ramp;
    });
}

// --- percussion -----------------------------------------------------------------------

void kick(Track& track, double at, float velocity) {
    const float* const sine = sineTable().data();
    float phase = 0.0f, sweep = 80.0f, env = 1.0f;
    const float sweepK = decayFactor(0.035f), envK = decayFactor(0.13f);
    std::size_t i = 0;
    track.mixAt(at, 0.45, [=]() mutable {
        phase += (45.0f + sweep) / kRateF;
        if (phase >= 1.0f) phase -= 1.0f;
        sweep *= sweepK;
        env *= envK;
        const float ramp = i < 44 ? static_cast<float>(i) / 44.0f : 1.0f;
        ++i;
        return velocity * env * ramp * sineAt(sine, phase);
    });
}

void snare(Track& track, double at, float velocity, Rng& rng) {
    const float* const sine = sineTable().data();
    OnePole hp, lp;
    hp.setCutoff(1800.0f);
    lp.setCutoff(8000.0f);
    float phase = 0.0f, toneEnv = 0.6f, noiseEnv = 1.0f;
    const float toneK = decayFactor(0.045f), noiseK = decayFactor(0.07f);
    std::size_t i = 0;
    track.mixAt(at, 0.32, [=, &rng]() mutable {
        phase += 190.0f / kRateF;
        if (phase >= 1.0f) phase -= 1.0f;
        toneEnv *= toneK;
        noiseEnv *= noiseK;
        const float ramp = i < 30 ? static_cast<float>(i) / 30.0f : 1.0f;
        ++i;
        return velocity * ramp *
               (toneEnv * sineAt(sine, phase) + noiseEnv * 0.9f * lp.lowpass(hp.highpass(rng.bipolar())));
    });
}

void hat(Track& track, double at, float velocity, Rng& rng) {
    OnePole hp1, hp2;
    hp1.setCutoff(7000.0f);
    hp2.setCutoff(7000.0f);
    float env = 1.0f;
    const float envK = decayFactor(0.018f);
    std::size_t i = 0;
    track.mixAt(at, 0.1, [=, &rng]() mutable {
        env *= envK;
        const float ramp = i < 20 ? static_cast<float>(i) / 20.0f : 1.0f;
        ++i;
        return velocity * ramp * env * hp2.highpass(hp1.highpass(rng.bipolar()));
    });
}

void cymbal(Track& track, double at, double length, float velocity, Rng& rng) {
    OnePole hp;
    hp.setCutoff(3500.0f);
    Svf ring;
    ring.set(6500.0f, 2.0f);
    float env = 1.0f;
    const float envK = decayFactor(static_cast<float>(length) * 0.3f);
    std::size_t i = 0;
    track.mixAt(at, length, [=, &rng]() mutable {
        env *= envK;
        const float ramp = i < 60 ? static_cast<float>(i) / 60.0f : 1.0f;
        ++i;
        const float n = hp.highpass(rng.bipolar());
        return velocity * ramp * env * (0.6f * n + 0.8f * ring.process(n));
    });
}

void timpani(Track& track, double at, float midi, float velocity, Rng& rng) {
    const float* const sine = sineTable().data();
    const float freq = midiToHz(midi);
    float p1 = 0.0f, p2 = 0.0f, bend = 0.06f, env = 1.0f, thud = 1.0f;
    const float bendK = decayFactor(0.08f), envK = decayFactor(0.35f), thudK = decayFactor(0.01f);
    OnePole lp;
    lp.setCutoff(500.0f);
    std::size_t i = 0;
    track.mixAt(at, 1.2, [=, &rng]() mutable {
        const float f = freq * (1.0f + bend);
        bend *= bendK;
        p1 += f / kRateF;
        if (p1 >= 1.0f) p1 -= 1.0f;
        p2 += 1.5f * f / kRateF;
        if (p2 >= 1.0f) p2 -= 1.0f;
        env *= envK;
        thud *= thudK;
        const float ramp = i < 60 ? static_cast<float>(i) / 60.0f : 1.0f;
        ++i;
        return velocity * ramp *
               (env * (sineAt(sine, p1) + 0.35f * sineAt(sine, p2)) + thud * 0.8f * lp.lowpass(rng.bipolar()));
    });
}

// The music's drums are sampled once, like a drum machine: a few takes of each drum,
// played in turn so repeated hits do not sound identical.
class DrumKit {
public:
    explicit DrumKit(Rng& rng) {
        kick_ = record(0.45, [&](Track& t) { content::kick(t, 0.0, 1.0f); });
        for (auto& take : snares_) take = record(0.32, [&](Track& t) { content::snare(t, 0.0, 1.0f, rng); });
        for (auto& take : hats_) take = record(0.1, [&](Track& t) { content::hat(t, 0.0, 1.0f, rng); });
    }
    void kick(Track& track, double at, float velocity) { track.add(toSamples(at), kick_, velocity); }
    void snare(Track& track, double at, float velocity) {
        track.add(toSamples(at), snares_[nextSnare_], velocity);
        nextSnare_ = (nextSnare_ + 1) % snares_.size();
    }
    void hat(Track& track, double at, float velocity) {
        track.add(toSamples(at), hats_[nextHat_], velocity);
        nextHat_ = (nextHat_ + 1) % hats_.size();
    }

private:
    template <class Fn>
    static std::vector<float> record(double seconds, Fn&& play) {
        Track take(seconds, false);
        play(take);
        return std::move(take.data());
    }
    std::vector<float> kick_;
    std::array<std::vector<float>, 3> snares_;
    std::array<std::vector<float>, 2> hats_;
    std::size_t nextSnare_ = 0, nextHat_ = 0;
};

// --- room -----------------------------------------------------------------------------

// A small Schroeder room. On a looping bus it first runs over the last seconds of the loop
// so that the tail at the start is the one the end leaves behind.
std::vector<float> reverb(const std::vector<float>& in, bool circular) {
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0.0f;
        float run(float x) {
            const float y = line[pos];
            store = y * 0.7f + store * 0.3f;
            line[pos] = x + store * 0.8f;
            if (++pos == line.size()) pos = 0;
            return y;
        }
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t pos = 0;
        float run(float x) {
            const float b = line[pos];
            line[pos] = x + b * 0.5f;
            if (++pos == line.size()) pos = 0;
            return b - x;
        }
    };
    std::array<Comb, 4> combs{Comb{std::vector<float>(1557)}, Comb{std::vector<float>(1617)},
                              Comb{std::vector<float>(1491)}, Comb{std::vector<float>(1422)}};
    std::array<Allpass, 2> allpasses{Allpass{std::vector<float>(556)}, Allpass{std::vector<float>(441)}};
    auto step = [&](float x) {
        float y = 0.0f;
        for (Comb& c : combs) y += c.run(x);
        for (Allpass& a : allpasses) y = a.run(y);
        return 0.25f * y;
    };
    const std::size_t n = in.size();
    if (circular) {
        const std::size_t warm = std::min(n, toSamples(3.0));
        for (std::size_t i = n - warm; i < n; ++i) step(in[i]);
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = step(in[i]);
    return out;
}

// --- finishing ------------------------------------------------------------------------

PcmClip finish(std::string name, std::vector<float> buffer, float peakDb, bool loop) {
    if (loop) {
        // A one-sided filter would leave a seam at the loop point; the mean is seamless.
        double mean = 0.0;
        for (const float v : buffer) mean += v;
        mean /= static_cast<double>(std::max<std::size_t>(buffer.size(), 1));
        for (float& v : buffer) v -= static_cast<float>(mean);
    } else {
        OnePole dc;
        dc.setCutoff(20.0f);
        for (float& v : buffer) v = dc.highpass(v);
        // Every effect ends on silence, whatever its last tail was doing.
        const std::size_t fade = std::min(buffer.size(), toSamples(0.06));
        for (std::size_t i = 0; i < fade; ++i) {
            const float x = static_cast<float>(i + 1) / static_cast<float>(fade);
            buffer[buffer.size() - fade + i] *= 0.5f + 0.5f * std::cos(kPi * x);
        }
    }
    float peak = 0.0f;
    for (const float v : buffer) {
        const float a = std::abs(v);
        if (a > peak && a <= std::numeric_limits<float>::max()) peak = a;
    }
    const float scale = peak > 0.0f ? std::pow(10.0f, peakDb / 20.0f) / peak * 32767.0f : 0.0f;

    PcmClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kRate;
    clip.loop = loop;
    clip.samples.resize(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        float s = buffer[i] * scale;
        // Scaled to the peak there is nothing to clamp; the guard is for a stray NaN or inf,
        // which must not reach the integer conversion.
        if (!(std::abs(s) <= 32767.0f)) s = s > 0.0f ? 32767.0f : (s < 0.0f ? -32767.0f : 0.0f);
        clip.samples[i] = static_cast<std::int16_t>(s + std::copysign(0.5f, s));
    }
    return clip;
}

constexpr float kEffectPeakDb = -3.0f;
constexpr float kShotPeakDb = -6.0f;
constexpr float kMusicPeakDb = -9.0f;

// --- music ----------------------------------------------------------------------------

// A light march in C major, 120 beats a minute, sixteen bars (32 s): an 8-bar theme and
// its answer, a softer middle section on pads, and a fuller reprise whose last bar turns
// back to the first one. Everything lands on a looping track, so it never stops.
constexpr double kBeat = 0.5;
constexpr int kBars = 16;

struct Chord {
    float bass;                  // root, low octave
    std::array<float, 3> tones;  // middle-octave voicing, kept close for smooth movement
};

constexpr Chord kC{36, {60, 64, 67}};
constexpr Chord kF{41, {60, 65, 69}};
constexpr Chord kG{43, {59, 62, 67}};
constexpr Chord kG7{43, {59, 65, 67}};
constexpr Chord kAm{45, {60, 64, 69}};
constexpr Chord kDm{38, {62, 65, 69}};

constexpr std::array<Chord, kBars> kProgression{kC, kF, kG, kC, kC, kF, kDm, kG, kAm, kF, kC, kG, kAm, kF, kG, kG7};

struct MelodyNote {
    int bar;
    float beat;
    float beats;
    float midi;
};

// One bar per line: {bar, beat, length in beats, pitch}.
// clang-format off
constexpr MelodyNote kMelody[] = {
    {0, 0, 0.75f, 67}, {0, 0.75f, 0.25f, 72}, {0, 1, 1, 72}, {0, 2, 1, 76}, {0, 3, 1, 79},
    {1, 0, 1.5f, 81}, {1, 1.5f, 0.5f, 79}, {1, 2, 1, 77}, {1, 3, 1, 81},
    {2, 0, 0.75f, 79}, {2, 0.75f, 0.25f, 77}, {2, 1, 1, 76}, {2, 2, 1, 74}, {2, 3, 1, 71},
    {3, 0, 1.5f, 72}, {3, 1.5f, 0.5f, 67}, {3, 2, 1.5f, 72},
    {4, 0, 0.75f, 67}, {4, 0.75f, 0.25f, 72}, {4, 1, 1, 76}, {4, 2, 1, 79}, {4, 3, 1, 84},
    {5, 0, 0.75f, 81}, {5, 0.75f, 0.25f, 79}, {5, 1, 0.5f, 77}, {5, 1.5f, 0.5f, 76}, {5, 2, 1, 77}, {5, 3, 1, 81},
    {6, 0, 0.75f, 77}, {6, 0.75f, 0.25f, 76}, {6, 1, 1, 74}, {6, 2, 1, 77}, {6, 3, 1, 81},
    {7, 0, 2.5f, 79}, {7, 2.5f, 0.5f, 74}, {7, 3, 1, 71},
    {8, 0, 1.5f, 76}, {8, 1.5f, 0.5f, 74}, {8, 2, 1, 72}, {8, 3, 1, 76},
    {9, 0, 1.5f, 77}, {9, 1.5f, 0.5f, 76}, {9, 2, 1, 74}, {9, 3, 1, 72},
    {10, 0, 1, 76}, {10, 1, 1, 79}, {10, 2, 1.5f, 84}, {10, 3.5f, 0.5f, 83},
    {11, 0, 1.5f, 79}, {11, 1.5f, 0.5f, 77}, {11, 2, 1, 76}, {11, 3, 1, 74},
    {12, 0, 1, 72}, {12, 1, 1, 76}, {12, 2, 1.5f, 81}, {12, 3.5f, 0.5f, 79},
    {13, 0, 1, 77}, {13, 1, 1, 81}, {13, 2, 1.5f, 84}, {13, 3.5f, 0.5f, 81},
    {14, 0, 0.75f, 83}, {14, 0.75f, 0.25f, 81}, {14, 1, 1, 79}, {14, 2, 1, 74}, {14, 3, 1, 77},
    {15, 0, 1.5f, 79}, {15, 1.5f, 0.5f, 77}, {15, 2, 1, 74}, {15, 3, 1, 71},
};
// clang-format on

// The C major note two scale steps below `midi`: the horn's harmony a third under the tune.
float thirdBelow(float midi) {
    static constexpr std::array<int, 7> scale{0, 2, 4, 5, 7, 9, 11};
    const int note = static_cast<int>(midi);
    const int octave = note / 12;
    const int pc = note % 12;
    int degree = 0;
    for (int d = 0; d < 7; ++d) {
        if (scale[static_cast<std::size_t>(d)] <= pc) degree = d;
    }
    int target = degree - 2;
    int targetOctave = octave;
    if (target < 0) {
        target += 7;
        --targetOctave;
    }
    return static_cast<float>(targetOctave * 12 + scale[static_cast<std::size_t>(target)]);
}

double beatTime(int bar, float beat) {
    return (bar * 4 + static_cast<double>(beat)) * kBeat;
}

bool isMiddleSection(int bar) {
    return bar >= 8 && bar < 12;
}

PcmClip makeMusic() {
    Rng rng(0x4D55534943ull);
    NoteCache notes(rng);
    DrumKit kit(rng);
    const double length = kBars * 4 * kBeat;
    Track dry(length, true);
    Track send(length, true);  // what goes into the room

    Instrument lead = harmonics({1.0f, 0.45f, 0.3f, 0.18f, 0.1f, 0.06f});
    lead.attack = 0.012f;
    lead.decay = 0.3f;
    lead.sustain = 0.75f;
    lead.release = 0.09f;
    lead.cutoff = 2600.0f;
    lead.cutoffBoost = 2200.0f;
    lead.vibrato = 0.0035f;
    lead.vibratoDelay = 0.18f;

    Instrument horn = harmonics({1.0f, 0.35f, 0.12f, 0.05f});
    horn.attack = 0.03f;
    horn.decay = 0.4f;
    horn.sustain = 0.8f;
    horn.release = 0.12f;
    horn.cutoff = 1600.0f;

    Instrument stab = harmonics({1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f});
    stab.attack = 0.004f;
    stab.decay = 0.09f;
    stab.sustain = 0.35f;
    stab.release = 0.05f;
    stab.cutoff = 1400.0f;
    stab.cutoffBoost = 2000.0f;

    Instrument pad = harmonics({1.0f, 0.5f, 0.33f, 0.25f, 0.2f});
    pad.attack = 0.3f;
    pad.decay = 1.0f;
    pad.sustain = 0.85f;
    pad.release = 0.25f;
    pad.cutoff = 1300.0f;
    pad.vibrato = 0.002f;
    pad.vibratoRate = 4.3f;
    pad.vibratoDelay = 0.0f;

    Instrument bass = harmonics({1.0f, 0.55f, 0.25f, 0.1f});
    bass.attack = 0.006f;
    bass.decay = 0.25f;
    bass.sustain = 0.55f;
    bass.release = 0.06f;
    bass.cutoff = 700.0f;
    bass.cutoffBoost = 900.0f;

    for (const MelodyNote& n : kMelody) {
        const double at = beatTime(n.bar, n.beat);
        const double gate = n.beats * kBeat * 0.9;
        // The reprise gets a touch more presence than the theme.
        const float velocity = n.bar >= 12 ? 1.0f : 0.9f;
        notes.play(dry, at, gate, n.midi, velocity * 0.36f, lead, &send, 1.0f);
        if (n.bar >= 12) notes.play(dry, at, gate, thirdBelow(n.midi), 0.16f, horn);
    }

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kProgression[static_cast<std::size_t>(bar)];
        if (isMiddleSection(bar)) {
            // The middle section breathes: held chords and a walking bass.
            for (std::size_t v = 0; v < chord.tones.size(); ++v) {
                const float detune = (static_cast<float>(v) - 1.0f) * 0.04f;
                notes.play(dry, beatTime(bar, 0), 4 * kBeat * 0.97, chord.tones[v] + detune, 0.1f, pad);
            }
            const std::array<float, 4> walk{0, 7, 12, 7};
            for (int b = 0; b < 4; ++b) {
                notes.play(dry, beatTime(bar, static_cast<float>(b)), kBeat * 0.85,
                           chord.bass + walk[static_cast<std::size_t>(b)], 0.3f, bass);
            }
        } else {
            // March "oom-pah": bass on the strong beats, short chords on the weak ones.
            notes.play(dry, beatTime(bar, 0), kBeat * 0.9, chord.bass, 0.38f, bass);
            if (bar == 15) {
                // Walk down into the first bar so the loop turns over by itself.
                notes.play(dry, beatTime(bar, 2), kBeat * 0.9, chord.bass - 2, 0.36f, bass);
                notes.play(dry, beatTime(bar, 3), kBeat * 0.9, chord.bass - 5, 0.36f, bass);
            } else {
                notes.play(dry, beatTime(bar, 2), kBeat * 0.9, chord.bass - 5, 0.36f, bass);
            }
            for (const float beat : {1.0f, 3.0f}) {
                for (const float tone : chord.tones) {
                    notes.play(dry, beatTime(bar, beat), kBeat * 0.35, tone, 0.075f, stab, &send, 0.67f);
                }
            }
        }

        // Percussion: kick and snare of a march, quiet eighth-note hats.
        for (int h = 0; h < 8; ++h) {
            const float velocity = (h % 2 == 1) ? 0.25f : 0.16f;
            kit.hat(dry, beatTime(bar, 0.5f * static_cast<float>(h)), velocity);
        }
        if (isMiddleSection(bar)) {
            kit.kick(dry, beatTime(bar, 0), 0.45f);
            kit.kick(dry, beatTime(bar, 2.5f), 0.3f);
            kit.snare(dry, beatTime(bar, 2), 0.1f);
        } else {
            kit.kick(dry, beatTime(bar, 0), 0.55f);
            kit.kick(dry, beatTime(bar, 2), 0.45f);
            kit.snare(dry, beatTime(bar, 1), 0.2f);
            kit.snare(dry, beatTime(bar, 3), 0.22f);
            kit.snare(send, beatTime(bar, 3), 0.1f);
            if (bar != 7 && bar != 15) {
                kit.snare(dry, beatTime(bar, 2.5f), 0.07f);
                kit.snare(dry, beatTime(bar, 2.75f), 0.09f);
            }
        }
        if (bar == 7) {
            for (int s = 0; s < 4; ++s) {
                kit.snare(dry, beatTime(bar, 3.0f + 0.25f * static_cast<float>(s)),
                          0.1f + 0.04f * static_cast<float>(s));
            }
        }
        if (bar == 15) {
            // A roll that swells into the top of the loop.
            for (int s = 0; s < 16; ++s) {
                kit.snare(dry, beatTime(bar, 2.0f + 0.125f * static_cast<float>(s)),
                          0.05f + 0.012f * static_cast<float>(s));
            }
        }
    }
    cymbal(dry, beatTime(0, 0), 2.0, 0.07f, rng);
    cymbal(dry, beatTime(8, 0), 2.0, 0.05f, rng);
    cymbal(dry, beatTime(12, 0), 2.0, 0.07f, rng);

    dry.addScaled(reverb(send.data(), true), 0.9f);
    return finish("Music", std::move(dry.data()), kMusicPeakDb, true);
}

// --- round jingles --------------------------------------------------------------------

// One small fanfare per enemy class; each has its own key, motif and timbre, and they grow
// from a single bell line (class 1) to a full brass band with drums (class 7).
struct JingleNote {
    double at;
    double gate;
    float midi;
    float velocity;
};

void playAll(Track& track, std::initializer_list<JingleNote> notes, const Instrument& ins, Rng& rng) {
    for (const JingleNote& n : notes) playNote(track, n.at, n.gate, n.midi, n.velocity, ins, rng);
}

PcmClip finishJingle(std::string name, Track& dry, float roomAmount) {
    dry.addScaled(reverb(dry.data(), false), roomAmount);
    return finish(std::move(name), std::move(dry.data()), kEffectPeakDb, false);
}

Instrument brass() {
    Instrument b = harmonics({1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.12f, 0.11f, 0.1f});
    b.attack = 0.02f;
    b.decay = 0.15f;
    b.sustain = 0.75f;
    b.release = 0.08f;
    b.cutoff = 1200.0f;
    b.cutoffBoost = 3500.0f;
    b.vibrato = 0.004f;
    b.vibratoDelay = 0.15f;
    return b;
}

PcmClip makeVoz1() {
    // A bell arpeggio, C major.
    Rng rng(0x566F7A31ull);
    Track t(0.7, false);
    Instrument bell = partials({{1.0f, 1.0f}, {2.0f, 0.45f}, {3.01f, 0.25f}, {4.2f, 0.18f}, {5.43f, 0.1f}});
    bell.attack = 0.002f;
    bell.decay = 0.28f;
    bell.sustain = 0.0f;
    bell.release = 0.2f;
    bell.cutoff = 5000.0f;
    bell.cutoffBoost = 4000.0f;
    playAll(t, {{0.0, 0.1, 76, 0.7f}, {0.09, 0.1, 79, 0.7f}, {0.18, 0.45, 84, 0.9f}}, bell, rng);
    return finishJingle("Voz1", t, 0.35f);
}

PcmClip makeVoz2() {
    // Plucked strings, G major: a quick climb and a ringing fifth.
    Rng rng(0x566F7A32ull);
    Track t(0.8, false);
    pluck(t, 0.0, 0.8, 67, 0.6f, rng);
    pluck(t, 0.08, 0.72, 71, 0.6f, rng);
    pluck(t, 0.16, 0.64, 74, 0.6f, rng);
    pluck(t, 0.3, 0.5, 79, 0.8f, rng);
    pluck(t, 0.3, 0.5, 74, 0.5f, rng);
    return finishJingle("Voz2", t, 0.25f);
}

PcmClip makeVoz3() {
    // A bright pulse arpeggio, A major, bouncing up an octave.
    Rng rng(0x566F7A33ull);
    Track t(0.85, false);
    // Quarter-width pulse spectrum, band-limited by construction.
    Instrument chip = harmonics({0.707f, 0.5f, 0.236f, 0.001f, 0.141f, 0.167f, 0.101f});
    chip.attack = 0.003f;
    chip.decay = 0.1f;
    chip.sustain = 0.6f;
    chip.release = 0.03f;
    chip.cutoff = 7000.0f;
    chip.vibrato = 0.006f;
    chip.vibratoRate = 7.0f;
    chip.vibratoDelay = 0.1f;
    playAll(t,
            {{0.0, 0.05, 69, 0.6f},
             {0.06, 0.05, 73, 0.6f},
             {0.12, 0.05, 76, 0.6f},
             {0.18, 0.05, 81, 0.6f},
             {0.3, 0.38, 81, 0.7f},
             {0.3, 0.38, 76, 0.45f},
             {0.3, 0.38, 69, 0.4f}},
            chip, rng);
    return finishJingle("Voz3", t, 0.2f);
}

PcmClip makeVoz4() {
    // Fife and drum, D major: a little march call.
    Rng rng(0x566F7A34ull);
    Track t(0.9, false);
    Instrument fife = harmonics({1.0f, 0.22f, 0.08f, 0.03f});
    fife.attack = 0.02f;
    fife.decay = 0.2f;
    fife.sustain = 0.85f;
    fife.release = 0.05f;
    fife.cutoff = 6000.0f;
    fife.vibrato = 0.006f;
    fife.vibratoDelay = 0.08f;
    fife.breath = 0.08f;
    playAll(t, {{0.0, 0.11, 74, 0.6f}, {0.14, 0.11, 78, 0.6f}, {0.28, 0.11, 81, 0.6f}, {0.45, 0.36, 86, 0.75f}}, fife,
            rng);
    snare(t, 0.0, 0.14f, rng);
    snare(t, 0.28, 0.11f, rng);
    snare(t, 0.45, 0.2f, rng);
    Instrument bass = harmonics({1.0f, 0.4f, 0.1f});
    bass.decay = 0.3f;
    bass.sustain = 0.5f;
    bass.cutoff = 800.0f;
    playNote(t, 0.45, 0.35, 50, 0.4f, bass, rng);
    return finishJingle("Voz4", t, 0.25f);
}

PcmClip makeVoz5() {
    // A brass call, F major: three repeated notes and the tonic chord with a timpani stroke.
    Rng rng(0x566F7A35ull);
    Track t(1.0, false);
    const Instrument horns = brass();
    playAll(t,
            {{0.0, 0.08, 72, 0.55f},
             {0.11, 0.08, 72, 0.55f},
             {0.22, 0.08, 72, 0.55f},
             {0.34, 0.5, 77, 0.7f},
             {0.34, 0.5, 72, 0.4f},
             {0.34, 0.5, 69, 0.4f}},
            horns, rng);
    timpani(t, 0.34, 41, 0.5f, rng);
    return finishJingle("Voz5", t, 0.3f);
}

PcmClip makeVoz6() {
    // Organ cadence in B flat (IV, V, I) over a pedal bass and a drum on the last chord.
    Rng rng(0x566F7A36ull);
    Track t(1.1, false);
    Instrument organ = partials({{1.0f, 1.0f}, {2.0f, 0.7f}, {3.0f, 0.4f}, {4.0f, 0.3f}, {6.0f, 0.18f}, {8.0f, 0.12f}});
    organ.attack = 0.012f;
    organ.decay = 0.3f;
    organ.sustain = 0.9f;
    organ.release = 0.07f;
    organ.cutoff = 3500.0f;
    organ.vibrato = 0.003f;
    organ.vibratoRate = 6.5f;
    organ.vibratoDelay = 0.0f;
    playAll(t,
            {{0.0, 0.22, 63, 0.35f},
             {0.0, 0.22, 67, 0.35f},
             {0.0, 0.22, 70, 0.35f},
             {0.0, 0.22, 51, 0.4f},
             {0.25, 0.22, 65, 0.35f},
             {0.25, 0.22, 69, 0.35f},
             {0.25, 0.22, 72, 0.35f},
             {0.25, 0.22, 53, 0.4f},
             {0.5, 0.5, 65, 0.4f},
             {0.5, 0.5, 70, 0.4f},
             {0.5, 0.5, 74, 0.4f},
             {0.5, 0.5, 82, 0.3f},
             {0.5, 0.5, 46, 0.45f}},
            organ, rng);
    kick(t, 0.5, 0.5f);
    timpani(t, 0.5, 46, 0.35f, rng);
    return finishJingle("Voz6", t, 0.3f);
}

PcmClip makeVoz7() {
    // The big one, E flat major: a drum roll under a rising brass line, then the whole band.
    Rng rng(0x566F7A37ull);
    Track t(1.15, false);
    const Instrument horns = brass();
    playAll(t,
            {{0.0, 0.07, 70, 0.5f},
             {0.09, 0.07, 75, 0.5f},
             {0.18, 0.07, 79, 0.5f},
             {0.27, 0.07, 82, 0.55f},
             {0.38, 0.6, 87, 0.7f},
             {0.38, 0.6, 82, 0.5f},
             {0.38, 0.6, 79, 0.45f},
             {0.38, 0.6, 75, 0.45f}},
            horns, rng);
    Instrument bass = harmonics({1.0f, 0.5f, 0.2f, 0.08f});
    bass.decay = 0.3f;
    bass.sustain = 0.6f;
    bass.cutoff = 700.0f;
    bass.cutoffBoost = 600.0f;
    playNote(t, 0.38, 0.6, 39, 0.55f, bass, rng);
    for (int s = 0; s < 12; ++s) {
        snare(t, 0.03 * s, 0.05f + 0.012f * static_cast<float>(s), rng);
    }
    kick(t, 0.38, 0.7f);
    timpani(t, 0.38, 39, 0.45f, rng);
    cymbal(t, 0.38, 0.77, 0.1f, rng);
    return finishJingle("Voz7", t, 0.3f);
}

// --- effects --------------------------------------------------------------------------

// A descending sine thump: the body of every blast.
void thump(Track& track, double at, double length, float fromHz, float toHz, float tau, float velocity) {
    const float* const sine = sineTable().data();
    float phase = 0.0f, sweep = fromHz - toHz, env = 1.0f;
    const float sweepK = decayFactor(tau * 0.6f), envK = decayFactor(tau);
    std::size_t i = 0;
    track.mixAt(at, length, [=]() mutable {
        phase += (toHz + sweep) / kRateF;
        if (phase >= 1.0f) phase -= 1.0f;
        sweep *= sweepK;
        env *= envK;
        const float ramp = i < 88 ? static_cast<float>(i) / 88.0f : 1.0f;
        ++i;
        return velocity * env * ramp * sineAt(sine, phase);
    });
}

// Noise through a low-pass whose cutoff falls from `fromHz` to `toHz`.
void roar(Track& track, double at, double length, float fromHz, float toHz, float attack, float tau, float velocity,
          Rng& rng) {
    Svf svf;
    float cutoff = fromHz - toHz, env = 0.0f;
    const float cutK = decayFactor(tau * 0.8f), envK = decayFactor(tau);
    const float attackStep = 1.0f / std::max(attack * kRateF, 1.0f);
    bool rising = true;
    std::size_t i = 0;
    track.mixAt(at, length, [=, &rng]() mutable {
        if ((i & 31u) == 0) svf.set(toHz + cutoff, 0.7f);
        cutoff *= cutK;
        if (rising) {
            env += attackStep;
            if (env >= 1.0f) {
                env = 1.0f;
                rising = false;
            }
        } else {
            env *= envK;
        }
        ++i;
        svf.process(rng.bipolar());
        return velocity * env * svf.low();
    });
}

// Scattered short grains of band-passed noise: debris, crackle, shards.
void grains(Track& track, double from, double to, int count, float lowHz, float highHz, float tau, float velocity,
            bool fading, Rng& rng) {
    for (int g = 0; g < count; ++g) {
        const double at = from + (to - from) * rng.uniform();
        const float fade = fading ? 1.0f - static_cast<float>((at - from) / (to - from)) : 1.0f;
        const float vel = velocity * rng.range(0.4f, 1.0f) * (0.3f + 0.7f * fade);
        Svf svf;
        svf.set(rng.range(lowHz, highHz), 3.0f);
        float env = 1.0f;
        const float envK = decayFactor(tau);
        track.mixAt(at, tau * 6.0f, [=, &rng]() mutable {
            env *= envK;
            return vel * env * svf.process(rng.bipolar());
        });
    }
}

PcmClip makeFire() {
    // A muffled crack and a short thump: it repeats constantly, so no sizzle on top.
    Rng rng(0x46495245ull);
    Track t(0.22, false);
    Svf body;
    body.set(1400.0f, 0.9f);
    OnePole tail;
    tail.setCutoff(900.0f);
    OnePole soft;
    soft.setCutoff(5000.0f);
    float crack = 1.0f, bodyEnv = 1.0f, tailEnv = 1.0f;
    const float crackK = decayFactor(0.0015f), bodyK = decayFactor(0.022f), tailK = decayFactor(0.06f);
    std::size_t i = 0;
    t.mix(0, t.size(), [=, &rng]() mutable {
        const float n = rng.bipolar();
        crack *= crackK;
        bodyEnv *= bodyK;
        tailEnv *= tailK;
        const float ramp = i < 12 ? static_cast<float>(i) / 12.0f : 1.0f;
        ++i;
        const float s = 0.7f * crack * n + 1.6f * bodyEnv * body.process(n) + 0.35f * tailEnv * tail.lowpass(n);
        return ramp * soft.lowpass(s);
    });
    thump(t, 0.0, 0.22, 170.0f, 70.0f, 0.03f, 0.45f);
    return finish("Fire", std::move(t.data()), kShotPeakDb, false);
}

PcmClip makeGranade() {
    Rng rng(0x4752414Eull);
    Track t(0.8, false);
    // The crack of the casing, then the pressure wave and the dirt falling back.
    roar(t, 0.0, 0.05, 9000.0f, 3000.0f, 0.0005f, 0.006f, 0.9f, rng);
    thump(t, 0.0, 0.8, 130.0f, 38.0f, 0.17f, 0.9f);
    roar(t, 0.0, 0.8, 3500.0f, 250.0f, 0.002f, 0.18f, 1.1f, rng);
    grains(t, 0.08, 0.65, 14, 1500.0f, 4500.0f, 0.006f, 0.35f, true, rng);
    return finish("Granade", std::move(t.data()), kEffectPeakDb, false);
}

PcmClip makeExplosion() {
    Rng rng(0x45585053ull);
    Track t(1.5, false);
    // Deeper and longer than the grenade: a heavy boom, the fuel going up a moment later,
    // a long rolling rumble and pieces of metal coming down.
    roar(t, 0.0, 0.08, 5000.0f, 1500.0f, 0.001f, 0.012f, 0.6f, rng);
    thump(t, 0.0, 1.5, 90.0f, 28.0f, 0.4f, 1.0f);
    thump(t, 0.32, 1.1, 70.0f, 32.0f, 0.3f, 0.55f);
    roar(t, 0.0, 1.5, 1600.0f, 160.0f, 0.006f, 0.38f, 1.0f, rng);
    roar(t, 0.3, 1.2, 900.0f, 120.0f, 0.05f, 0.35f, 0.7f, rng);

    // Rumble: low noise with a slow, wandering level.
    {
        OnePole lp1, lp2, wander;
        lp1.setCutoff(140.0f);
        lp2.setCutoff(140.0f);
        wander.setCutoff(6.0f);
        float env = 0.0f;
        const float envK = decayFactor(0.55f);
        std::size_t i = 0;
        t.mix(0, t.size(), [=, &rng]() mutable {
            env = i < 1200 ? static_cast<float>(i) / 1200.0f : env * envK;
            ++i;
            const float level = 0.6f + 4.0f * wander.lowpass(rng.bipolar());
            return 2.2f * env * std::max(level, 0.1f) * lp2.lowpass(lp1.lowpass(rng.bipolar()));
        });
    }

    // Metal: a few clanks of inharmonic partials.
    const float* const sine = sineTable().data();
    for (int c = 0; c < 4; ++c) {
        const double at = 0.25 + 0.6 * rng.uniform();
        const float base = rng.range(280.0f, 650.0f);
        const float vel = 0.12f * rng.range(0.6f, 1.0f);
        std::array<float, 3> phase{};
        const std::array<float, 3> ratio{1.0f, 2.76f, 5.4f};
        float env = 1.0f;
        const float envK = decayFactor(0.045f);
        t.mixAt(at, 0.3, [=]() mutable {
            env *= envK;
            float s = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                phase[k] += base * ratio[k] / kRateF;
                if (phase[k] >= 1.0f) phase[k] -= 1.0f;
                s += sineAt(sine, phase[k]) / static_cast<float>(k + 1);
            }
            return vel * env * s;
        });
    }
    return finish("Explosion", std::move(t.data()), kEffectPeakDb, false);
}

PcmClip makeMolotov() {
    Rng rng(0x4D4F4C4Full);
    Track t(1.0, false);
    const float* const sine = sineTable().data();
    // The bottle: a bright crash and ringing shards.
    roar(t, 0.0, 0.06, 12000.0f, 6000.0f, 0.0005f, 0.015f, 0.5f, rng);
    for (int s = 0; s < 9; ++s) {
        const double at = 0.13 * rng.uniform() * rng.uniform();
        const float vel = 0.16f * rng.range(0.5f, 1.0f);
        std::array<float, 3> inc{}, phase{};
        for (float& f : inc) f = rng.range(2500.0f, 8000.0f) / kRateF;
        float env = 1.0f;
        const float envK = decayFactor(rng.range(0.012f, 0.05f));
        t.mixAt(at, 0.3, [=]() mutable {
            env *= envK;
            float x = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                phase[k] += inc[k];
                if (phase[k] >= 1.0f) phase[k] -= 1.0f;
                x += sineAt(sine, phase[k]);
            }
            return vel * env * x;
        });
    }
    // The fire catching: band-passed noise whose pitch climbs as it swells, then falls.
    {
        Svf svf;
        OnePole low;
        low.setCutoff(220.0f);
        std::size_t i = 0;
        const std::size_t startAt = toSamples(0.05);
        t.mix(startAt, t.size(), [=, &rng]() mutable {
            const float x = static_cast<float>(i) / kRateF;
            const float swell = x < 0.3f ? x / 0.3f : std::exp(-(x - 0.3f) / 0.35f);
            if ((i & 31u) == 0) svf.set(350.0f + 1600.0f * swell, 0.9f);
            ++i;
            const float n = rng.bipolar();
            return swell * (0.75f * svf.process(n) + 1.4f * low.lowpass(n));
        });
    }
    grains(t, 0.25, 0.9, 22, 1200.0f, 3500.0f, 0.003f, 0.3f, true, rng);
    return finish("Molotov", std::move(t.data()), kEffectPeakDb, false);
}

PcmClip makeSmoke() {
    Rng rng(0x534D4F4Bull);
    Track t(1.0, false);
    // The canister pops, then vents: a hiss that settles as the pressure drops.
    thump(t, 0.0, 0.1, 220.0f, 90.0f, 0.018f, 0.5f);
    Svf svf;
    OnePole flutter, soft;
    flutter.setCutoff(12.0f);
    soft.setCutoff(9000.0f);  // keeps the hiss from turning into a whistle
    std::size_t i = 0;
    const std::size_t startAt = toSamples(0.02);
    t.mix(startAt, t.size(), [=, &rng]() mutable {
        const float x = static_cast<float>(i) / kRateF;
        const float env = x < 0.04f ? x / 0.04f : std::exp(-(x - 0.04f) / 0.45f);
        if ((i & 31u) == 0) svf.set(5200.0f - 2400.0f * std::min(x, 1.0f), 0.8f);
        ++i;
        const float wobble = 1.0f + 3.0f * flutter.lowpass(rng.bipolar());
        return 0.8f * env * wobble * soft.lowpass(svf.process(rng.bipolar()));
    });
    return finish("Smoke", std::move(t.data()), kEffectPeakDb, false);
}

void putLe(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        out.push_back(static_cast<char>((value >> (8 * b)) & 0xFFu));
    }
}

}  // namespace

std::vector<PcmClip> synthesizeSounds() {
    // Each clip is made from nothing but its own recipe, so they are made at once on
    // worker threads (where there are any) and listed in the fixed order whatever
    // finishes first: the same clips, sample for sample, as made one after another.
    using Maker = PcmClip (*)();
    const Maker makers[] = {makeMusic, makeVoz1,      makeVoz2,    makeVoz3,     makeVoz4,  makeVoz5, makeVoz6,
                            makeVoz7,  makeExplosion, makeGranade, makeMolotov, makeSmoke, makeFire};
    // The music is most of the work: it gets a thread to itself, the short ones share.
    auto music = art::aside([] { return makeMusic(); });
    auto jingles = art::aside([&makers] {
        std::vector<PcmClip> v;
        for (std::size_t i = 1; i <= 7; ++i) v.push_back(makers[i]());
        return v;
    });
    std::vector<PcmClip> effects;
    for (std::size_t i = 8; i < sizeof makers / sizeof makers[0]; ++i) effects.push_back(makers[i]());
    std::vector<PcmClip> clips;
    clips.reserve(13);
    clips.push_back(music.get());
    for (PcmClip& c : jingles.get()) clips.push_back(std::move(c));
    for (PcmClip& c : effects) clips.push_back(std::move(c));
    return clips;
}

bool writeWav(const PcmClip& clip, const std::string& path) {
    if (clip.sampleRate <= 0) return false;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(clip.samples.size()) * 2u;
    const std::uint64_t byteRate = static_cast<std::uint64_t>(clip.sampleRate) * 2u;
    // RIFF sizes are 32-bit.
    if (dataBytes + 36u > std::numeric_limits<std::uint32_t>::max()) return false;
    if (byteRate > std::numeric_limits<std::uint32_t>::max()) return false;

    std::vector<char> bytes;
    bytes.reserve(static_cast<std::size_t>(44u + dataBytes));
    auto putTag = [&](const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); };
    putTag("RIFF");
    putLe(bytes, static_cast<std::uint32_t>(36u + dataBytes), 4);
    putTag("WAVE");
    putTag("fmt ");
    putLe(bytes, 16, 4);  // PCM format chunk size
    putLe(bytes, 1, 2);   // PCM
    putLe(bytes, 1, 2);   // mono
    putLe(bytes, static_cast<std::uint32_t>(clip.sampleRate), 4);
    putLe(bytes, static_cast<std::uint32_t>(byteRate), 4);
    putLe(bytes, 2, 2);   // block align
    putLe(bytes, 16, 2);  // bits per sample
    putTag("data");
    putLe(bytes, static_cast<std::uint32_t>(dataBytes), 4);
    for (const std::int16_t s : clip.samples) putLe(bytes, static_cast<std::uint16_t>(s), 2);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace content
