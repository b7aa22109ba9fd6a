// SPDX-License-Identifier: MIT
#pragma once
// The pictures, sounds and animations of the game. Made once and never changed after,
// so one set may be handed to any number of engines, on any threads: a program makes
// one for its engine, a test program one for every engine it starts.
//
// Making them is plain data work on worker threads (never a scene object), begun as
// early as the program can, so it overlaps the window's set-up.

#include <memory>
#include <string>

#include "engine/engine.h"

namespace content {

class Art;

// Paints and synthesises everything now (on worker threads where there are any), with
// no start-up cache.
std::shared_ptr<const Art> makeArt();

// The art of one launch: started on worker threads at once, read from the start-up
// cache in `cacheFolder` when it holds this build's art, else painted and synthesised
// (empty folder: no cache), so the window opens meanwhile.
class ArtMaking {
public:
    explicit ArtMaking(const std::string& cacheFolder);
    ~ArtMaking();
    ArtMaking(const ArtMaking&) = delete;
    ArtMaking& operator=(const ArtMaking&) = delete;

    // Waits for the art. The first call logs what became of the cache and, when it had
    // to paint, starts writing the cache for the next launch (aside).
    std::shared_ptr<const Art> get(engine::Log& log);
    // Waits for the cache being written, if it is, and logs why it could not be.
    void settle(engine::Log& log);

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

// Registers every sprite, clip and animation controller by name in the engine's
// resources: sprites under their picture names, clips under their sound names, and
// the controllers "corre", "morte", "fumaca" (enemies), "atirador" (tower shooters:
// "idle", "fire", "reload") and one per effect.
void installAssets(engine::Engine& engine, const Art& art);

std::shared_ptr<const engine::Sprite> sprite(engine::Engine& engine, const std::string& name);

}  // namespace content
