// SPDX-License-Identifier: MIT
#pragma once
// Templates: builders of fresh object trees copied at run time (enemies, towers,
// projectiles), and the battle HUD.

#include <string>

#include "content/map_data.h"
#include "content/weapons.h"
#include "engine/scene.h"

namespace battle {
class GameManager;
class Rounds;
}  // namespace battle

namespace content {

// The enemy: tagged "Enemy", its twelve children in their fixed order (seven class
// visuals, blast, vehicle explosion, frozen effect, flames, molotov fire), then its
// life bar and the mark shown while it alone would end the match (LeakDanger); a
// kinematic body and a collider the towers find.
engine::Template enemyTemplate();
inline constexpr int kEnemyDangerChild = 13;

// A placeable tower of a shop weapon, with its projectile; by name, of the engine's
// game data (DataError when the shop has no such weapon).
engine::Template towerTemplate(const WeaponData& weapon);
engine::Template towerTemplate(engine::Engine& engine, const std::string& weaponName);

// Every template above by its name among the engine's resources ("Enemy", each shop
// weapon, each weapon's projectile as "bullet <weapon>"), so data and scripts can
// set a template field by name.
void installTemplates(engine::Engine& engine);

void buildHud(engine::Engine& e, const MapData& map, battle::GameManager& gm, battle::Rounds& rounds);

}  // namespace content
