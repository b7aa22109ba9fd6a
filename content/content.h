// SPDX-License-Identifier: MIT
#pragma once
// The game's content: the scene table (Menu, Scene01, Scene02), the templates, and
// the pictures and sounds made at start-up.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/game_data.h"
#include "engine/engine.h"
#include "ranking/lb_types.h"

namespace content {

class Art;

struct ContentOptions {
    std::string dataDir;  // game data (maps, weapons) when none is handed; empty: found next to the program
    std::string menuLinkUrl;    // the how-to-play link; empty: the page in the data folder
    std::string shareStoreLink;  // the store listing a share points to
    // Handed sets, shared with other engines; none: this engine reads the data from
    // `dataDir` and paints the art for itself.
    std::shared_ptr<const GameData> data;
    std::shared_ptr<const Art> art;
};

// Registers every scene and resource with the engine, and keeps the data and the art
// it was given (or read and painted) as the engine's own. Call once, before the first
// load. Throws DataError when it must read the data and a file is broken.
void installContent(engine::Engine& engine, const ContentOptions& options);

// Extra members for the program's --report, from the loaded scene (money, round...).
std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine& engine);
// The places of the ranking the game read last (at most ten, best first, as the
// ranking panel lists them); empty before any read came back.
std::vector<ranking::LB_Entry> reportRanking(engine::Engine& engine);
// Whether the battle on screen has come to its first game over: from then on its report
// describes a finished match.
bool gameOverReached(engine::Engine& engine);

}  // namespace content
