// SPDX-License-Identifier: MIT
#pragma once
// What makes a placed tower fight. Every frame, while `startShooting` is on, it lists
// the living enemies inside its firing circle, aims at the one furthest along its
// route (by the node it walks to), and once `timer` has run strictly past `fireRate`
// turns its shooter figure (child 1), plays "fire" and releases one copy of `bullet`.
// It fires from a magazine: empty, it reloads for 1.5 s and then always holds 7.
//
// The flags choose the projectile family: `bomba` (explosive), `molotov` (incendiary),
// `fumaca` (smoke). A tower with none of them fires plain bullets and plays "Fire"
// itself; the others sound when their projectile bursts.

#include <vector>

#include "engine/component.h"
#include "engine/scene.h"

namespace engine {
class Animator;
class Collider;
struct AnimationController;
}

namespace enemies {
class Enemy;
}

namespace towers {

class Shoot final : public engine::Component {
    ZB_COMPONENT(Shoot)
public:
    engine::Template bullet;  // carries a Bullet, and an ExplosiveBullet for bomba/molotov
    float fireRate = 0.0f;    // fire interval, seconds: a shot needs timer > fireRate
    float fireRange = 1.0f;   // firing circle, range-circle scale and projectile range
    int fireDano = 2;
    int firePente = 7;        // shots left in the magazine in use
    bool carregando = false;  // true while the reload runs
    engine::Ref<engine::Object> firePoint;
    engine::Ref<engine::Object> CanonRangeCircle;
    bool startShooting = false;  // off while the tower is carried, on once placed
    bool bomba = false;
    bool molotov = false;
    bool fumaca = false;

    // The reload: `carregando` is set in the call that starts it; 1.5 s of scaled time
    // later the magazine holds 7 (never the template's or the upgraded size).
    engine::Routine Carregar();

    // The time since the last shot (the match's state hash reads it).
    float ShotTimer() const { return timer; }

private:
    void onFrame() override;
    void Fire();
    void resolveFigureStates(const engine::Animator& animator);

    // Rebuilt from the query each frame and used within the same call, where nothing
    // can be destroyed: plain pointers, kept between frames only for their storage.
    struct InRange {
        engine::Object* object;
        enemies::Enemy* enemy;
    };
    std::vector<engine::Collider*> hits_;
    std::vector<InRange> enemyInRange;
    engine::Ref<engine::Object> targetEnemy;  // replaced by the target choice, never cleared
    // Starts high so a tower fires in the first frame it has a target.
    float timer = 100.0f;
    // The figure's "fire" and "reload" by index, looked up once per controller.
    struct FigureStates {
        const engine::AnimationController* of = nullptr;  // compared, never followed
        int fire = -1, reload = -1;
    };
    FigureStates figureStates_;
};

}  // namespace towers
