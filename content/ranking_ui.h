#pragma once
// The ranking's widgets: the row of a ranking list, the menu's ranking panel content
// (map controls and the list), the battle's new-score panel, and the hosted
// leaderboard's demonstration scene.

#include "engine/engine.h"
#include "engine/scene.h"

namespace content {

// One ranking row (place, name, score), tagged for the list to find. Its visible part
// keeps a fixed width from the left, whatever width the row itself is given.
engine::Template rankingRow();

void buildLeaderboardDemo(engine::Engine& e);

}  // namespace content
