#include "bench/field.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

constexpr int kLaneColumns = 4;
constexpr float kLaneWidth = 40.0f;
constexpr float kLaneHeight = 8.0f;

Route laneRoute(int lane) {
    const float ox = static_cast<float>(lane % kLaneColumns) * kLaneWidth;
    const float oy = static_cast<float>(lane / kLaneColumns) * kLaneHeight;
    Route r;
    for (Point p : {Point{0, 0}, Point{8, 0}, Point{8, 3}, Point{16, 3}, Point{16, 0}, Point{24, 0}, Point{24, 3},
                    Point{32, 3}, Point{33, 3}})
        r.nodes.push_back({ox + p.x, oy + p.y});
    return r;
}

float legLength(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

float walkLength(const Route& route) {
    float total = 0.0f;
    for (std::size_t i = 0; i + 2 < route.nodes.size(); ++i) total += legLength(route.nodes[i], route.nodes[i + 1]);
    return total;
}

EnemyStart pointAlong(const Field& field, int route, float distance) {
    const Route& r = field.routes[static_cast<std::size_t>(route)];
    float left = distance;
    for (std::size_t i = 0; i + 2 < r.nodes.size(); ++i) {
        Point a = r.nodes[i], b = r.nodes[i + 1];
        float len = legLength(a, b);
        if (left <= len) {
            float t = len > 0.0f ? left / len : 0.0f;
            return {route, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, static_cast<int>(i) + 1};
        }
        left -= len;
    }
    return {route, r.nodes[r.nodes.size() - 2], static_cast<int>(r.nodes.size()) - 2};
}

Field makeField(int enemies, int towers) {
    Field f;
    const int lanes = std::max(1, (enemies + kEnemiesPerLane - 1) / kEnemiesPerLane);
    for (int i = 0; i < lanes; ++i) f.routes.push_back(laneRoute(i));
    const float walk = walkLength(f.routes[0]);

    // Evenly along each lane, as a steady stream of arrivals would leave them.
    for (int k = 0; k < enemies; ++k) {
        int lane = k % lanes;
        int onLane = enemies / lanes + (lane < enemies % lanes ? 1 : 0);
        int j = k / lanes;
        f.enemies.push_back(pointAlong(f, lane, (static_cast<float>(j) + 0.5f) * walk / static_cast<float>(onLane)));
    }

    for (int t = 0; t < towers; ++t) {
        int lane = t % lanes;
        int onLane = towers / lanes + (lane < towers % lanes ? 1 : 0);
        int j = t / lanes;
        float d = (static_cast<float>(j) + 0.5f) * walk / static_cast<float>(onLane);
        EnemyStart at = pointAlong(f, lane, d);
        const Route& r = f.routes[static_cast<std::size_t>(lane)];
        Point a = r.nodes[static_cast<std::size_t>(at.nodeID - 1)], b = r.nodes[static_cast<std::size_t>(at.nodeID)];
        float len = legLength(a, b);
        float side = j % 2 == 0 ? 1.0f : -1.0f;
        // Square to the leg the spot is on.
        float nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
        f.towers.push_back({at.at.x + side * kTowerOffset * nx, at.at.y + side * kTowerOffset * ny});
    }
    return f;
}

}  // namespace bench
