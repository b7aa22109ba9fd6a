// SPDX-License-Identifier: MIT
#pragma once
// The spawner of a battle scene, on the object tagged "EnemyGenerator". While a round
// runs it releases the round's enemies one at a time at random pauses, at its own
// position, each on a random route with a life total that grows with the round and the
// class. Rounds decides how many and how fast; the spawner only counts and times, and
// keeps no list of what it released (the scene owns the copies; they carry the tag).

#include <vector>

#include "engine/component.h"
#include "engine/scene.h"

namespace enemies {
class DrawPath;
}

namespace battle {

class Rounds;

class EnemyGenerator final : public engine::Component {
    ZB_COMPONENT(EnemyGenerator)
public:
    // The life of a new enemy, in 32-bit wrap-around arithmetic: (round × max(round, 3))
    // ÷ 3, truncated, times 43 for the vehicle classes and 19 for the rest. The division
    // comes first on purpose (round 4 gives 5 × 19 = 95, not 16 × 19 ÷ 3).
    static int LifeFor(int round, int enemyClass);

    engine::Template enemy;
    float maxGenerationRate = 0.5f;  // copied from Rounds every frame
    std::vector<engine::Ref<enemies::DrawPath>> path;
    int round = 0;            // copied from GameManager every frame
    int enemyClassCount = 0;  // copied from GameManager every frame
    int generatedEnemyCount = 0;
    int maxEnemyCount = 10;   // copied from Rounds every frame
    bool startGenerating = false;
    int levelDifficulty = 7;  // scene data only

    // Seconds since the last release, and the pause before the next one (read-outs).
    float SpawnTimer() const { return timer; }
    float NextPause() const { return generationRate; }

private:
    void onStart() override;
    void onFrame() override;
    void Release();

    float generationRate = 1.0f;
    int enemyLifeCount = 0;
    int enemyClass = 0;
    float timer = 0.0f;  // reset only by a release
    engine::Ref<Rounds> rounds;
};

}  // namespace battle
