#pragma once
// What the two frame benchmarks share: the N/M pairs they run, and the per-frame
// figures they report as counters.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

// Every pair of N enemies in {250, 500, 1000, 2000} and M towers in {25, 50, 100, 200},
// timed by hand (only the frame itself), in milliseconds.
template <class Fn>
void registerPairs(const char* name, Fn fn) {
    benchmark::RegisterBenchmark(name, fn)
        ->ArgsProduct({{250, 500, 1000, 2000}, {25, 50, 100, 200}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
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
    void report(benchmark::State& state, int enemies, int towers, int kills) const {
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

}  // namespace bench
