#pragma once
// The game's content: the scene table (Menu, Scene01, Scene02), the templates, and
// the pictures and sounds made at start-up.

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace content {

struct ContentOptions {
    std::string dataDir;  // game data (maps, weapons); empty: the built-in data folder
    std::string menuLinkUrl;    // the how-to-play link; empty: the page in the data folder
    std::string shareStoreLink;  // the store listing a share points to
};

// Registers every scene and resource with the engine. Call once, before the first load.
void installContent(engine::Engine& engine, const ContentOptions& options);

// Extra members for the program's --report, from the loaded scene (money, round...).
std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine& engine);

}  // namespace content
