// SPDX-License-Identifier: MIT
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
//
// BM_DrawnFloor/N/M: the floor of the same drawing, on the same window and renderer:
// the same battle brought to the same frame, then everything but the camera and the
// map put away and as many sprites as that frame drew placed over the map as plain
// 48-pixel copies of a figure's picture. The map is copied as the renderer copies it,
// the sprites cost what a copy costs, and the present is the same; what the game's
// frame costs beyond it is what its figures, effects and HUD ask on top of copies.
// ZB_BENCH_DRAWING=gpu or software forces a renderer for both, as --renderer does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/battle.h"
#include "bench/bench.h"
#include "bench/field.h"
#include "engine/camera.h"
#include "engine/image_io.h"
#include "engine/platform/platforms.h"
#include "engine/platform/turned_picture.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"

namespace bench {

namespace {

constexpr int kMeasuredFrames = 600;

[[gnu::noinline]] void timedFrame(Battle& battle) {
    battle.engine().frame();
    battle.refill();
}

// The floor keeps its field as it is: nothing comes back on it.
[[gnu::noinline]] void timedFrameOfTheFloor(Battle& battle) { battle.engine().frame(); }

std::unique_ptr<engine::Platform> openWindow(engine::Log& log) {
    engine::platform::WindowOptions window;
    window.width = 1280;
    window.height = 720;
    if (const char* d = std::getenv("ZB_BENCH_DRAWING")) {
        if (std::string(d) == "gpu") window.drawing = engine::platform::Drawing::Gpu;
        if (std::string(d) == "software") window.drawing = engine::platform::Drawing::Software;
    }
    return engine::platform::makeWindowPlatform(window, log);
}

// What the frame draws in the world: enabled sprites with a picture on active objects.
int spritesShown(engine::Engine& e) {
    int n = 0;
    for (engine::SpriteRenderer* r : e.scene().findAll<engine::SpriteRenderer>())
        n += r->enabled() && r->sprite && r->sprite->image;
    return n;
}

// Everything but the camera and the map put away, and `count` plain copies of a
// figure's picture, 48 pixels a side on screen, spread over the map in rows.
void leaveTheFloor(engine::Engine& e, int count) {
    engine::Scene& s = e.scene();
    for (const auto& o : s.objects())
        if (!o->parent() && o->name() != "Main Camera" && o->name() != "Map") o->setActive(false);
    auto* camera = s.findFirst<engine::Camera>();
    auto picture = e.resources().load<const engine::Sprite>("soldier1_run_0");
    if (!camera || !picture || !picture->image) return;
    const float ppu = 720.0f / (2.0f * camera->orthographicSize);
    // The figure made 48 pixels a side once, then drawn texel for pixel.
    const float shrink = 48.0f / static_cast<float>(picture->image->width);
    engine::platform::TurnedPicture small = engine::platform::turnPicture(*picture->image, {0.5f, 0.5f}, 0.0f, shrink, shrink);
    auto copy = std::make_shared<engine::Sprite>();
    copy->name = "floor sprite";
    copy->image = std::make_shared<const engine::Image>(std::move(small.image));
    copy->pixelsPerUnit = ppu;
    const engine::Vec3 c = camera->transform().position();
    const float width = 1280.0f / ppu, height = 720.0f / ppu;
    const int perRow = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(count) * width / height)));
    const int rows = (count + perRow - 1) / perRow;
    for (int i = 0; i < count; ++i) {
        const int col = i % perRow, row = i / perRow;
        engine::Object& o = s.create("floor sprite");
        // On whole pixels, so each copy is the picture's own size, never scaled.
        const float x = std::round((static_cast<float>(col) + 0.5f) * 1280.0f / static_cast<float>(perRow));
        const float y = std::round((static_cast<float>(row) + 0.5f) * 720.0f / static_cast<float>(rows));
        o.transform().setPosition({c.x + (x - 640.0f) / ppu, c.y - (y - 360.0f) / ppu, 0});
        o.add<engine::SpriteRenderer>().sprite = copy;
    }
}

void timeFrames(benchmark::State& state, Battle& battle, const char* name, int n, int m, bool floor) {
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
        if (floor)
            timedFrameOfTheFloor(battle);
        else
            timedFrame(battle);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        stats.add(state, s);
        ms.push_back(s * 1e3);
    }
    if (shoot) {
        engine::Image shot;
        std::string path = std::string(shotDir) + "/" + (floor ? "floor-" : "drawn-") +
                           std::to_string(n) + "-" + std::to_string(m) + ".png";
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
    stats.report(state, name, n, m, 0);
}

void drawn(benchmark::State& state, bool floor) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    // The bench never plays its sounds.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static engine::Log platformLog;
    platformLog.setEcho(false);
    auto platform = openWindow(platformLog);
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
    if (floor) {
        const int sprites = spritesShown(battle.engine());
        leaveTheFloor(battle.engine(), sprites);
        state.counters["sprites"] = sprites;
        for (int i = 0; i < 5; ++i) battle.engine().frame();  // the copies uploaded, the backdrop made
    }
    timeFrames(state, battle, floor ? "BM_DrawnFloor" : "BM_DrawnFrame", n, m, floor);
}

void BM_DrawnFrame(benchmark::State& state) { drawn(state, false); }
void BM_DrawnFloor(benchmark::State& state) { drawn(state, true); }

}  // namespace

void registerDrawnFrame() {
    int frames = kMeasuredFrames;
    if (const char* k = std::getenv("ZB_BENCH_FRAMES"); k && std::atoi(k) > 0) frames = std::atoi(k);
    using Bench = void (*)(benchmark::State&);
    for (auto [name, fn] : {std::pair<const char*, Bench>{"BM_DrawnFrame", BM_DrawnFrame},
                            std::pair<const char*, Bench>{"BM_DrawnFloor", BM_DrawnFloor}})
        benchmark::RegisterBenchmark(name, fn)
            ->Args({50, 20})
            ->Args({50, 40})
            ->Iterations(frames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
