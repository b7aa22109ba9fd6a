// SPDX-License-Identifier: MIT
#include "bench/field.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "content/game_data.h"
#include "content/scenes.h"

namespace bench {

namespace {

constexpr int kTileColumns = 8;
// Between copies, so no tower reaches into the next copy of the map.
constexpr float kTileGap = 4.0f;
// Candidate tower spots: every this far along each route, on both sides.
constexpr float kSpotStep = 0.75f;
constexpr float kSpotClearance = 0.12f;  // beyond touching the road edge

float length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

float segmentDistance(Point p, Point a, Point b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

content::MapData moved(const content::MapData& map, float dx, float dy) {
    content::MapData m = map;
    m.spawner = {map.spawner.x + dx, map.spawner.y + dy};
    for (auto& route : m.routes)
        for (auto& n : route) n = {n.x + dx, n.y + dy};
    for (auto& o : m.obstacles) o.x += dx, o.y += dy;
    return m;
}

// The legs the road is built along: spawner to the first node, then node to node.
std::vector<std::pair<Point, Point>> legsOf(const content::MapData& map) {
    std::vector<std::pair<Point, Point>> legs;
    for (auto& route : map.routes) {
        Point prev{map.spawner.x, map.spawner.y};
        for (auto& n : route) {
            Point next{n.x, n.y};
            if (length(prev, next) > 0.0f) legs.emplace_back(prev, next);
            prev = next;
        }
    }
    return legs;
}

// Free ground a tower may stand on, in the map's own coordinates: off the road and
// the scenery, inside the map, apart from each other; in an order that spreads the
// first few over the whole map.
std::vector<Point> towerSpots(const content::MapData& map, float towerRadius) {
    const auto legs = legsOf(map);
    const float fromRoad = map.roadWidth * 0.5f + towerRadius + kSpotClearance;
    auto free = [&](Point p, const std::vector<Point>& taken) {
        if (std::fabs(p.x) > map.worldWidth * 0.5f - towerRadius || std::fabs(p.y) > map.worldHeight * 0.5f - towerRadius)
            return false;
        for (auto& [a, b] : legs)
            if (segmentDistance(p, a, b) < fromRoad) return false;
        for (auto& o : map.obstacles)
            if (length(p, {o.x, o.y}) < o.radius + towerRadius) return false;
        for (Point t : taken)
            if (length(p, t) < 2.0f * towerRadius + kSpotClearance) return false;
        return true;
    };
    std::vector<Point> spots;
    for (auto& [a, b] : legs) {
        float len = length(a, b);
        float nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
        for (float d = kSpotStep * 0.5f; d < len; d += kSpotStep)
            for (float side : {1.0f, -1.0f}) {
                Point p{a.x + (b.x - a.x) * d / len + side * fromRoad * nx, a.y + (b.y - a.y) * d / len + side * fromRoad * ny};
                if (free(p, spots)) spots.push_back(p);
            }
    }
    // A stride prime to the count visits every spot once, far apart in turn.
    std::vector<Point> spread;
    const std::size_t n = spots.size();
    std::size_t stride = std::max<std::size_t>(1, n * 3 / 8);
    while (n > 0 && std::gcd(stride, n) != 1) ++stride;
    for (std::size_t i = 0; i < n; ++i) spread.push_back(spots[(i * stride) % n]);
    return spread;
}

}  // namespace

float walkLength(const Route& route) {
    float total = 0.0f;
    Point prev = route.start;
    for (std::size_t i = 0; i + 1 < route.nodes.size(); ++i) {
        total += length(prev, route.nodes[i]);
        prev = route.nodes[i];
    }
    return total;
}

EnemyStart pointAlong(const Field& field, int route, float distance) {
    const Route& r = field.routes[static_cast<std::size_t>(route)];
    float left = distance;
    Point a = r.start;
    for (std::size_t i = 0; i + 1 < r.nodes.size(); ++i) {
        Point b = r.nodes[i];
        float len = length(a, b);
        if (left <= len) {
            float t = len > 0.0f ? left / len : 0.0f;
            return {route, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, static_cast<int>(i)};
        }
        left -= len;
        a = b;
    }
    return {route, a, static_cast<int>(r.nodes.size()) - 2};
}

Field makeField(int enemies, int towers, const std::string& mapName) {
    Field f;
    f.map = content::loadMap(content::defaultDataDir() + "/maps/" + mapName + ".json");
    const int tiles = std::max(1, (enemies + kEnemiesPerTile - 1) / kEnemiesPerTile);
    const float pitchX = f.map.worldWidth + kTileGap, pitchY = f.map.worldHeight + kTileGap;
    f.routesPerTile = static_cast<int>(f.map.routes.size());
    for (int t = 0; t < tiles; ++t) {
        content::MapData m =
            moved(f.map, static_cast<float>(t % kTileColumns) * pitchX, -static_cast<float>(t / kTileColumns) * pitchY);
        for (auto& route : m.routes) {
            Route r;
            r.start = {m.spawner.x, m.spawner.y};
            for (auto& n : route) r.nodes.push_back({n.x, n.y});
            f.routes.push_back(std::move(r));
        }
        // As the battle scene lays them: a box along each leg, a disc at its end.
        for (auto& [a, b] : legsOf(m)) {
            float len = length(a, b);
            f.roadBoxes.push_back({{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, std::atan2(b.y - a.y, b.x - a.x), len, m.roadWidth});
            f.discs.push_back({b, m.roadWidth * 0.5f});
        }
        for (auto& o : m.obstacles) f.discs.push_back({{o.x, o.y}, o.radius});
        f.tiles.push_back(std::move(m));
    }

    // Evenly along each route of each copy, as a steady stream of arrivals leaves them.
    const int routeCount = static_cast<int>(f.routes.size());
    for (int k = 0; k < enemies; ++k) {
        int route = k % routeCount;
        int onRoute = enemies / routeCount + (route < enemies % routeCount ? 1 : 0);
        int j = k / routeCount;
        float walk = walkLength(f.routes[static_cast<std::size_t>(route)]);
        f.enemies.push_back(pointAlong(f, route, (static_cast<float>(j) + 0.5f) * walk / static_cast<float>(onRoute)));
    }

    const std::vector<Point> spots = towerSpots(f.map, tunings().towerRadius);
    for (int t = 0; t < towers && !spots.empty(); ++t) {
        const int tile = t % tiles;
        Point s = spots[static_cast<std::size_t>(t / tiles) % spots.size()];
        const content::MapData& m = f.tiles[static_cast<std::size_t>(tile)];
        f.towers.push_back({s.x + (m.spawner.x - f.map.spawner.x), s.y + (m.spawner.y - f.map.spawner.y)});
    }
    return f;
}

}  // namespace bench
