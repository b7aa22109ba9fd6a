// SPDX-License-Identifier: MIT
#pragma once
// A real battle on the benchmark field: the game's Scene01 built by its own scene
// builder (camera, painted map, roads and scenery, routes, GameManager with Rounds and
// the match record, the spawner, the HUD, the panels and the AudioManager), further
// copies of the map's roads, scenery and routes for larger fields, towers made from
// the shop's templates and placed as the shop places them, and enemies made from the
// enemy template as the spawner makes them. Every per-frame component a match has
// runs, the round is started, and the real spawner releases its wave as well.

#include <memory>
#include <vector>

#include "bench/field.h"
#include "engine/engine.h"

namespace enemies {
class DrawPath;
}

namespace bench {

struct BattleOptions {
    // false: pistols against first-round soldiers, the work the Box2D baseline copies.
    // true: a late-round field, every weapon and every enemy class in turn, for the
    // picture.
    bool lateRound = false;
    int round = 1;
    std::unique_ptr<engine::Platform> platform;  // none: the quiet headless base
};

class Battle {
public:
    Battle(const Field& field, BattleOptions options);

    engine::Engine& engine() { return engine_; }

    // Replaces every enemy that got through or died in the last frame, at the start
    // of its route: part of the measured frame, as the spawner's releases are in a match.
    void refill();

    int enemyCount();
    int bulletCount();

private:
    struct Slot {
        int route = 0;
        int enemyClass = 1;
        engine::Ref<engine::Object> enemy;
    };

    engine::Object& spawn(const EnemyStart& at, int enemyClass);

    const Field& field_;
    BattleOptions options_;
    engine::Engine engine_;
    std::shared_ptr<const engine::Template> enemy_;
    std::vector<engine::Ref<enemies::DrawPath>> routes_;
    std::vector<Slot> slots_;
};

}  // namespace bench
