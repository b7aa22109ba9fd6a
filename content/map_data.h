// SPDX-License-Identifier: MIT
#pragma once
// A battle map as data: its routes, the road under them, the spawner, the scenery and
// the wave table. Loaded and checked in full at start-up, before any scene is built: a
// broken file stops the program with one message naming the file, the field and the
// value, so no frame ever sees a value outside the ranges below.

#include <string>
#include <utility>
#include <vector>

#include "engine/data_reader.h"

namespace content {

using DataError = engine::DataError;

struct MapPoint {
    float x = 0.0f, y = 0.0f;
};

struct MapObstacle {
    std::string kind;  // tree, rock, bush, crates, house
    float x = 0.0f, y = 0.0f, radius = 0.5f;
};

struct WaveRow {
    int maxEnemyCount = 0;
    float maxGenerationRate = 1.0f;
};

// What a map may hold. The world is centred on the origin; points may lie up to a whole
// world size from the centre (the spawner and the last nodes sit beyond the edge).
struct MapLimits {
    static constexpr int kThemes = 2;
    static constexpr float kMinWorld = 4.0f, kMaxWorld = 40.0f;
    static constexpr float kMinRoad = 0.1f, kMaxRoad = 4.0f;
    static constexpr std::size_t kMaxRoutes = 16, kMaxNodes = 256;
    // Consecutive nodes closer than this are one point: the walker would pass it at once.
    static constexpr float kMinLeg = 0.1f;
    // An exit this close to the spawner costs lives the moment an enemy appears.
    static constexpr float kMinExitDistance = 1.0f;
    static constexpr std::size_t kMinWaves = 7, kMaxWaves = 64;
    static constexpr int kMaxEnemyCount = 1000;
    static constexpr float kMinGenerationRate = 0.05f, kMaxGenerationRate = 60.0f;
    static constexpr std::size_t kMaxObstacles = 64;
    static constexpr float kMinObstacleRadius = 0.1f, kMaxObstacleRadius = 3.0f;
    static constexpr int kMaxStartMoney = 1000000;
    static constexpr int kMaxStartLives = 1000;
};

struct MapData {
    std::string file;
    std::string scene;  // "Scene01"
    std::string title;  // shown on the HUD: the map's name from the table of texts
    int theme = 0;
    float worldWidth = 16.0f, worldHeight = 9.0f;
    float roadWidth = 1.0f;
    MapPoint spawner;
    std::vector<std::vector<MapPoint>> routes;
    std::vector<MapObstacle> obstacles;
    std::vector<WaveRow> waves;
    int startMoney = 600;
    int startLives = 10;
};

// Parses and checks; throws DataError("FILE: field: what is wrong, not VALUE").
MapData parseMap(const std::string& jsonText, const std::string& fileName);
MapData loadMap(const std::string& path);
// A map's name for the player, from the table of texts; another scene is its own name.
std::string mapTitle(const std::string& scene);

}  // namespace content
