#pragma once
// The pictures, sounds and animations of the game, made once per process at start-up
// and shared by every Engine (tests build many).

#include "engine/engine.h"

namespace content {

// Registers every sprite, clip and animation controller by name in the engine's
// resources: sprites under their picture names, clips under their sound names, and
// the controllers "corre", "morte", "fumaca" (enemies), "atirador" (tower shooters:
// "idle", "fire", "reload") and one per effect.
void installAssets(engine::Engine& engine);

std::shared_ptr<const engine::Sprite> sprite(engine::Engine& engine, const std::string& name);

}  // namespace content
