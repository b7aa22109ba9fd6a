// SPDX-License-Identifier: MIT
#pragma once
// What a match counts about itself, for the report, bots and tests: the one table of
// the game's counters, in the order the report lists them. A count goes by its index,
// so a shot or a kill looks nothing up.

#include <array>
#include <cstddef>

namespace engine {
class Engine;
}

namespace match {

enum class Count : int {
    enemiesSpawned,
    enemiesKilled,
    enemiesEscaped,
    roundsClosed,
    towersPlaced,
    upgradesBought,
    towersSold,
    shotsFired,
    continuesUsed,
    scoresSent,
    restarts,
    gameOvers,
};

inline constexpr std::array<const char*, 12> kCountNames = {
    "enemiesSpawned", "enemiesKilled", "enemiesEscaped", "roundsClosed", "towersPlaced", "upgradesBought",
    "towersSold",     "shotsFired",    "continuesUsed",  "scoresSent",   "restarts",     "gameOvers",
};

constexpr const char* countName(Count c) { return kCountNames[static_cast<std::size_t>(c)]; }

// One more (or `amount` more) of `c` in the engine's counters, which are given the
// table's names the first time.
void count(engine::Engine& engine, Count c, int amount = 1);
int counted(engine::Engine& engine, Count c);

}  // namespace match
