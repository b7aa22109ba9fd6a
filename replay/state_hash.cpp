// SPDX-License-Identifier: MIT
#include "replay/state_hash.h"

#include <cstring>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/engine.h"
#include "towers/bullet.h"
#include "towers/shoot.h"
#include "towers/tags.h"
#include "towers/upgrade_tower.h"

namespace replay {

// Boils the present state of a match down to one 32-bit number, so that two runs can be compared
// step by step. matchStateHash feeds the counters, clocks, random stream, enemies, placed towers
// and shots in turn to a StateHasher, whose overloads all end in the word version here. The order
// of the adds is part of the result: a field moved, added or dropped gives digests that no longer
// agree with those already recorded.
void StateHasher::add(std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Shifts take the low byte first whatever the machine's byte order: 0x01020304 goes in as
        // 04, 03, 02, 01.
        h_ ^= (word >> (8 * i)) & 0xffu;
        h_ *= 0x100000001b3ULL;
    }
}

void StateHasher::add(float value) {
    std::uint32_t bits;
    // The bits are compared, not the value: 0.0f and -0.0f are equal as floats but give different
    // digests.
    std::memcpy(&bits, &value, sizeof bits);
    add(bits);
}

std::uint32_t matchStateHash(engine::Engine& engine) {
    battle::GameManager* gm = battle::GameManager::instance.get();
    // A battle that belongs to another engine counts as no battle here.
    if (!gm || &gm->engine() != &engine) return 0;
    engine::Scene& scene = engine.scene();
    StateHasher h;
    h.add(engine.timeScale());
    h.add(engine.random().state().state);
    h.add(engine.random().state().inc);
    h.add(gm->money);
    h.add(gm->lives);
    h.add(gm->score);
    h.add(gm->round);
    h.add(gm->enemyCcount);
    if (auto* rounds = gm->get<battle::Rounds>()) {
        h.add(rounds->CurrentRound());
        h.add(rounds->CurrentClass());
        h.add(rounds->RoundTimer());
        h.add(rounds->Generating());
        h.add(rounds->gameOverKey);
        h.add(rounds->rewardRounds);
        h.add(rounds->fullContinueUsed);
    }
    if (auto* generator = scene.findFirst<battle::EnemyGenerator>()) {
        h.add(generator->generatedEnemyCount);
        h.add(generator->SpawnTimer());
        h.add(generator->NextPause());
    }
    // Enemies go in as the scene lists them, so the same enemies listed in another order give
    // another digest.
    for (engine::Object* o : scene.withTag(towers::EnemyTag())) {
        const engine::Vec3 p = o->transform().position();
        h.add(p.x);
        h.add(p.y);
        if (auto* enemy = o->get<enemies::Enemy>()) {
            h.add(enemy->enemyClass);
            h.add(enemy->enemyLifeCount);
            h.add(enemy->enemyfreezed);
            h.add(enemy->enemyflamed);
            h.add(enemy->timeFlame);
        }
        if (auto* path = o->get<enemies::FollowPath>()) {
            h.add(path->nodeID);
            h.add(path->isMoving);
            h.add(path->timer);
        }
    }
    for (engine::Object* o : scene.withTag(towers::CanonTag())) {
        auto* shoot = o->get<towers::Shoot>();
        if (!shoot || !shoot->startShooting) continue;  // still in the player's hand
        const engine::Vec3 p = o->transform().position();
        h.add(p.x);
        h.add(p.y);
        h.add(shoot->fireRate);
        h.add(shoot->fireRange);
        h.add(shoot->fireDano);
        h.add(shoot->firePente);
        h.add(shoot->carregando);
        h.add(shoot->ShotTimer());
        if (auto* upgrade = o->get<towers::UpgradeTower>())
            for (bool bought : upgrade->BoughtUpgrades()) h.add(bought);
    }
    for (towers::Bullet* b : scene.findAll<towers::Bullet>()) {
        const engine::Vec3 p = b->transform().position();
        h.add(p.x);
        h.add(p.y);
    }
    return h.value();
}

}  // namespace replay
