#pragma once
// Scene builders and the templates they use. Each builder makes a whole scene from
// code and data; the scene table in content.cpp names them.

#include <string>

#include "content/map_data.h"
#include "engine/engine.h"

namespace content {

void buildMenu(engine::Engine& e);
void buildBattle(engine::Engine& e, const MapData& map);

// The named sounds every scene can play, with their volumes and loop flags.
void buildAudioManager(engine::Engine& e);

// Where the game's data files live (maps, weapons).
const std::string& dataDir();
void setDataDir(std::string dir);

}  // namespace content
