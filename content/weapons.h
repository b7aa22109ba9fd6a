// SPDX-License-Identifier: MIT
#pragma once
// The nine weapons as data: price, looks and the tunable fields of the tower's and
// the projectile's components, set by field name through the components' own
// descriptions (the same names a scene editor would show).

#include <string>
#include <utility>
#include <vector>

#include "content/map_data.h"
#include "engine/object.h"
#include "engine/reflect.h"

namespace content {

// Field values for the components of one type. The file names them ("Shoot",
// "fireRate"); reading it resolves each name to its description once, so a copy is
// set up from them without looking anything up by name.
struct ComponentValues {
    const engine::TypeInfo* type = nullptr;
    // Each value already of its field's kind.
    std::vector<std::pair<const engine::FieldInfo*, engine::Value>> fields;
};

// Where a weapon's parts sit, in world units: the shot leaves from `firePoint` (from
// the tower's centre), the tower's root collider and the projectile's are circles of
// the two radii, and a tower carried from the shop stands `shopOffset` from the
// pointer so the finger does not hide it.
struct WeaponGeometry {
    engine::Vec2 firePoint{};
    float towerRadius = 0.42f;
    float projectileRadius = 0.1f;
    engine::Vec2 shopOffset{0.0f, 0.45f};
};

struct WeaponData {
    std::string name;        // the shop object's name: "pistola", "uzi", ...
    std::string title;       // what the player reads: "PISTOLA", ".50", ...
    int price = 0;
    std::string projectile;  // picture of the projectile
    bool bomba = false, molotov = false, fumaca = false;
    WeaponGeometry geometry;
    std::vector<ComponentValues> values;
};

// The shop's order.
const std::vector<std::string>& weaponNames();
// A weapon's one name for the player, from the table of texts ("ponto50": ".50").
std::string weaponTitle(const std::string& name);
// The pictures a projectile may show (painted at start-up by the art).
const std::vector<std::string>& projectilePictures();

// Parses and checks, all of it, so that nothing read here can fail later inside a frame:
// every weapon of the shop present once; every field of a component section named and
// typed as that component describes it, and one that data may set, within its range;
// the explosive and freezing sections only on the weapons that fire such projectiles; a
// geometry whose sizes are positive and whose fire point lies on the tower.
// Throws DataError("FILE: weapons[K] (name).Section.field: what, not VALUE").
std::vector<WeaponData> parseWeapons(const std::string& jsonText, const std::string& fileName);

// What a tower of the weapon starts with: its Shoot's four stats as the data sets them
// over the component's own defaults.
struct ShootStats {
    float fireRate = 0.0f, fireRange = 0.0f;
    int fireDano = 0, firePente = 0;
};
ShootStats startingStats(const WeaponData& weapon);

// Sets the values on the first component of each type in the object's hierarchy; a
// missing component or a refused value is a DataError naming `fileName`.
void applyValues(engine::Object& root, const std::vector<ComponentValues>& values, const std::string& fileName);

}  // namespace content
