// SPDX-License-Identifier: MIT
#include "content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using content::PcmClip;

// The sounds are made once for the whole suite: synthesis is the slow part under the
// sanitizers, and every check here only reads the clips.
class SynthesizedSounds : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, but creates a new fixture object
    // for every test, so the clips must be held in a static member. They are reached through a
    // pointer so that they can be made and freed at these two points; clips() and find() may only
    // be used in between.
    static void SetUpTestSuite() { clips_ = new std::vector<PcmClip>(content::synthesizeSounds()); }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    static const std::vector<PcmClip>& clips() { return *clips_; }
    // Returns a pointer into the shared vector, valid until the suite is torn down, or null for an
    // unknown name. Callers assert on it before use.
    static const PcmClip* find(const std::string& name) {
        for (const PcmClip& c : *clips_) {
            if (c.name == name) return &c;
        }
        return nullptr;
    }

private:
    static std::vector<PcmClip>* clips_;
};

std::vector<PcmClip>* SynthesizedSounds::clips_ = nullptr;

// Amplitude ratio to decibels: 1.0 gives 0 dB and 0.5 about -6 dB. The floor keeps silence finite
// at -240 dB, where log10(0) would give minus infinity.
double toDb(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-12));
}

// Largest absolute sample in the range from `from` up to but not including `to`. `to` is cut to
// the clip's length, so the defaults cover the whole clip, and an empty range gives 0.
int peakOf(const std::vector<std::int16_t>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int peak = 0;
    // Widened to int before abs(), because the magnitude of -32768 does not fit in 16 bits.
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
    return peak;
}

double rmsOf(const std::vector<std::int16_t>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    // An empty range would divide by zero below.
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    // Root of the mean square: the samples 3 and 4 give sqrt(25 / 2), about 3.54.
    return std::sqrt(sum / static_cast<double>(to - from));
}

double meanOf(const std::vector<std::int16_t>& s) {
    double sum = 0.0;
    for (const std::int16_t v : s) sum += v;
    return s.empty() ? 0.0 : sum / static_cast<double>(s.size());
}

// Normalised correlation of two equally long stretches.
double correlation(const std::int16_t* a, const std::int16_t* b, std::size_t n) {
    // Scale does not matter, only shape: {1, 2} against {2, 4} gives 10 / sqrt(5 * 20) = 1. An
    // inverted copy gives -1, and if either stretch is silent the result is 0 rather than a
    // division by zero.
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return (aa > 0.0 && bb > 0.0) ? ab / std::sqrt(aa * bb) : 0.0;
}

// Bounds for one clip, all inclusive. Peaks are in dB relative to the full scale of 32768.
struct Expectation {
    const char* name;
    double minSeconds, maxSeconds;
    double minPeakDb, maxPeakDb;
};

// Effects peak near -3 dBFS; the gunshot a little lower because dozens overlap; the music
// near -9 dBFS so effects sit above it.
constexpr Expectation kExpected[] = {
    {"Music", 30.0, 120.0, -10.5, -7.5}, {"Voz1", 0.6, 1.2, -4.0, -2.0},    {"Voz2", 0.6, 1.2, -4.0, -2.0},
    {"Voz3", 0.6, 1.2, -4.0, -2.0},      {"Voz4", 0.6, 1.2, -4.0, -2.0},    {"Voz5", 0.6, 1.2, -4.0, -2.0},
    {"Voz6", 0.6, 1.2, -4.0, -2.0},      {"Voz7", 0.6, 1.2, -4.0, -2.0},    {"Explosion", 1.2, 1.8, -4.0, -2.0},
    {"Granade", 0.6, 1.0, -4.0, -2.0},   {"Molotov", 0.8, 1.2, -4.0, -2.0}, {"Smoke", 0.8, 1.2, -4.0, -2.0},
    {"Fire", 0.15, 0.3, -8.0, -4.0},
};

TEST_F(SynthesizedSounds, EveryNameIsPresentExactlyOnce) {
    // The equal size together with a count of one for each name rules out missing, doubled and
    // extra clips alike.
    EXPECT_EQ(clips().size(), std::size(kExpected));
    for (const Expectation& e : kExpected) {
        const auto count =
            std::count_if(clips().begin(), clips().end(), [&](const PcmClip& c) { return c.name == e.name; });
        EXPECT_EQ(count, 1) << e.name;
    }
}

