// SPDX-License-Identifier: MIT
#pragma once
// The battle field every frame benchmark runs on: a real map (data/maps/Scene01.json)
// laid out as many times as the enemy count needs, side by side, each copy with its
// own roads, scenery and routes, 50 enemies to a copy. More enemies means more copies
// of the map, not a more crowded road, so the cost measured per added enemy is the
// engine's and not that of ever denser overlaps. Towers go round the copies in turn,
// on free ground beside the roads.
//
// The field is plain numbers so the Box2D baseline builds the very same colliders and
// walks the very same routes; the tunings are read from the game's own templates and
// data/weapons.json (see tunings()), never written down twice.

#include <string>
#include <vector>

#include "content/map_data.h"

namespace bench {

inline constexpr int kEnemiesPerTile = 50;
// Frames run before measuring: magazines cycle and the shots in flight level off.
inline constexpr int kWarmUpFrames = 300;

// What both sides must agree on, from the enemy and pistol templates and the data.
struct Tunings {
    float enemySpeed = 0.0f;
    float enemyRadius = 0.0f;
    float nextNodeDistance = 0.0f;
    int enemyLife = 0;  // a first-round soldier, as the spawner gives it
    float removalSeconds = 0.5f;  // a dead soldier lies this long (Enemy)
    float towerRadius = 0.0f;
    float firePointX = 0.0f, firePointY = 0.0f;
    float fireRate = 0.0f;
    float fireRange = 0.0f;
    int fireDano = 0;
    int firstMagazine = 0;   // the template's
    int reloadMagazine = 7;  // what a reload always gives (Shoot::Carregar)
    float reloadSeconds = 1.5f;
    float bulletSpeed = 0.0f;
    float bulletMass = 0.0f;
    float bulletDamping = 0.0f;
    float bulletAngularDamping = 0.0f;
    float bulletRadius = 0.0f;
};

// Read once per process from a scratch engine with the game's content installed.
const Tunings& tunings();

struct Point {
    float x = 0.0f, y = 0.0f;
};

// Walked from `start` (the spawner) to node 0 and on; an enemy leaves on reaching the
// next-to-last node, as in the game.
struct Route {
    Point start;
    std::vector<Point> nodes;
};

// The road and scenery colliders of one copy, as the battle scene builds them.
struct RoadBox {
    Point centre;
    float angle = 0.0f;  // radians
    float length = 0.0f, width = 0.0f;
};
struct Disc {
    Point centre;
    float radius = 0.0f;
};

struct EnemyStart {
    int route = 0;  // index into Field::routes
    Point at;
    int nodeID = 0;  // the node it walks to
};

struct Field {
    content::MapData map;               // the map as read
    std::vector<content::MapData> tiles;  // the map moved to each copy's place
    std::vector<Route> routes;          // every copy's, copy by copy
    int routesPerTile = 0;
    std::vector<RoadBox> roadBoxes;
    std::vector<Disc> discs;  // road bends and scenery
    std::vector<Point> towers;
    std::vector<EnemyStart> enemies;
};

// The map is read from the game's data folder.
Field makeField(int enemies, int towers, const std::string& mapName = "Scene01");

// Where an enemy that has walked `distance` along the route stands, and the node it
// walks to from there.
EnemyStart pointAlong(const Field& field, int route, float distance);
float walkLength(const Route& route);

// A tower placed t-th starts with a different number of shots left than its
// neighbours, so the reloads do not all fall on one frame.
inline int staggeredMagazine(int tower, int magazine) { return 1 + tower % (magazine > 0 ? magazine : 1); }

}  // namespace bench
