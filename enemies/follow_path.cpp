// SPDX-License-Identifier: MIT
#include "enemies/follow_path.h"

#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "match/counts.h"
#include "engine/physics.h"
#include "match/match_state.h"

namespace enemies {

namespace {
void setController(engine::Object& self, int childIndex, const std::shared_ptr<const engine::AnimationController>& c) {
    engine::Object* visual = self.child(childIndex);
    if (!visual) return;
    if (auto* animator = visual->get<engine::Animator>()) animator->setController(c);
}

void showChild(engine::Object& self, int index, bool visible) {
    if (engine::Object* c = self.child(index)) c->setActive(visible);
}

// Node `index` of the route, or nothing when the index is off the route or the node
// object is gone.
engine::Object* node(const DrawPath* route, int index) {
    if (!route || index < 0 || index >= route->NodeCount()) return nullptr;
    return route->pathNodes[static_cast<std::size_t>(index)].get();
}
}  // namespace

ZB_DESCRIBE(FollowPath, engine::Component) {
    t.field("path", &FollowPath::path)
        .field("movementSpeed", &FollowPath::movementSpeed)
        .field("nextNodeDistance", &FollowPath::nextNodeDistance)
        .field("isMoving", &FollowPath::isMoving)
        .field("freezeTime", &FollowPath::freezeTime)
        .field("timer", &FollowPath::timer)
        .field("frozenEnemy", &FollowPath::frozenEnemy)
        .field("nodeID", &FollowPath::nodeID);
}

int FollowPath::LivesCost(int enemyClass) { return enemyClassRules(enemyClass).livesCost; }

void FollowPath::onStart() {
    enemy_ = get<Enemy>();
    // Found once: a frozen soldier is told its look every frame.
    running_ = engine().resources().load<engine::AnimationController>("corre");
    frozen_ = engine().resources().load<engine::AnimationController>("fumaca");
    body_ = get<engine::RigidBody>();
}

engine::Vec3 FollowPath::nodePosition(const engine::Object& node) {
    // A node's world place is worked out through its parents; it is asked for every
    // frame and only changes when the node or one above it moves.
    const std::uint64_t version = node.transform().version();
    const std::uint64_t parent = node.parent() ? node.parent()->serial() : 0;
    if (node.serial() != shownNode_ || parent != shownNodeParent_ || version != shownNodeVersion_) {
        shownNode_ = node.serial();
        shownNodeParent_ = parent;
        shownNodeVersion_ = version;
        shownNodeAt_ = node.transform().position();
    }
    return shownNodeAt_;
}

void FollowPath::onFrame() {
    const float dt = engine().time().deltaTime;
    timer += dt;
    Enemy* e = enemy_.get();
    const int c = e ? e->enemyClass : 1;
    const int life = e ? e->enemyLifeCount : 0;

    if (isMoving <= 0) {
        showChild(object(), Enemy::kChildFrozen, true);
        // Only a living soldier coughs in the smoke; a dead one keeps its death animation.
        if (enemyClassRules(c).soldier && life > 0) setController(object(), c - 1, frozen_);
        // Deliberate: the clock runs twice as fast while frozen, so a freeze lasts half
        // of freezeTime in scaled seconds. The smoke's freeze times are tuned for that.
        timer += dt;
        if (timer > freezeTime) {
            if (e) e->enemyfreezed = false;
            showChild(object(), Enemy::kChildFrozen, false);
            if (enemyClassRules(c).soldier) setController(object(), c - 1, running_);
            isMoving = 1;
            timer = 0.0f;
        }
    }

    DrawPath* route = path.get();
    if (engine::Object* target = node(route, nodeID)) {
        const engine::Vec3 t = nodePosition(*target);
        const engine::Vec3 here = transform().position();
        engine::Vec3 next = engine::moveTowards({here.x, here.y, 0.0f}, {t.x, t.y, 0.0f},
                                                dt * movementSpeed * static_cast<float>(isMoving));
        next.z = 0.0f;
        // The walk moves the body straight away rather than through the transform.
        if (engine::RigidBody* body = body_.get()) body->moveTo(next);
        else transform().setPosition(next);
        if ((next.xy() - t.xy()).length() < nextNodeDistance) {
            const float reachedY = t.y;
            ++nodeID;
            if (engine::Object* n = node(route, nodeID)) Face(c, n->transform().position(), reachedY);
        }
    }

    if (route && nodeID == route->NodeCount() - 1) {
        if (match::MatchState* gm = match::MatchState::instance.get())
            gm->lives = engine::wrapSub(gm->lives, LivesCost(c));
        match::count(engine(), match::Count::enemiesEscaped);
        scene().destroy(object());
    }
}

void FollowPath::Face(int enemyClass, engine::Vec3 target, float reachedY) {
    engine::Object* visual = object().child(engine::wrapSub(enemyClass, 1));
    if (!visual) return;
    const bool vehicle = Enemy::IsVehicle(enemyClass);
    const float x = transform().position().x;
    engine::Quat facing;
    // Upward legs are tested first, so a diagonal rising more than 0.5 counts as up. With the
    // reached node at y 2, a target at 2.6 turns the visual up, while one at 2.4 is judged by its
    // x.
    if (target.y > reachedY + 0.5f) facing = vehicle ? engine::Quat::euler(-40, -5, 0) : engine::Quat::euler(-40, 15, 0);
    else if (target.x > x) facing = vehicle ? engine::Quat::euler(0, 90, -30) : engine::Quat::euler(-5, 120, -5);
    else if (target.x < x) facing = vehicle ? engine::Quat::euler(0, -90, 30) : engine::Quat::euler(-5, -100, 15);
    else return;  // straight down or in place: keep the last facing
    visual->transform().setRotation(facing);
}

}  // namespace enemies