TEST_F(SynthesizedSounds, DurationsAndPeaksFitTheirRoles) {
    for (const Expectation& e : kExpected) {
        SCOPED_TRACE(e.name);
        const PcmClip* clip = find(e.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_GE(clip->seconds(), e.minSeconds);
        EXPECT_LE(clip->seconds(), e.maxSeconds);
        // For the common range of -4 to -2 dB this means a peak sample between roughly 20675 and
        // 26028.
        const double peakDb = toDb(peakOf(clip->samples) / 32768.0);
        EXPECT_GE(peakDb, e.minPeakDb);
        EXPECT_LE(peakDb, e.maxPeakDb);
    }
}

TEST_F(SynthesizedSounds, NoClipIsSilentOrOffCentre) {
    for (const PcmClip& clip : clips()) {
        SCOPED_TRACE(clip.name);
        ASSERT_FALSE(clip.samples.empty());
        // -35 dB is an RMS of about 583 out of 32768.
        EXPECT_GT(toDb(rmsOf(clip.samples) / 32768.0), -35.0);
        // The mean may lie at most about 65 steps from zero. A larger offset would waste headroom
        // and cause a step when the clip starts or stops.
        EXPECT_LT(std::abs(meanOf(clip.samples)), 0.002 * 32768.0);
    }
}

// Clamping shows up as runs pinned at the limits, or as flat tops at the clip's own peak
// when a signal was clamped before it was scaled down.
TEST_F(SynthesizedSounds, NothingIsHardClipped) {
    for (const PcmClip& clip : clips()) {
        SCOPED_TRACE(clip.name);
        const int peak = peakOf(clip.samples);
        std::size_t pinnedRun = 0, longestPinned = 0, flatRun = 0, longestFlat = 0;
        for (std::size_t i = 0; i < clip.samples.size(); ++i) {
            const int v = clip.samples[i];
            // -32767 counts as pinned too, since a clamp that is symmetric around zero stops there
            // and never reaches -32768.
            pinnedRun = (v >= 32767 || v <= -32767) ? pinnedRun + 1 : 0;
            longestPinned = std::max(longestPinned, pinnedRun);
            // Counts samples that repeat the one before them within 1 step of the clip's peak. A
            // stretch of k equal samples thus adds up to k - 1, and the limit below allows at most
            // 6 equal samples in a row.
            const bool atPeak = std::abs(v) >= peak - 1 && i > 0 && v == clip.samples[i - 1];
            flatRun = atPeak ? flatRun + 1 : 0;
            longestFlat = std::max(longestFlat, flatRun);
        }
        EXPECT_EQ(longestPinned, 0u);
        EXPECT_LT(longestFlat, 6u);
    }
}

TEST_F(SynthesizedSounds, OnlyTheMusicLoops) {
    for (const PcmClip& clip : clips()) {
        EXPECT_EQ(clip.loop, clip.name == "Music") << clip.name;
    }
}

TEST_F(SynthesizedSounds, EffectsFadeToSilenceSoStoppingDoesNotClick) {
    for (const PcmClip& clip : clips()) {
        if (clip.loop) continue;
        SCOPED_TRACE(clip.name);
        const std::size_t n = clip.samples.size();
        EXPECT_LT(std::abs(int{clip.samples.back()}), 100);
        // The last 44 samples are about 1 ms at 44100 Hz. The subtraction is unsigned, so the clip
        // must have at least that many samples for the check to look at its tail.
        EXPECT_LT(peakOf(clip.samples, n - 44), 400);
    }
}

// The music must run on across the loop point: the step from its last sample to its first
// is no bigger than the ordinary steps inside it, and it does not dip into silence there.
TEST_F(SynthesizedSounds, MusicJoinsItsEndToItsStart) {
    const PcmClip* music = find("Music");
    ASSERT_NE(music, nullptr);
    const auto& s = music->samples;
    ASSERT_GT(s.size(), 44100u);

    std::vector<int> steps;
    steps.reserve(s.size());
    // The samples are promoted to int before subtracting, so even a jump across the full range,
    // 65535, fits.
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts the 99th percentile at its index without sorting everything; with 1000 steps that is
    // index 990. The percentile is used instead of the maximum so that a few sharp attacks in the
    // music do not excuse a click at the loop point.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100), steps.end());
    const int p99 = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), p99);

    // 4410 samples are a tenth of a second at 44100 Hz. Both ends of the loop must stay above -40
    // dB there, an RMS of about 328.
    const std::size_t window = 4410;
    EXPECT_GT(toDb(rmsOf(s, s.size() - window) / 32768.0), -40.0);
    EXPECT_GT(toDb(rmsOf(s, 0, window) / 32768.0), -40.0);
}

// Guards against a short phrase tiled over and over: each quarter of the loop must differ
// from the others.
TEST_F(SynthesizedSounds, MusicVariesAcrossTheLoop) {
    const PcmClip* music = find("Music");
    ASSERT_NE(music, nullptr);
    // Integer division drops up to three samples at the end, so that all four quarters have the
    // same length and can be compared sample by sample.
    const std::size_t quarter = music->samples.size() / 4;
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
            const double r =
                correlation(music->samples.data() + a * quarter, music->samples.data() + b * quarter, quarter);
            EXPECT_LT(r, 0.8) << "quarters " << a << " and " << b;
        }
    }
}

