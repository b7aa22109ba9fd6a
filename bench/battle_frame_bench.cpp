// SPDX-License-Identifier: MIT
// BM_BattleFrame/N/M: one frame of a real battle (see battle.h) with N enemies walking
// the routes of the map's copies and M pistol towers firing, on a headless engine (the
// quiet base Platform: nothing is drawn, sounds are only recorded). Timed: the frame,
// and the releases that bring the field back to N enemies, as a spawner's releases
// are part of a match's frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/battle.h"
#include "bench/bench.h"
#include "bench/field.h"

namespace bench {

namespace {

// The timed region, as one function a profiler can collect alone.
[[gnu::noinline]] void timedFrame(Battle& battle) {
    battle.engine().frame();
    battle.refill();
}

void BM_BattleFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const Field field = makeField(n, m);
    Battle battle(field, {});
    for (int i = 0; i < kWarmUpFrames; ++i) {
        battle.engine().frame();
        battle.refill();
    }
    const int killedBefore = battle.engine().counters().get("enemiesKilled");
    FrameStats stats;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        timedFrame(battle);
        auto t1 = std::chrono::steady_clock::now();
        stats.add(state, std::chrono::duration<double>(t1 - t0).count());
        // Sampled, not counted every frame: the counts walk every object.
        if (stats.frames % 8 == 1) {
            stats.sampleBullets(battle.bulletCount());
            // The real spawner adds its own wave on top of the N kept here.
            if (battle.enemyCount() < n) {
                state.SkipWithError("the enemy population drifted");
                break;
            }
        }
    }
    stats.report(state, "BM_BattleFrame", n, m, battle.engine().counters().get("enemiesKilled") - killedBefore);
}

}  // namespace

void registerBattleFrame() { registerPairs("BM_BattleFrame", BM_BattleFrame); }

}  // namespace bench
