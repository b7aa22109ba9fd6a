// SPDX-License-Identifier: MIT
#pragma once
// Scene builders and the templates they use. Each builder makes a whole scene from
// code and data; the scene table in content.cpp names them.

#include <string>
#include <vector>

#include "content/map_data.h"
#include "engine/engine.h"

namespace enemies {
class DrawPath;
}

namespace content {

// The maps' display names, from their files' titles.
struct MenuOptions {
    std::string map1Title = "Scene01";
    std::string map2Title = "Scene02";
};
void buildMenu(engine::Engine& e, const MenuOptions& options);
void buildBattle(engine::Engine& e, const MapData& map);
// Parts of a battle scene, also used on their own by the benchmarks (which lay a map
// out many times over): the static road and scenery colliders, and one DrawPath
// object per route with its nodes.
void buildRoads(engine::Engine& e, const MapData& map);
std::vector<engine::Ref<enemies::DrawPath>> buildRoutes(engine::Engine& e, const MapData& map);

// The named sounds every scene can play, with their volumes and loop flags.
void buildAudioManager(engine::Engine& e);

// Where the link controls lead: the how-to-play page (shipped in the data folder
// unless the config names another) and the store listing a share carries. The
// engine's own, set when its content was installed.
struct Links {
    std::string howToPlay;
    std::string storeLink;
};
const Links& links(engine::Engine& e);
// A file:// URL for a local path, with the characters a URL cannot hold escaped.
std::string fileUrl(const std::string& path);

}  // namespace content