// Four simple measures that describe how a clip sounds. Each is compared as a relative gap, so
// their different units do not matter.
struct Features {
    double seconds;
    double crossingsPerSecond;  // rough brightness / pitch
    double crest;               // peak over RMS: punchy or steady
    double energyCentre;        // where the energy sits, as a fraction of the length
};

Features featuresOf(const PcmClip& clip) {
    const auto& s = clip.samples;
    Features f{};
    f.seconds = clip.seconds();
    std::size_t crossings = 0;
    double energy = 0.0, moment = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Zero counts as positive, so touching zero from above is not a crossing.
        if (i > 0 && ((s[i - 1] < 0) != (s[i] < 0))) ++crossings;
        const double e = static_cast<double>(s[i]) * s[i];
        energy += e;
        moment += e * static_cast<double>(i);
    }
    f.crossingsPerSecond = static_cast<double>(crossings) / f.seconds;
    // The RMS is held at 1 or more so that a silent clip does not divide by zero.
    f.crest = peakOf(s) / std::max(rmsOf(s), 1.0);
    // The energy-weighted mean position over the length: samples {0, 0, 10, 0} have energy 100 and
    // moment 200, which gives 200 / 100 / 4 = 0.5.
    f.energyCentre = energy > 0.0 ? moment / energy / static_cast<double>(s.size()) : 0.0;
    return f;
}

// The difference as a share of the larger value: 1.0 against 0.95 gives 0.05. The tiny floor makes
// two zeros compare as equal instead of dividing zero by zero.
double relativeGap(double a, double b) {
    return std::abs(a - b) / std::max({std::abs(a), std::abs(b), 1e-9});
}

TEST_F(SynthesizedSounds, ClipsAreDistinctFromEachOther) {
    std::vector<Features> features;
    for (const PcmClip& clip : clips()) features.push_back(featuresOf(clip));
    for (std::size_t a = 0; a < clips().size(); ++a) {
        for (std::size_t b = a + 1; b < clips().size(); ++b) {
            const PcmClip& x = clips()[a];
            const PcmClip& y = clips()[b];
            SCOPED_TRACE(x.name + " vs " + y.name);
            const Features& fx = features[a];
            const Features& fy = features[b];
            // The largest of the four gaps decides, so two clips may agree in three measures as
            // long as they clearly differ in the fourth.
            const double gap = std::max(
                {relativeGap(fx.seconds, fy.seconds), relativeGap(fx.crossingsPerSecond, fy.crossingsPerSecond),
                 relativeGap(fx.crest, fy.crest), relativeGap(fx.energyCentre, fy.energyCentre)});
            EXPECT_GT(gap, 0.05);
            // Same waveform under two names (or one a copy of the other's start).
            const std::size_t n = std::min(x.samples.size(), y.samples.size());
            // The absolute value also catches an inverted copy. Both clips are compared from their
            // first sample over the shorter length.
            EXPECT_LT(std::abs(correlation(x.samples.data(), y.samples.data(), n)), 0.5);
        }
    }
}

TEST_F(SynthesizedSounds, EveryCallGivesTheSameSamples) {
    // A second synthesis in the same process, compared with the suite's clips. It would differ if
    // the generator carried state over from one call to the next or drew on an unseeded random
    // source.
    const std::vector<PcmClip> again = content::synthesizeSounds();
    ASSERT_EQ(again.size(), clips().size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        SCOPED_TRACE(clips()[i].name);
        EXPECT_EQ(again[i].name, clips()[i].name);
        EXPECT_EQ(again[i].sampleRate, clips()[i].sampleRate);
        EXPECT_EQ(again[i].loop, clips()[i].loop);
        EXPECT_TRUE(again[i].samples == clips()[i].samples);
    }
}

TEST(PcmClip, SecondsFollowSamplesAndRate) {
    PcmClip clip;
    clip.samples.assign(22050, 0);
    // 22050 samples at the default rate of 44100 last half a second; at 11025 the same samples
    // last two.
    EXPECT_FLOAT_EQ(clip.seconds(), 0.5f);
    clip.sampleRate = 11025;
    EXPECT_FLOAT_EQ(clip.seconds(), 2.0f);
    clip.sampleRate = 0;
    // A rate of 0 must give 0 seconds, not a division by zero.
    EXPECT_FLOAT_EQ(clip.seconds(), 0.0f);
}

// --- WAV files -------------------------------------------------------------------------

