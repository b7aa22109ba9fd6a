// SPDX-License-Identifier: MIT
#pragma once
// The game's data as one read-only set: the weapons and every battle map, read and
// checked in full from one data folder. An engine is handed a set when its content is
// installed (or reads its own); many engines may share one, on any threads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/map_data.h"
#include "content/weapons.h"

namespace engine {
class Engine;
}

namespace content {

struct GameData {
    std::string dir;  // absolute: a link made from it (the how-to-play page) works from anywhere
    std::vector<WeaponData> weapons;  // in the shop's order
    std::vector<MapData> maps;        // Scene01, Scene02
    // A digest of the files' bytes (the weapons, then each map): a replay names the data
    // its match was played on, and one played on other data is refused, not re-played.
    std::uint64_t digest = 0;

    std::string weaponsFile() const { return dir + "/weapons.json"; }
    // Throws DataError when the shop has no such weapon.
    const WeaponData& weapon(std::string_view name) const;
};

// Where the game's data is when no folder is named: beside the program in a build tree
// (`data/`), else where the install layout puts it relative to the program (the whole
// install may have moved), else where the build installs it. The first that holds
// weapons.json; throws DataError naming every place when none does.
std::string locateGameData(const std::string& programFolder);
// The install layout's path from the programs' folder to the data ("../share/zamborel",
// "../share/games/zamborel"), as the build was configured.
const char* dataFromProgram();
// The folder the game reads when none is named: the browser's fixed copy, else
// locateGameData beside this program.
std::string defaultDataDir();

// Reads and checks every data file (the weapons and each battle map) of `dir` (empty:
// defaultDataDir()). Touches no engine, so the program runs it before any window opens;
// throws DataError naming the file, the field and the value.
std::shared_ptr<const GameData> loadGameData(const std::string& dir = {});

// The set the engine's content was installed with; one read from the default folder
// when the engine has none yet (a test or tool that installed nothing).
const GameData& gameData(engine::Engine& engine);
inline const std::vector<WeaponData>& weapons(engine::Engine& engine) { return gameData(engine).weapons; }
inline const WeaponData& weapon(engine::Engine& engine, std::string_view name) { return gameData(engine).weapon(name); }

}  // namespace content
