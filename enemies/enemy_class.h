// SPDX-License-Identifier: MIT
#pragma once
// Everything an enemy's class decides, in one table: the spawner's life totals, the
// death and its pay, the lives an escape costs, the smoke's cough, the figure and its
// facing. A class is 1 to 7; 3, 5 and 7 are vehicles, 1, 2, 4 and 6 soldiers. Any
// other number has the rules such a number always had: neither kind (no figure, no
// cough, a soldier's life and pay, 7 lives).

#include <array>
#include <cstddef>

namespace enemies {

struct EnemyClassRules {
    bool vehicle = false;  // drives and explodes; else walks and falls
    bool soldier = false;  // walks, coughs in smoke, falls; a number outside 1..7 is neither
    int lifeFactor = 19;   // life = ⌊round × max(round, 3) ÷ 3⌋ × this
    int livesCost = 7;     // lives it costs when it gets through
    int killBonusPerRound = 0;   // paid once when it dies, times the round
    const char* skin = nullptr;  // its figure's look; none outside 1..7
    float figureScale = 1.0f;    // its figure against a road one unit wide
};

inline constexpr int kEnemyClasses = 7;

inline const EnemyClassRules& enemyClassRules(int enemyClass) {
    static constexpr std::array<EnemyClassRules, kEnemyClasses + 1> kRules = {{
        {},  // every number outside 1..7
        {false, true, 19, 7, 0, "soldier1", 1.3f},
        {false, true, 19, 7, 0, "soldier2", 1.3f},
        {true, false, 43, 15, 51, "vehicle3", 0.8f},
        {false, true, 19, 7, 0, "soldier4", 1.3f},
        {true, false, 43, 30, 51, "vehicle5", 0.8f},
        {false, true, 19, 7, 0, "soldier6", 1.3f},
        {true, false, 43, 50, 51, "vehicle7", 0.8f},
    }};
    const bool known = enemyClass >= 1 && enemyClass <= kEnemyClasses;
    return kRules[known ? static_cast<std::size_t>(enemyClass) : 0];
}

}  // namespace enemies
