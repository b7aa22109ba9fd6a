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

// Raises each of the two keys to the given value when it is higher than the stored
// one, and never lowers them. A scene with no name stores nothing.
void RecordProgress(engine::Settings& settings, std::string_view sceneName, int displayedScore, int round);

}  // namespace menu
