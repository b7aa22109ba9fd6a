// SPDX-License-Identifier: MIT
#pragma once
// What a player has reached on each map, as the menu shows it: the best displayed
// score under "<scene>HighScore" and the highest round under "<scene>MaxRound" (for
// "Scene01" and "Scene02"). Every match that ends (game over, restart, back to the
// menu, the program closing during it) hands its result here; nothing else writes
// these keys.

#include <string_view>

namespace engine {
class Settings;
}

namespace menu {

struct MapProgress {
    int highScore = 0;
    int maxRound = 0;
};

MapProgress ReadProgress(const engine::Settings& settings, std::string_view sceneName);

// Three medals a map: for reaching rounds 10, 20 and 30 in a match without a continue,
// kept under "<scene>Medals" as bits (1, 2, 4), with the rest of the progress. A medal
// once won stays.
inline constexpr int kMedalRounds[3] = {10, 20, 30};
int ReadMedals(const engine::Settings& settings, std::string_view sceneName);
// Adds the medals `round` reaches to the stored ones; a scene with no name stores nothing.
void RecordMedals(engine::Settings& settings, std::string_view sceneName, int round);

// Raises each of the two keys to the given value when it is higher than the stored
// one, and never lowers them. A scene with no name stores nothing.
void RecordProgress(engine::Settings& settings, std::string_view sceneName, int displayedScore, int round);

}  // namespace menu
