// SPDX-License-Identifier: MIT
#pragma once
// What the window's own screens show of the game: the look of the share panel and
// the advert overlays, and the house adverts they carry (the other map, the weapons).

#include <vector>

#include "engine/engine.h"
#include "engine/in_game_ads.h"
#include "engine/overlay_ui.h"

namespace content {

engine::OverlayStyle overlayStyle(engine::Engine& engine);
std::vector<engine::Promotion> promotions(engine::Engine& engine);

}  // namespace content
