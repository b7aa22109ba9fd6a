// SPDX-License-Identifier: MIT
#pragma once
// Walks its enemy from node to node of its route on scaled time, turns the class
// visual to face each new leg, holds the enemy still while smoke has frozen it, and
// takes lives and removes the enemy on arrival at the next-to-last node (the last node
// only gives the direction of the final turn). Steered through its public fields by
// the spawner (path), projectiles (isMoving, freezeTime, timer) and the enemy's death
// (movementSpeed); towers read nodeID as progress.

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/sprite.h"

namespace engine {
struct AnimationController;
class RigidBody;
}

namespace enemies {

class DrawPath;
class Enemy;

class FollowPath final : public engine::Component {
    ZB_COMPONENT(FollowPath)
public:
    // Lives an enemy of this class costs when it gets through: 15, 30, 50 for the
    // vehicles 3, 5, 7 and 7 for everything else.
    static int LivesCost(int enemyClass);

    engine::Ref<DrawPath> path;  // set by the spawner before the first frame
    float movementSpeed = 3.0f;  // world units per scaled second; 0 once dead
    float nextNodeDistance = 0.05f;
    int isMoving = 1;            // 1 walking; 0 or less frozen (it scales the step)
    float freezeTime = 0.0f;     // thaw threshold on the freeze clock
    float timer = 0.0f;          // the freeze clock; runs double while frozen
    std::shared_ptr<const engine::Sprite> frozenEnemy;  // scene data only
    int nodeID = 0;              // node walked to; towers use it as progress

private:
    void onStart() override;
    void onFrame() override;
    void Face(int enemyClass, engine::Vec3 target, float reachedY);

    engine::Vec3 nodePosition(const engine::Object& node);

    engine::Ref<Enemy> enemy_;
    std::shared_ptr<const engine::AnimationController> running_, frozen_;  // "corre", "fumaca"
    engine::Ref<engine::RigidBody> body_;
    // The node walked to and its parent (by serial, never reused), where it was found
    // and the version of its place then.
    std::uint64_t shownNode_ = 0;
    std::uint64_t shownNodeParent_ = 0;
    std::uint64_t shownNodeVersion_ = 0;
    engine::Vec3 shownNodeAt_{};
};

}  // namespace enemies
