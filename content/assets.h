#pragma once
// The pictures, sounds and animations of the game, made once per process at start-up
// and shared by every Engine (tests build many).
//
// Making them is plain data work on worker threads (never a scene object), begun as
// early as the program can, so it overlaps the window's set-up.

#include "engine/engine.h"

namespace content {

// Registers every sprite, clip and animation controller by name in the engine's
// resources: sprites under their picture names, clips under their sound names, and
// the controllers "corre", "morte", "fumaca" (enemies), "atirador" (tower shooters:
// "idle", "fire", "reload") and one per effect.
// Waits, the first time, for what prepareAssets started (starting it with no cache when
// nothing did).
void installAssets(engine::Engine& engine);

// Starts making the pictures and sounds on worker threads and returns at once, so the
// window opens meanwhile: read from the start-up cache in `cacheFolder` when it holds
// this build's art, else painted and synthesised, and then written there for the next
// launch. Empty folder: no cache. Only the first call of a process counts.
void prepareAssets(const std::string& cacheFolder);

// Waits for the cache being written, if it is, and logs why it could not be.
void settleAssetCache(engine::Log& log);

std::shared_ptr<const engine::Sprite> sprite(engine::Engine& engine, const std::string& name);

}  // namespace content
