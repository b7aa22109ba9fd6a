// SPDX-License-Identifier: MIT
#pragma once
// 2D physics on Box2D: bodies, colliders and the world that steps them and answers
// queries. The Box2D types stay inside physics.cpp; components hold opaque links.
//
// 1 world unit = 1 metre, no gravity. A body's pose is its object's world (x, y) and
// the angle of the object's x axis seen from above. Static and kinematic bodies follow
// their transforms; dynamic bodies move under forces and write their pose back.

#include <memory>
#include <vector>

#include "engine/component.h"

namespace engine {

class Collider;
class PhysicsWorld;

namespace detail {
struct BodyLink;   // a RigidBody's Box2D body and its pending forces
struct ShapeLink;  // a Collider's fixture (and its own static body when it has no RigidBody)
}  // namespace detail

enum class BodyType { Static, Kinematic, Dynamic };

// Gives its object (and the colliders on it and below it, up to the next RigidBody)
// one body. Static and kinematic bodies take their transform before every step and
// query; a dynamic one is moved by the world and writes x, y and its z rotation back.
// The body lives from onCreate until the component is freed, so every onDestroy of
// the frame's destruction pass still sees it.
class RigidBody final : public Component {
    ZB_COMPONENT(RigidBody)
public:
    // Not `type`: that name is the component's type description.
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;            // kg, spread over the colliders' areas
    float linearDamping = 0.0f;   // per second; with a steady force, speed levels off at F/(mass*damping)
    float angularDamping = 0.05f;

    RigidBody() = default;
    ~RigidBody() override;

    // Forces accumulate until the next step and are then applied once. A relative
    // force is in the body's own axes: it turns with the body (thrust along its nose).
    void addRelativeForce(Vec2 force);
    void addForce(Vec2 force);
    // Box2D's velocity: kinematic bodies move by their transform, so theirs stays 0.
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);

    // Moves this body's object to `position` and a kinematic body with it at once,
    // instead of leaving the object in the list of moved ones for the next query or
    // step: what an enemy walking its route does every frame. The body and the broad
    // phase end as the transform's own way leaves them, and moves made earlier in the
    // frame reach the broad phase first. Edits to its fields and its colliders' take
    // effect at the next step, as for a body that stays put. An object that is not a
    // root, a body that is not kinematic, physics below the object or a move already
    // waiting go the transform's way.
    void moveTo(Vec3 position);

private:
    friend class PhysicsWorld;
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Reflection goes through these (Value has no Vec2 or enum).
    std::string bodyTypeName() const;
    void setBodyTypeName(std::string name);
    Vec3 velocityValue() const;
    void setVelocityValue(Vec3 v);

    PhysicsWorld* world_ = nullptr;
    detail::BodyLink* link_ = nullptr;
    Vec2 pendingVelocity_{};  // asked for before the body existed
};

// The shape part of a body. A collider takes the RigidBody on its object or on the
// nearest ancestor; with none, it gets a static body of its own (roads, scenery,
// placed towers). It scales with its object's lossy scale (x, y). Triggers report
// contacts through onTriggerEnter and never push; both kinds are found by queries.
// Edits to the shape fields take effect at the next step, or at once when the object
// moves. A collider on an inactive object, or disabled, takes no part until it is
// active again.
class Collider : public Component {
    ZB_COMPONENT(Collider)
public:
    bool isTrigger = false;
    // Passed by every query while it still touches and is touched: shots in flight are
    // never what a tap, a drop test or a tower's circle finds, however close they fly.
    bool ignoreQueries = false;
    // When set, the collider makes contacts only with colliders whose object carries
    // this tag, and they with it (a shot reports only the enemies it meets, never the
    // road or the tower it leaves from); untagged, the default: with every collider.
    Tag contactTag;
    Vec2 offset{};  // in the object's own axes, before scaling

    ~Collider() override;

    // The RigidBody this collider moves with (none for scenery on its own body).
    RigidBody* attachedRigidBody() const;

protected:
    enum class Shape { Circle, Box, Polygon };
    explicit Collider(Shape shape) : shape_(shape) {}

private:
    friend class PhysicsWorld;
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    Vec3 offsetValue() const { return {offset.x, offset.y, 0.0f}; }
    void setOffsetValue(Vec3 v) { offset = v.xy(); }
    std::string contactTagValue() const { return contactTag.name(); }
    void setContactTagValue(std::string name) { contactTag = Tag::of(name); }

    Shape shape_;
    PhysicsWorld* world_ = nullptr;
    detail::ShapeLink* link_ = nullptr;
};

class CircleCollider final : public Collider {
    ZB_COMPONENT(CircleCollider)
public:
    float radius = 0.5f;  // scaled by the larger of |scale.x| and |scale.y|
    CircleCollider() : Collider(Shape::Circle) {}
};

class BoxCollider final : public Collider {
    ZB_COMPONENT(BoxCollider)
public:
    Vec2 size{1.0f, 1.0f};
    BoxCollider() : Collider(Shape::Box) {}

private:
    Vec3 sizeValue() const { return {size.x, size.y, 0.0f}; }
    void setSizeValue(Vec3 v) { size = v.xy(); }
};

// A convex polygon of 3 to 8 points in the object's own axes (a point set that is not
// convex takes its convex hull; a degenerate one takes no part, with a warning).
class PolygonCollider final : public Collider {
    ZB_COMPONENT(PolygonCollider)
public:
    std::vector<Vec2> points;
    PolygonCollider() : Collider(Shape::Polygon) {}

private:
    int pointCount() const { return static_cast<int>(points.size()); }
};

// One per Engine (engine.physics()). Steps once per frame with the frame's dt and
// answers the overlap queries of towers, placement and blasts.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Step 4 of the frame: static and kinematic bodies take their transforms, pending
    // forces are applied, Box2D steps once by dt, dynamic bodies write back, then the
    // trigger contacts that began are delivered (after the step, never inside it).
    void step(float dt);

    // Queries see every transform set so far, even earlier in the same frame: each
    // first syncs the bodies that moved since the last sync. Results come in the
    // order of Box2D's tree (the same operations give the same order), each collider
    // once; triggers included; inactive and disabled colliders, and those that ignore
    // queries, never.
    std::vector<Collider*> overlapPointAll(Vec2 point);
    // The first collider containing the point (what a zero-length ray there meets).
    Collider* overlapPoint(Vec2 point);
    // Every collider overlapping the circle, by exact distance (touching counts).
    std::vector<Collider*> overlapCircleAll(Vec2 centre, float radius);
    // The same into `out` (emptied first), so a caller asking every frame reuses one list.
    void overlapCircleAll(Vec2 centre, float radius, std::vector<Collider*>& out);
    // Only the colliders whose object carries `only` (a tower's circle sees enemies,
    // never the roads, scenery and towers around it): the same ones, in the same
    // order, as the full query followed by a test of the tag, for much less work.
    void overlapCircleAll(Vec2 centre, float radius, std::vector<Collider*>& out, Tag only);

    // Brings the bodies of moved objects up to date; queries and step call it.
    void syncTransforms();

private:
    friend class Object;
    friend class RigidBody;
    friend class Collider;
    struct Impl;

    // Called by Object when the transform of an object carrying bodies or colliders
    // (or of one of its parents) changes; the object then waits in a list once.
    void objectMoved(Object& object);
    // Called by Object when the tag of an object carrying colliders changes.
    void tagChanged(Object& object);

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
