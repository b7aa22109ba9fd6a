// SPDX-License-Identifier: MIT
#pragma once
// The end-of-match panels of a battle scene, on a canvas of their own above the HUD:
// the game-over panel (round reached, final score, restart, the way to the continues
// and back to the menu) with the reward panel inside it (the video continue and the
// full continue). They are wired into the scene's Rounds, which shows and hides them.

#include "engine/engine.h"

namespace battle {
class GameManager;
class Rounds;
}  // namespace battle

namespace content {

void buildGameOverPanels(engine::Engine& e, battle::GameManager& gm, battle::Rounds& rounds);

}  // namespace content
