// BM_DrawnFrame/N/M: one drawn frame of a late-round battle on the real map (every
// enemy class and every weapon in turn, N enemies, M towers), at 1280x720 through the
// game's own renderer on the window back end, the GPU renderer the game draws with
// (a software rasterizer where the machine has no GPU). Timed: the whole frame, the
// simulation, the drawing and the present, which waits for the rasterizer. Reported:
// the median and the 99th percentile of the frame times, as a player feels them.
//
// Needs a display: run it under `xvfb-run -a -s "-screen 0 1280x720x24"`; with
// LP_NUM_THREADS=0 the software rasterizer draws on this one thread.
// ZB_BENCH_SHOT=DIR saves the last measured frame of each pair as DIR/drawn-N-M.png,
// so two builds can be compared on exactly the picture they timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/battle.h"
#include "bench/bench.h"
#include "bench/field.h"
#include "engine/image_io.h"
#include "engine/platform/platforms.h"

namespace bench {

namespace {

constexpr int kMeasuredFrames = 600;

[[gnu::noinline]] void timedFrame(Battle& battle) {
    battle.engine().frame();
    battle.refill();
}

void BM_DrawnFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    // The bench never plays its sounds.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static engine::Log platformLog;
    platformLog.setEcho(false);
    engine::platform::WindowOptions window;
    window.width = 1280;
    window.height = 720;
    auto platform = engine::platform::makeWindowPlatform(window, platformLog);
    if (!platform) {
        state.SkipWithError("no window can open: run under xvfb-run");
        return;
    }
    const Field field = makeField(n, m);
    BattleOptions options;
    options.lateRound = true;
    options.round = 20;
    options.platform = std::move(platform);
    Battle battle(field, std::move(options));
    for (int i = 0; i < kWarmUpFrames; ++i) {
        battle.engine().frame();
        battle.refill();
    }
    std::vector<double> ms;
    ms.reserve(kMeasuredFrames);
    FrameStats stats;
    const char* shotDir = std::getenv("ZB_BENCH_SHOT");
    const bool shoot = shotDir && *shotDir;
    std::int64_t frame = 0;
    for (auto _ : state) {
        // Reading a frame back costs time: only the last one, and only when asked.
        if (shoot && ++frame == static_cast<std::int64_t>(state.max_iterations))
            battle.engine().platform().setPictureWanted(true);
        auto t0 = std::chrono::steady_clock::now();
        timedFrame(battle);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        stats.add(state, s);
        ms.push_back(s * 1e3);
    }
    if (shoot) {
        engine::Image shot;
        std::string path = std::string(shotDir) + "/drawn-" + std::to_string(n) + "-" + std::to_string(m) + ".png";
        if (!battle.engine().platform().capture(shot) || !engine::writePng(shot, path, false))
            state.SkipWithError(("cannot save the frame to " + path).c_str());
        battle.engine().platform().setPictureWanted(false);
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    stats.report(state, "BM_DrawnFrame", n, m, 0);
}

}  // namespace

void registerDrawnFrame() {
    int frames = kMeasuredFrames;
    if (const char* k = std::getenv("ZB_BENCH_FRAMES"); k && std::atoi(k) > 0) frames = std::atoi(k);
    benchmark::RegisterBenchmark("BM_DrawnFrame", BM_DrawnFrame)
        ->Args({50, 20})
        ->Args({50, 40})
        ->Iterations(frames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
