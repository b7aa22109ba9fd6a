#include "content/map_data.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace content {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw DataError(file + ": " + what); }

float number(const json& j, const char* key, const std::string& where, const std::string& file) {
    if (!j.contains(key) || !j[key].is_number()) fail(file, where + " needs a number \"" + key + "\"");
    auto v = j[key].get<double>();
    if (!std::isfinite(v)) fail(file, where + " has a non-finite \"" + key + "\"");
    return static_cast<float>(v);
}

MapPoint point(const json& j, const std::string& where, const std::string& file) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        fail(file, where + " must be a point [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

}  // namespace

static MapData parseChecked(const json& j, const std::string& file) {
    if (!j.is_object()) fail(file, "the top level must be an object");

    MapData m;
    m.file = file;
    if (!j.contains("scene") || !j["scene"].is_string()) fail(file, "missing \"scene\" (the battle scene's name)");
    m.scene = j["scene"].get<std::string>();
    m.title = j.value("title", m.scene);
    m.theme = j.value("theme", 0);
    if (j.contains("world")) {
        m.worldWidth = number(j["world"], "width", "\"world\"", file);
        m.worldHeight = number(j["world"], "height", "\"world\"", file);
    }
    if (j.contains("roadWidth")) m.roadWidth = number(j, "roadWidth", "the map", file);
    if (m.roadWidth <= 0.0f) fail(file, "\"roadWidth\" must be above 0");

    if (!j.contains("spawner")) fail(file, "missing \"spawner\" (the spawner's position)");
    m.spawner = point(j["spawner"], "\"spawner\"", file);

    if (!j.contains("routes") || !j["routes"].is_array() || j["routes"].empty())
        fail(file, "missing \"routes\": at least one route is needed");
    for (std::size_t r = 0; r < j["routes"].size(); ++r) {
        const json& route = j["routes"][r];
        std::string where = "route " + std::to_string(r + 1);
        if (!route.is_array()) fail(file, where + " must be a list of points");
        if (route.size() < 2) fail(file, where + " has " + std::to_string(route.size()) + " node(s); a route needs at least 2");
        std::vector<MapPoint> nodes;
        for (std::size_t n = 0; n < route.size(); ++n)
            nodes.push_back(point(route[n], where + " node " + std::to_string(n + 1), file));
        m.routes.push_back(std::move(nodes));
    }

    if (j.contains("obstacles")) {
        if (!j["obstacles"].is_array()) fail(file, "\"obstacles\" must be a list");
        for (const json& o : j["obstacles"]) {
            MapObstacle ob;
            ob.kind = o.value("kind", "rock");
            ob.x = number(o, "x", "an obstacle", file);
            ob.y = number(o, "y", "an obstacle", file);
            ob.radius = number(o, "radius", "an obstacle", file);
            if (ob.radius <= 0.0f) fail(file, "an obstacle's radius must be above 0");
            m.obstacles.push_back(ob);
        }
    }

    if (!j.contains("waves") || !j["waves"].is_array()) fail(file, "missing \"waves\" (the wave table)");
    for (std::size_t w = 0; w < j["waves"].size(); ++w) {
        const json& row = j["waves"][w];
        std::string where = "wave row " + std::to_string(w + 1);
        if (!row.contains("maxEnemyCount") || !row["maxEnemyCount"].is_number_integer())
            fail(file, where + " needs an integer \"maxEnemyCount\"");
        WaveRow wr;
        wr.maxEnemyCount = row["maxEnemyCount"].get<int>();
        wr.maxGenerationRate = number(row, "maxGenerationRate", where, file);
        if (wr.maxGenerationRate < 0.0f) fail(file, where + " has a negative \"maxGenerationRate\"");
        m.waves.push_back(wr);
    }
    if (m.waves.size() < 7)
        fail(file, "the wave table has " + std::to_string(m.waves.size()) +
                       " row(s); it needs at least 7, one per enemy class");

    m.startMoney = j.value("startMoney", 600);
    m.startLives = j.value("startLives", 10);
    return m;
}

MapData parseMap(const std::string& text, const std::string& file) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        fail(file, std::string("not valid JSON (") + e.what() + ")");
    }
    try {
        return parseChecked(j, file);
    } catch (const json::exception& e) {
        // A member of the wrong type (a string where a number belongs, say).
        fail(file, std::string("a value has the wrong type (") + e.what() + ")");
    }
}

MapData loadMap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return parseMap(s.str(), path);
}

}  // namespace content