std::vector<unsigned char> readFile(const std::string& path) {
    // Binary mode keeps the bytes as they are on platforms that translate line endings. A file
    // that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes, starting from the highest: the bytes 44 AC 00
// 00 (hex) give 0xAC44, which is 44100. at() throws if the read runs past the end.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Four raw bytes as text; the caller must have checked that at + 4 lies within the file.
std::string tag(const std::vector<unsigned char>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

class WavFile : public ::testing::Test {
protected:
    // Runs after failed assertions too, so no file is left behind for a later run.
    void TearDown() override { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    // The test's own name is part of the path, so tests of this fixture do not share a file. It
    // can be read here because the fixture is constructed while its test is already current.
    std::string path_ = ::testing::TempDir() + "zb_sounds_test_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
};

TEST_F(WavFile, HeaderAndSamplesReadBack) {
    PcmClip extremes;
    extremes.name = "extremes";
    extremes.sampleRate = 22050;
    // Holds both ends of the 16-bit range, and values such as 0x1234 whose two bytes differ, so
    // that a swapped byte order would show.
    extremes.samples = {0, 1, -1, 32767, -32768, 0x1234, -0x4321};
    PcmClip empty;
    empty.name = "empty";
    PcmClip sweep;  // every byte pattern in both halves of a sample
    sweep.name = "sweep";
    for (int v = -32768; v <= 32767; v += 7) sweep.samples.push_back(static_cast<std::int16_t>(v));

    // All three clips go to the same path in turn, so each write must also fully replace the one
    // before it.
    for (const PcmClip* clip : {&extremes, &empty, &sweep}) {
        SCOPED_TRACE(clip->name);
        ASSERT_TRUE(content::writeWav(*clip, path()));
        const std::vector<unsigned char> b = readFile(path());
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip->samples.size() * 2);
        // A 44-byte header and two bytes per sample: the seven samples of `extremes` make 58
        // bytes. Asserted first because the reads below depend on that length.
        ASSERT_EQ(b.size(), 44u + dataBytes);
        EXPECT_EQ(tag(b, 0), "RIFF");
        // The size in the RIFF header leaves out the first 8 bytes, the tag and the size field
        // itself, so it is 36 plus the data.
        EXPECT_EQ(le(b, 4, 4), 36u + dataBytes);
        EXPECT_EQ(tag(b, 8), "WAVE");
        EXPECT_EQ(tag(b, 12), "fmt ");
        EXPECT_EQ(le(b, 16, 4), 16u);
        EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
        EXPECT_EQ(le(b, 22, 2), 1u);  // mono
        EXPECT_EQ(le(b, 24, 4), static_cast<std::uint32_t>(clip->sampleRate));
        // Bytes per second: one channel of two bytes, so 22050 Hz gives 44100.
        EXPECT_EQ(le(b, 28, 4), static_cast<std::uint32_t>(clip->sampleRate) * 2u);
        EXPECT_EQ(le(b, 32, 2), 2u);
        EXPECT_EQ(le(b, 34, 2), 16u);
        EXPECT_EQ(tag(b, 36), "data");
        EXPECT_EQ(le(b, 40, 4), dataBytes);
        std::vector<std::int16_t> back(clip->samples.size());
        for (std::size_t i = 0; i < back.size(); ++i) {
            // The cast restores the sign: -0x4321 is stored as 0xBCDF, read as 48351, and becomes
            // -17185 again.
            back[i] = static_cast<std::int16_t>(le(b, 44 + 2 * i, 2));
        }
        EXPECT_TRUE(back == clip->samples);
    }
}

TEST_F(WavFile, RewritingReplacesTheOldFile) {
    PcmClip longer;
    longer.samples.assign(1000, 7);
    PcmClip shorter;
    shorter.samples.assign(10, -7);
    ASSERT_TRUE(content::writeWav(longer, path()));
    ASSERT_TRUE(content::writeWav(shorter, path()));
    // Ten samples make 20 bytes of data. A writer that left the old file's tail in place would
    // still show the 2000 bytes of the longer clip.
    EXPECT_EQ(readFile(path()).size(), 44u + 20u);
}

TEST_F(WavFile, FailsCleanlyWhereItCannotWrite) {
    PcmClip clip;
    clip.samples.assign(100, 1);
    EXPECT_FALSE(content::writeWav(clip, "/nonexistent-zb-directory/clip.wav"));
    EXPECT_FALSE(content::writeWav(clip, ::testing::TempDir()));  // a directory
    EXPECT_FALSE(content::writeWav(clip, ""));

    // From here the path is fine and only the clip is unusable. Nothing was written to path()
    // earlier in this test, so the last check shows that a refused clip leaves no file behind.
    clip.sampleRate = 0;
    EXPECT_FALSE(content::writeWav(clip, path()));
    EXPECT_FALSE(std::ifstream(path()).good());
}

}  // namespace
