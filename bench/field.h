#pragma once
// The battle field both frame benchmarks run on, as plain numbers so the Box2D
// baseline walks exactly the routes the game's enemies walk.
//
// Lanes of one zigzag route each, 50 enemies to a lane: more enemies means more
// lanes, not a more crowded road, so the cost measured per enemy is the engine's and
// not that of ever denser overlaps. Towers go round the lanes in turn, on spots just
// off the road, alternating sides. The tunings are the pistol's and the enemy
// template's (data/weapons.json, content/templates.cpp).

#include <vector>

namespace bench {

inline constexpr int kEnemiesPerLane = 50;
inline constexpr float kEnemySpeed = 1.1f;
inline constexpr float kEnemyRadius = 0.32f;
// A first-round soldier (EnemyGenerator::LifeFor): four pistol hits.
inline constexpr int kEnemyLife = 19;
inline constexpr float kTowerRadius = 0.42f;
inline constexpr float kTowerOffset = 1.2f;  // from the middle of the road
inline constexpr float kFirePointY = 0.45f;
inline constexpr float kFireRate = 0.55f;
inline constexpr float kFireRange = 2.0f;
inline constexpr int kFireDano = 6;
inline constexpr int kMagazine = 7;
inline constexpr float kReloadSeconds = 1.5f;
inline constexpr float kBulletSpeed = 2.2f;
inline constexpr float kBulletMass = 0.05f;
inline constexpr float kBulletDamping = 4.0f;
inline constexpr float kBulletRadius = 0.1f;
inline constexpr float kSoldierRemovalSeconds = 0.5f;
// Frames run before measuring: magazines cycle and the shots in flight level off.
inline constexpr int kWarmUpFrames = 300;

// Towers placed one after another are out of step with each other: each starts with
// a different number of shots left, so the reloads do not all fall on one frame.
inline int staggeredMagazine(int tower) { return 1 + tower % kMagazine; }

struct Point {
    float x = 0.0f, y = 0.0f;
};

// Walked node to node; the last node only gives the direction of the final turn, as
// in the game, so an enemy leaves on reaching the one before it.
struct Route {
    std::vector<Point> nodes;
};

struct EnemyStart {
    int route = 0;
    Point at;
    int nodeID = 0;  // the node it walks to
};

struct Field {
    std::vector<Route> routes;
    std::vector<Point> towers;
    std::vector<EnemyStart> enemies;
};

Field makeField(int enemies, int towers);

// Where an enemy that has walked `distance` along the route stands, and the node it
// walks to from there.
EnemyStart pointAlong(const Field& field, int route, float distance);
float walkLength(const Route& route);

}  // namespace bench
