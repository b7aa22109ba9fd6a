// SPDX-License-Identifier: MIT
// Any bytes as a battle map: either refused with a DataError, or read into a map every
// value of which lies within the limits a battle can play.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/map_data.h"

namespace {

using L = content::MapLimits;

// Both ends count as inside, while NaN and the infinities fail, so a value that passes is safe to
// use in the distance checks further down.
bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool playable(const content::MapData& m) {
    if (!within(m.worldWidth, L::kMinWorld, L::kMaxWorld) || !within(m.worldHeight, L::kMinWorld, L::kMaxWorld))
        return false;
    if (!within(m.roadWidth, L::kMinRoad, L::kMaxRoad) || m.theme < 0 || m.theme >= L::kThemes) return false;
    // The bounds are symmetric about the origin and span twice the world size: a worldWidth of 20
    // accepts x from -20 to 20. The sizes must already have passed the check above, since they
    // serve as limits here.
    auto inReach = [&](float x, float y) {
        return within(x, -m.worldWidth, m.worldWidth) && within(y, -m.worldHeight, m.worldHeight);
    };
    if (!inReach(m.spawner.x, m.spawner.y)) return false;
    if (m.routes.empty() || m.routes.size() > L::kMaxRoutes) return false;
    for (auto& route : m.routes) {
        // Two nodes are the minimum because the exit check below reads index size() - 2, which
        // would wrap around for a shorter route.
        if (route.size() < 2 || route.size() > L::kMaxNodes) return false;
        for (std::size_t i = 0; i < route.size(); ++i) {
            if (!inReach(route[i].x, route[i].y)) return false;
            // Only neighbouring nodes are compared, so a route may cross or revisit an earlier
            // point.
            if (i > 0 && std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y) < L::kMinLeg) return false;
        }
        // The distance to the spawner is taken from the node before the last; on a two-node route
        // that is the first node.
        const auto& exit = route[route.size() - 2];
        if (std::hypot(exit.x - m.spawner.x, exit.y - m.spawner.y) < L::kMinExitDistance) return false;
    }
    if (m.waves.size() < L::kMinWaves || m.waves.size() > L::kMaxWaves) return false;
    for (auto& w : m.waves)
        if (w.maxEnemyCount < 0 || w.maxEnemyCount > L::kMaxEnemyCount ||
            !within(w.maxGenerationRate, L::kMinGenerationRate, L::kMaxGenerationRate))
            return false;
    for (auto& o : m.obstacles)
        if (!inReach(o.x, o.y) || !within(o.radius, L::kMinObstacleRadius, L::kMaxObstacleRadius)) return false;
    return m.startLives >= 1 && m.startLives <= L::kMaxStartLives && m.startMoney >= 0 &&
           m.startMoney <= L::kMaxStartMoney && !m.scene.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    content::MapData map;
    try {
        map = content::parseMap(text, "fuzz.json");
    } catch (const content::DataError&) {
        return 0;
    }
    // The trap turns a map that was accepted but breaks a limit into a crash the fuzzer records.
    // An exception other than DataError also escapes and ends the run.
    if (!playable(map)) __builtin_trap();
    return 0;
}
