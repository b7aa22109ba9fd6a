// SPDX-License-Identifier: MIT
#include "content/map_data.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/portable_math.h"
#include "engine/texts.h"

namespace content {

// Turns the JSON text of a battle map into a checked MapData. loadMap reads the file and passes
// the text to parseMap, where a MapReader fills the struct and fails on a value outside MapLimits.
// The order of reading matters: the world size comes first because every point is bounded by it,
// and the spawner comes before the routes because each route's exit is measured from it.
std::string mapTitle(const std::string& scene) {
    if (scene == "Scene01") return std::string(engine::tr(engine::Tx::MapScene01));
    if (scene == "Scene02") return std::string(engine::tr(engine::Tx::MapScene02));
    return scene;
}

using engine::DataValue;
using L = MapLimits;

namespace {

// The message in readObstacle spells out the same five names, so a new kind has to be added in
// both places.
const char* const kObstacleKinds[] = {"tree", "rock", "bush", "crates", "house"};

// Prints two digits after the point, so the 0.1 limit reads 0.10 in a message.
std::string oneDecimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

float distance(MapPoint a, MapPoint b) { return engine::portable::hypot(a.x - b.x, a.y - b.y); }

class MapReader {
public:
    explicit MapReader(MapData& m) : m_(m) {}

    // A point within a world size of the centre on each axis.
    MapPoint point(const DataValue& v) const {
        std::vector<DataValue> xy = v.list(2, 2);
        return {xy[0].number(-m_.worldWidth, m_.worldWidth), xy[1].number(-m_.worldHeight, m_.worldHeight)};
    }

    void read(const DataValue& top) {
        m_.scene = top["scene"].text(1, 64);
        m_.title = mapTitle(m_.scene);
        m_.theme = top.integer("theme", 0, L::kThemes - 1, 0);
        // Without a world block the 16 by 9 defaults of MapData stay, and points are then bounded
        // to 16 and 9 from the centre.
        if (auto world = top.find("world")) {
            m_.worldWidth = (*world)["width"].number(L::kMinWorld, L::kMaxWorld);
            m_.worldHeight = (*world)["height"].number(L::kMinWorld, L::kMaxWorld);
            world->done();
        }
        m_.roadWidth = top.number("roadWidth", L::kMinRoad, L::kMaxRoad, 1.0f);
        m_.spawner = point(top["spawner"]);

        for (const DataValue& route : top["routes"].list(1, L::kMaxRoutes)) readRoute(route);

        if (auto obstacles = top.find("obstacles"))
            for (const DataValue& o : obstacles->list(0, L::kMaxObstacles)) readObstacle(o);

        for (const DataValue& row : top["waves"].list(L::kMinWaves, L::kMaxWaves)) {
            WaveRow w;
            w.maxEnemyCount = row["maxEnemyCount"].integer(0, L::kMaxEnemyCount);
            w.maxGenerationRate = row["maxGenerationRate"].number(L::kMinGenerationRate, L::kMaxGenerationRate);
            row.done();
            m_.waves.push_back(w);
        }

        m_.startMoney = top.integer("startMoney", 0, L::kMaxStartMoney, 600);
        m_.startLives = top.integer("startLives", 1, L::kMaxStartLives, 10);
        top.done();
    }

private:
    void readRoute(const DataValue& route) {
        std::vector<DataValue> nodes = route.list(2, L::kMaxNodes);
        std::vector<MapPoint> points;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            MapPoint p = point(nodes[n]);
            // The first node has no predecessor, so the check starts at the second. Nodes at (0,
            // 0) and (0.05, 0) are 0.05 apart, under 0.1, and the failure is raised on the later
            // one.
            if (n > 0 && distance(p, points.back()) < L::kMinLeg)
                nodes[n].fail("is where the node before it is (" + oneDecimal(distance(p, points.back())) +
                              " apart; consecutive nodes must be at least " + oneDecimal(L::kMinLeg) + " apart)");
            points.push_back(p);
        }
        // Enemies leave the field on reaching the next-to-last node; the last one only
        // gives the direction of the final turn.
        const MapPoint exit = points[points.size() - 2];
        // The list holds at least two nodes, so the index cannot drop below zero. In a route of
        // exactly two the exit is the first node, which must then lie 1.0 or more from the
        // spawner.
        if (distance(exit, m_.spawner) < L::kMinExitDistance)
            nodes[nodes.size() - 2].fail("is the route's exit, and it lies " + oneDecimal(distance(exit, m_.spawner)) +
                                         " from the spawner; it must be at least " +
                                         oneDecimal(L::kMinExitDistance) + " away");
        m_.routes.push_back(std::move(points));
    }

    void readObstacle(const DataValue& o) {
        MapObstacle ob;
        ob.kind = o.text("kind", 1, 16, "rock");
        bool known = false;
        for (const char* k : kObstacleKinds) known = known || ob.kind == k;
        // A missing kind became "rock" above and passes, so this is reached only with a kind the
        // file itself gives.
        if (!known) o["kind"].fail("must be tree, rock, bush, crates or house, not " + o["kind"].shown());
        ob.x = o["x"].number(-m_.worldWidth, m_.worldWidth);
        ob.y = o["y"].number(-m_.worldHeight, m_.worldHeight);
        ob.radius = o["radius"].number(L::kMinObstacleRadius, L::kMaxObstacleRadius);
        o.done();
        m_.obstacles.push_back(ob);
    }

    MapData& m_;
};

}  // namespace

// A failure leaves by exception, so a half-filled map is dropped here and no caller receives it.
MapData parseMap(const std::string& text, const std::string& file) {
    const nlohmann::json j = engine::parseDataText(text, file);
    MapData m;
    m.file = file;
    MapReader(m).read(DataValue(j, file));
    return m;
}

MapData loadMap(const std::string& path) { return parseMap(engine::readDataFile(path), path); }

}  // namespace content
