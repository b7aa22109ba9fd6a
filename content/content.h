#pragma once
// The game's content: the scene table (Menu, Scene01, Scene02), the templates, and
// the pictures and sounds made at start-up.

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "ranking/lb_types.h"

namespace content {

struct ContentOptions {
    std::string dataDir;  // game data (maps, weapons); empty: found next to the program
    std::string menuLinkUrl;    // the how-to-play link; empty: the page in the data folder
    std::string shareStoreLink;  // the store listing a share points to
};

// Where the game's data is when no folder is named: beside the program in a build tree
// (`data/`), or under the install prefix (`../share/zamborel/`). The first that holds
// weapons.json; throws DataError naming both places when neither does.
std::string locateGameData(const std::string& programFolder);

// Reads and checks every data file (the weapons and each battle map). Touches no engine,
// so the program runs it before any window opens; throws DataError naming the file, the
// field and the value. Later calls reuse what was read.
void loadGameData(const ContentOptions& options);

// Registers every scene and resource with the engine. Call once, before the first load;
// loads the data first when loadGameData has not run.
void installContent(engine::Engine& engine, const ContentOptions& options);

// Extra members for the program's --report, from the loaded scene (money, round...).
std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine& engine);
// The places of the ranking the game read last (at most ten, best first, as the
// ranking panel lists them); empty before any read came back.
std::vector<ranking::LB_Entry> reportRanking(engine::Engine& engine);

}  // namespace content
