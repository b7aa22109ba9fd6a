// SPDX-License-Identifier: MIT
#pragma once
// What makes a scene object an enemy: its life and class, the visual of its class
// (children 0..6), its life bar, burning, and its death (pay-out, death effect, removal
// after a delay). It also drives a small frame-by-frame animator for the object's own
// sprite, stepped per frame, not per second, so it ignores the time scale.
//
// Every enemy is a copy of one template made by the spawner, which sets the life and
// the class right after the copy exists; everything that depends on them waits for
// onStart. Children by index (the code only knows them by index):
//   0..6 class visuals, 7 blast effect, 8 vehicle explosion, 9 frozen effect,
//   10 flames, 11 molotov fire.

#include <memory>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/sprite.h"
#include "enemies/enemy_class.h"

namespace engine {
class SpriteRenderer;
}

namespace enemies {

class FollowPath;
class ProgressBar;

class Enemy final : public engine::Component {
    ZB_COMPONENT(Enemy)
public:
    static constexpr int kChildBlast = 7;
    static constexpr int kChildExplosion = 8;
    static constexpr int kChildFrozen = 9;
    static constexpr int kChildFlames = 10;
    static constexpr int kChildMolotovFire = 11;

    // Classes 3, 5 and 7 explode; every other value dies as a soldier (enemy_class.h).
    static bool IsVehicle(int enemyClass) { return enemyClassRules(enemyClass).vehicle; }

    // What every frame step reads comes first, the animator's own state with it, so a
    // step over a thousand enemies touches as few cache lines as it can.
    int enemyLifeCount = 1;  // may go below 0
    int enemyClass = 1;
    float speed = 1.0f;  // sprite frames per frame step; negative plays backwards
    bool enemyfreezed = false;
    bool enemyflamed = false;
    bool isPaused = false;
    int timeFlame = 0;
    engine::SpriteList frames;
    engine::Ref<ProgressBar> Pb;

private:
    float _frame = 0.0f;
    int shownIndex = -1;  // of _frames, last put on myRenderer by ShowFrame
    bool _visible = false;
    bool playOneShot = false;
    bool pauseOnLastFrame = false;
    bool CarExplosion = false;
    engine::SpriteList _frames;

public:
    engine::SpriteList enemySprite;  // scene data only
    engine::Ref<FollowPath> followPath;
    int flameDano = 0;
    engine::Ref<engine::Object> deathEffect;  // scene data only
    engine::SpriteList framesBope;            // scene data only
    engine::SpriteList framesMilitar;         // scene data only

    float Frame() const { return _frame; }
    void SetFrame(float value);
    int Count() const { return count; }
    bool Visible() const { return _visible; }
    void SetVisible(bool value);

    void Pause();
    void Pause(int _frame);
    void Resume();
    void Toggle();
    void Last();
    void First();
    void Reverse();
    void PlayOneShot(bool _pauseOnLastFrame);
    void AssignFrames(const engine::SpriteList& sprites);
    virtual void ResetSprite();

    // Money this enemy's death has paid so far (a soldier keeps paying until removed);
    // the pay shown over it reads this.
    int PaidOut() const { return paidOut; }

protected:
    void SetCount(int value) { count = value; }

private:
    void onStart() override;
    void onFrame() override;
    engine::Routine Chamas();
    void DeathStep();
    void AnimationStep();
    void ShowFrame(float frame);
    void ShowChild(int index, bool visible);

    int count = 0;
    int paidOut = 0;
    const ProgressBar* shownBar_ = nullptr;  // compared, never followed
    int shownLife_ = 0;
    engine::Ref<engine::SpriteRenderer> myRenderer;
    bool oVisible = false;
    float oSpeed = 0.0f;
    float CarOrSoldier = 0.5f;
    bool killCounted = false;
    std::shared_ptr<const engine::AnimationController> dying_;  // "morte"
};

}  // namespace enemies
