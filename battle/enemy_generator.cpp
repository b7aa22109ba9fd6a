// SPDX-License-Identifier: MIT
#include "battle/enemy_generator.h"

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/engine.h"
#include "match/counts.h"

namespace battle {

// Releases a round's enemies one at a time, at random intervals. Each frame onFrame takes the
// round, the enemy class and the limits from GameManager and Rounds, then runs a timer while
// startGenerating is on. Once the timer passes the drawn pause and the count is below its maximum,
// Release makes a copy, gives it a path and its life, and draws the next pause.
ZB_DESCRIBE(EnemyGenerator, engine::Component) {
    t.field("enemy", &EnemyGenerator::enemy)
        .field("maxGenerationRate", &EnemyGenerator::maxGenerationRate)
        .field("path", &EnemyGenerator::path)
        .field("round", &EnemyGenerator::round)
        .field("enemyClassCount", &EnemyGenerator::enemyClassCount)
        .field("generatedEnemyCount", &EnemyGenerator::generatedEnemyCount)
        .field("maxEnemyCount", &EnemyGenerator::maxEnemyCount)
        .field("startGenerating", &EnemyGenerator::startGenerating)
        .field("levelDifficulty", &EnemyGenerator::levelDifficulty)
        .property("SpawnTimer", &EnemyGenerator::SpawnTimer)
        .property("NextPause", &EnemyGenerator::NextPause);
}

int EnemyGenerator::LifeFor(int round, int enemyClass) {
    // Life grows evenly up to round 3 and with the square after it: round 2 gives 2 * 3 / 3 = 2,
    // round 5 gives 5 * 5 / 3 = 8, before the class's factor. Multiplying first keeps the division
    // from losing more than the last fraction.
    const int m = round > 3 ? round : 3;
    const int q = engine::wrapMul(round, m) / 3;
    return engine::wrapMul(q, enemies::enemyClassRules(enemyClass).lifeFactor);
}

void EnemyGenerator::onStart() { rounds = scene().findFirst<Rounds>(); }

void EnemyGenerator::onFrame() {
    if (GameManager* gm = GameManager::instance.get()) {
        round = gm->round;
        enemyClassCount = gm->enemyCcount;
    }
    if (Rounds* r = rounds.get()) {
        maxEnemyCount = r->maxEnemycount;
        maxGenerationRate = r->maxGenerationRate;
    }
    // The values above are refreshed even while stopped; only the timer stands still.
    if (!startGenerating) return;
    timer += engine().time().deltaTime;
    if (timer > generationRate && generatedEnemyCount < maxEnemyCount) Release();
}

void EnemyGenerator::Release() {
    // Despite its name this is a pause, in the timer's units: a larger maximum means slower
    // releases on average.
    generationRate = engine().random().range(0.0f, maxGenerationRate);
    engine::Object& copy = scene().instantiate(enemy, transform().position());
    // The copy's own components start next frame, so what is set here is what they see.
    if (!path.empty()) {
        // With no paths listed, the copy's own path is left as it came.
        const int k = engine().random().range(0, static_cast<int>(path.size()));
        if (auto* follow = copy.get<enemies::FollowPath>()) follow->path = path[static_cast<std::size_t>(k)];
    }
    enemyLifeCount = LifeFor(round, enemyClassCount);
    enemyClass = enemyClassCount;
    if (auto* e = copy.get<enemies::Enemy>()) {
        e->enemyLifeCount = enemyLifeCount;
        e->enemyClass = enemyClass;
    }
    timer = 0.0f;
    generatedEnemyCount = engine::wrapAdd(generatedEnemyCount, 1);
    match::count(engine(), match::Count::enemiesSpawned);
}

}  // namespace battle
