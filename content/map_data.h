#pragma once
// A battle map as data: its routes, the road under them, the spawner, the scenery and
// the wave table. Loaded and checked when the scene is built; a broken file stops the
// program with one message naming the file and the fault.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace content {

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

struct MapData {
    std::string file;
    std::string scene;  // "Scene01"
    std::string title;  // shown on the HUD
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

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses and checks; throws DataError("FILE: what is wrong").
MapData parseMap(const std::string& jsonText, const std::string& fileName);
MapData loadMap(const std::string& path);

}  // namespace content
