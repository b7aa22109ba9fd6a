// SPDX-License-Identifier: MIT
#pragma once
// What the frame benchmarks share: the N/M pairs they run, and the per-frame figures
// they report as counters.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace bench {

// N enemies in {250, 500, 1000, 2000, 4000} against M = 100 towers (the growth per
// added enemy), and M in {25, 50, 200} at N = 1000; timed by hand (only the frame
// and the releases that refill the field), in milliseconds.
// ZB_BENCH_FRAMES=K times exactly K frames per pair instead (under a profiler, where
// the time-based settling would stop after one frame).
template <class Fn>
void registerPairs(const char* name, Fn fn) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    for (int n : {250, 500, 1000, 2000, 4000}) b->Args({n, 100});
    for (int m : {25, 50, 200}) b->Args({1000, m});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    if (const char* k = std::getenv("ZB_BENCH_FRAMES"); k && std::atoi(k) > 0) b->Iterations(std::atoi(k));
}

// Timed frames of every run of each benchmark (Google Benchmark runs a function more
// than once while it settles the iteration count): what an instruction count taken
// over the timed region (callgrind --toggle-collect='*timedFrame*') is divided by.
inline std::map<std::string, std::int64_t>& timedFrames() {
    static std::map<std::string, std::int64_t> frames;
    return frames;
}

struct FrameStats {
    double seconds = 0.0;
    std::int64_t frames = 0;
    double bulletSum = 0.0;
    int bulletSamples = 0;

    void add(benchmark::State& state, double frameSeconds) {
        state.SetIterationTime(frameSeconds);
        seconds += frameSeconds;
        ++frames;
    }
    void sampleBullets(int count) {
        bulletSum += count;
        ++bulletSamples;
    }
    // frame_ms: mean time of one frame; bullets: shots in flight; kills_s: enemies
    // killed per second of game time (the work both sides must match).
    void report(benchmark::State& state, const char* name, int enemies, int towers, int kills) const {
        timedFrames()[std::string(name) + "/" + std::to_string(enemies) + "/" + std::to_string(towers)] += frames;
        if (frames == 0) return;
        state.counters["frame_ms"] = seconds * 1e3 / static_cast<double>(frames);
        state.counters["enemies"] = enemies;
        state.counters["towers"] = towers;
        state.counters["bullets"] = bulletSamples ? bulletSum / bulletSamples : 0.0;
        state.counters["kills_s"] = kills / (static_cast<double>(frames) / 60.0);
    }
};

void registerBattleFrame();
void registerBox2DBaseline();
void registerDrawnFrame();

}  // namespace bench
