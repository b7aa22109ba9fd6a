// SPDX-License-Identifier: MIT
#include "engine/physics.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#ifndef ZB_BOX2D_PORTABLE_MATH
#error "these Box2D headers are not the game's own build of it (engine/box2d.cmake): another copy comes first"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/box2d_moves.h"
#include "engine/engine.h"
#include "engine/portable_math.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Pose {
    b2Vec2 p{0.0f, 0.0f};
    float angle = 0.0f;
};

float wrapAngle(float a) { return std::remainder(a, 2.0f * kPi); }

// Equal angles first: most moves keep the angle, and std::remainder is slow.
bool samePose(const Pose& a, const Pose& b) {
    return a.p == b.p && (a.angle == b.angle || wrapAngle(a.angle - b.angle) == 0.0f);
}

bool finitePose(const Pose& p) { return std::isfinite(p.p.x) && std::isfinite(p.p.y) && std::isfinite(p.angle); }

// NaN equals NaN here, so a bad field value is applied once rather than every step.
bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool sameVec(Vec2 a, Vec2 b) { return sameFloat(a.x, b.x) && sameFloat(a.y, b.y); }

float angleOf(Quat q) {
    // No axis part leaves the x axis where it is (the walking enemies, every frame).
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && std::isfinite(q.w)) return 0.0f;
    Vec3 x = q.rotate({1.0f, 0.0f, 0.0f});
    return x.x == 0.0f && x.y == 0.0f ? 0.0f : portable::atan2(x.y, x.x);
}

// A root's world values are its own: read them without the calls (every enemy, every move).
Pose poseOf(const Object& o) {
    const Transform& t = o.transform();
    Vec3 p = o.parent() ? t.position() : t.localPosition();
    return {{p.x, p.y}, angleOf(o.parent() ? t.rotation() : t.localRotation())};
}

Vec3 scaleOf(const Object& o) { return o.parent() ? o.transform().lossyScale() : o.transform().localScale(); }

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Static: return b2_staticBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Dynamic: break;
    }
    return b2_dynamicBody;
}

Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

// Welds points closer than Box2D would keep apart and takes the convex hull
// (counter-clockwise, collinear points dropped). False when what is left is not a
// polygon Box2D accepts: fewer than 3 corners, more than 8, or next to no area.
bool convexHull(std::vector<b2Vec2>& pts) {
    std::vector<b2Vec2> kept;
    for (const b2Vec2& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        bool near = std::any_of(kept.begin(), kept.end(),
                                [&](const b2Vec2& k) { return b2DistanceSquared(k, p) < b2_linearSlop * b2_linearSlop; });
        if (!near) kept.push_back(p);
    }
    if (kept.size() < 3) return false;
    std::sort(kept.begin(), kept.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) { return b2Cross(a - o, b - o); };
    std::vector<b2Vec2> hull(2 * kept.size());
    std::size_t k = 0;
    for (const b2Vec2& p : kept) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0f) --k;
        hull[k++] = p;
    }
    for (std::size_t i = kept.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], kept[i]) <= 0.0f) --k;
        hull[k++] = kept[i];
    }
    hull.resize(k - 1);
    if (hull.size() < 3 || hull.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
    float area = 0.0f;
    for (std::size_t i = 0; i < hull.size(); ++i) area += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    if (!(area * 0.5f > 1e-6f)) return false;
    pts = std::move(hull);
    return true;
}

}  // namespace

namespace detail {

// Both links put what every step reads first, so a step over a thousand bodies and
// colliders touches one or two cache lines of each.
struct BodyLink : Packed {
    b2Body* body = nullptr;
    Pose pose;  // what the body was last set to or wrote back
    // The field values the body was last given, to notice edits.
    BodyType type = BodyType::Dynamic;
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    Vec2 force{};
    Vec2 relativeForce{};
    RigidBody* owner = nullptr;
    bool registered = false;  // counted on its object; cleared by onDestroy
    std::size_t slot = 0;     // where it sits in the world's list of bodies, while registered
    std::vector<Collider*> attached;
};

// What a fixture was built from: a change in any of these rebuilds its shape.
struct ShapeInputs {
    bool isTrigger = false;
    Tag contactTag;
    Vec2 offset{};
    float radius = 0.0f;
    Vec2 size{};
    Vec2 scale{};
    Pose relative;  // the collider's object in its body's frame
    std::vector<Vec2> points;
};

struct ShapeLink : Packed {
    bool bound = false;   // has a body (its RigidBody's, or its own)
    bool shaped = false;  // `built` holds what the current shape came from
    bool warned = false;  // about bad polygon data, once
    RigidBody* attachedTo = nullptr;
    b2Body* ownBody = nullptr;  // static body of its own when no RigidBody is above it
    ShapeInputs built;
    Pose ownPose;
    b2Fixture* fixture = nullptr;  // none while the shape is degenerate
    bool registered = false;       // counted on its object; cleared by onDestroy
    std::size_t slot = 0;          // where it sits in the world's list of colliders, while registered
    std::uint64_t serial = 0;      // creation order in its world: the order contacts are told in
};

}  // namespace detail

// ---- The world ----------------------------------------------------------------

struct PhysicsWorld::Impl final : b2ContactListener, b2ContactFilter {
    using Node = detail::PhysicsNode;

    explicit Impl(Engine& e) : engine(e) {
        world.SetContactListener(this);
        world.SetContactFilter(this);
        world.SetAllowSleeping(true);
    }

    // -- categories: each tag a collider's object carries gets a bit of Box2D's
    // filter, so the tree walk of a query and the contact search pass other tags by
    // on a bit test in the fixture, without reaching the object. Untagged is bit 0;
    // the first 14 other tags seen get a bit each; the rest share the last bit, and
    // there the exact test of the tag decides. --
    static constexpr std::uint16_t kSharedBit = 0x8000;
    std::vector<std::uint16_t> tagBits;  // by tag id; 0: none given yet
    std::uint16_t nextBit = 0x0002;

    std::uint16_t bitOf(Tag tag) {
        if (tag.id() == 0) return 0x0001;
        if (tag.id() >= tagBits.size()) tagBits.resize(tag.id() + 1u, 0);
        std::uint16_t& bit = tagBits[tag.id()];
        if (!bit) {
            bit = nextBit;
            if (nextBit != kSharedBit) nextBit = static_cast<std::uint16_t>(nextBit << 1);
        }
        return bit;
    }
    // Only for a tag already given a bit (a query for a tag no collider ever had
    // matches nothing, and needs none).
    std::uint16_t knownBitOf(Tag tag) const {
        if (tag.id() == 0) return 0x0001;
        return tag.id() < tagBits.size() ? tagBits[tag.id()] : 0;
    }

    b2Filter filterOf(const Collider& c) {
        b2Filter f;
        f.categoryBits = bitOf(c.object().tag());
        f.maskBits = c.contactTag.id() == 0 ? 0xFFFF : bitOf(c.contactTag);
        return f;
    }
    // Refiltered even when the bits stay: on a shared bit a new tag is still a new
    // answer, and Box2D looks at a pair again only for a fixture refiltered or moved.
    void applyFilter(Collider& c) {
        detail::ShapeLink& sl = *c.link_;
        if (sl.fixture) sl.fixture->SetFilterData(filterOf(c));
    }

    // Box2D's own rule on the bits (no groups are used), then, for a collider that
    // names its contact tag, the tag itself: a shared bit cannot tell two tags apart.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const b2Filter& fa = a->GetFilterData();
        const b2Filter& fb = b->GetFilterData();
        if ((fa.maskBits & fb.categoryBits) == 0 || (fb.maskBits & fa.categoryBits) == 0) return false;
        if (fa.maskBits == 0xFFFF && fb.maskBits == 0xFFFF) return true;
        const Collider* ca = colliderOf(a);
        const Collider* cb = colliderOf(b);
        if (ca->contactTag.id() != 0 && cb->object().tag() != ca->contactTag) return false;
        if (cb->contactTag.id() != 0 && ca->object().tag() != cb->contactTag) return false;
        return true;
    }

    Engine& engine;
    b2World world{b2Vec2(0.0f, 0.0f)};
    // Creation order. A removed one leaves a null in its slot (no search, and the
    // others keep their order); the step closes the gaps as it walks the list.
    std::vector<RigidBody*> bodies;
    bool bodyGaps = false;
    std::vector<RigidBody*> dynamicBodies;  // of this step, in creation order
    std::vector<Collider*> colliders;  // creation order, with gaps as for bodies
    bool colliderGaps = false;
    // By slot, beside the two lists: the step whose own sync already brought that body
    // (not a dynamic one) or collider up to date, so the step's walk over all of them
    // passes it without touching it.
    std::vector<std::uint32_t> bodyDone;
    std::vector<std::uint32_t> colliderDone;

    template <class T>
    static void closeGaps(std::vector<T*>& list, std::vector<std::uint32_t>& done) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            T* item = list[i];
            if (!item) continue;
            item->link_->slot = kept;
            done[kept] = done[i];
            list[kept++] = item;
        }
        list.resize(kept);
        done.resize(kept);
    }
    template <class T>
    static void leaveSlot(std::vector<T*>& list, bool& gaps, std::size_t slot) {
        list[slot] = nullptr;
        gaps = true;
    }
    // Marked once each; drained by sync. Plain pointers: an object leaves (its entry
    // goes null) once nothing physical is left on it, which every destruction passes.
    std::vector<Object*> moved;
    std::vector<Object*> draining;
    std::vector<Ref<Collider>> rebinds;  // lost their body outside a sync
    // Made since the last step: fields set right after add<>() reach queries at once.
    std::vector<Ref<RigidBody>> freshBodies;
    std::vector<Ref<Collider>> freshColliders;
    const Object* writingBack = nullptr;
    // Counts steps; the marks in bodyDone and colliderDone are step counts.
    std::uint32_t stepCount = 0;
    bool syncingStep = false;  // the step's own sync is running
    // Filled inside Box2D's step (where nothing may be created or destroyed) and
    // delivered after it.
    std::vector<std::pair<Collider*, Collider*>> begun;
    std::uint64_t colliderSerials = 0;

    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() || b->IsSensor()) begun.emplace_back(colliderOf(a), colliderOf(b));
    }

    // -- bookkeeping on objects (feeds Object's moved hook) --
    static void countOn(Object& o) {
        ++o.physicsHere_;
        for (Object* p = &o; p; p = p->parent()) ++p->physicsBelow_;
    }
    void uncountOn(Object& o) {
        --o.physicsHere_;
        for (Object* p = &o; p; p = p->parent()) --p->physicsBelow_;
        if (!o.physicsHere_ && o.physicsQueued_ && o.destroyRequested()) unqueue(o);
    }
    // A dying object leaves the list of moved ones (its entry goes null in place, so
    // the others keep their order): it may be freed before the next sync.
    void unqueue(Object& o) {
        o.physicsQueued_ = false;
        std::size_t i = o.physicsQueueSlot_;
        if (i < moved.size() && moved[i] == &o) moved[i] = nullptr;
        if (i < draining.size() && draining[i] == &o) draining[i] = nullptr;
    }
    Node& nodeFor(Object& o) {
        o.physicsNode_ = &o.physicsEntry_;
        return o.physicsEntry_;
    }
    void dropNode(Object* o, RigidBody* body, Collider* collider) {
        if (!o->physicsNode_) return;
        Node& n = *o->physicsNode_;
        if (body && n.body == body) n.body = nullptr;
        if (collider) n.colliders.erase(std::remove(n.colliders.begin(), n.colliders.end(), collider), n.colliders.end());
        if (!n.body && n.colliders.empty()) {
            o->physicsNode_ = nullptr;
            n.colliders = {};  // gives back its memory
        }
    }

    // The registered RigidBody a collider on `o` belongs to now.
    RigidBody* nearestBody(const Object& o, const Node* own) const {
        if (own && own->body) return own->body;
        for (const Object* p = o.parent(); p; p = p->parent()) {
            if (!p->physicsHere_) continue;
            if (p->physicsNode_ && p->physicsNode_->body) return p->physicsNode_->body;
        }
        return nullptr;
    }

    // -- bodies --
    detail::BodyLink* ensureBody(RigidBody& rb) {
        if (rb.link_) return rb.link_;
        Object& o = rb.object();
        Node& n = nodeFor(o);
        if (n.body && n.body != &rb) {
            engine.log().warning("object '" + o.name() + "': a second RigidBody is ignored");
            return nullptr;
        }
        auto* link = new detail::BodyLink;
        link->owner = &rb;
        Pose pose = poseOf(o);
        if (!finitePose(pose)) pose = {};
        b2BodyDef def;
        def.type = toB2(rb.bodyType);
        def.position = pose.p;
        def.angle = pose.angle;
        def.linearDamping = std::max(0.0f, rb.linearDamping);
        def.angularDamping = std::max(0.0f, rb.angularDamping);
        // A resting dynamic body must still see a kinematic enemy walk into it; kinematic
        // bodies are placed by SetTransform and may sleep.
        def.allowSleep = rb.bodyType != BodyType::Dynamic;
        def.enabled = rb.isActiveAndEnabled();
        link->body = world.CreateBody(&def);
        link->pose = pose;
        link->type = rb.bodyType;
        link->mass = rb.mass;
        link->linearDamping = rb.linearDamping;
        link->angularDamping = rb.angularDamping;
        link->registered = true;
        if (rb.pendingVelocity_ != Vec2{}) link->body->SetLinearVelocity({rb.pendingVelocity_.x, rb.pendingVelocity_.y});
        rb.link_ = link;
        rb.world_ = &engine.physics();
        n.body = &rb;
        countOn(o);
        link->slot = bodies.size();
        bodies.push_back(&rb);
        bodyDone.push_back(0);
        freshBodies.emplace_back(rb);
        applyMass(*link);
        adopt(o);
        return link;
    }

    void applyMass(detail::BodyLink& bl) {
        if (bl.type != BodyType::Dynamic) return;
        float m = bl.owner->mass;
        if (!(m > 0.0f) || !std::isfinite(m)) m = 1.0f;
        b2Body* b = bl.body;
        b->ResetMassData();
        b2MassData md;
        b->GetMassData(&md);
        // Box2D gives mass from area at density 1; scale it to the mass asked for,
        // keeping the centre and the shape of the inertia.
        bool hasArea = b->GetFixtureList() && md.mass > 0.0f;
        b2MassData out;
        out.mass = m;
        out.center = hasArea ? md.center : b2Vec2(0.0f, 0.0f);
        out.I = hasArea ? md.I * (m / md.mass) : 0.0f;
        b->SetMassData(&out);
    }

    [[gnu::always_inline]] inline void applyBodyFields(RigidBody& rb) {
        const detail::BodyLink& bl = *rb.link_;
        // Nearly always so: every field as last given (NaNs go the long way).
        if (rb.bodyType == bl.type && rb.mass == bl.mass && rb.linearDamping == bl.linearDamping &&
            rb.angularDamping == bl.angularDamping)
            return;
        applyChangedBodyFields(rb);
    }
    [[gnu::noinline]] void applyChangedBodyFields(RigidBody& rb) {
        detail::BodyLink& bl = *rb.link_;
        b2Body* b = bl.body;
        bool massChanged = false;
        if (rb.bodyType != bl.type) {
            bl.type = rb.bodyType;
            b->SetType(toB2(rb.bodyType));
            b->SetSleepingAllowed(rb.bodyType != BodyType::Dynamic);
            massChanged = true;
        }
        if (!sameFloat(rb.mass, bl.mass)) {
            bl.mass = rb.mass;
            massChanged = true;
        }
        if (!sameFloat(rb.linearDamping, bl.linearDamping)) {
            bl.linearDamping = rb.linearDamping;
            b->SetLinearDamping(std::isfinite(rb.linearDamping) ? std::max(0.0f, rb.linearDamping) : 0.0f);
        }
        if (!sameFloat(rb.angularDamping, bl.angularDamping)) {
            bl.angularDamping = rb.angularDamping;
            b->SetAngularDamping(std::isfinite(rb.angularDamping) ? std::max(0.0f, rb.angularDamping) : 0.0f);
        }
        if (massChanged) applyMass(bl);
    }

    // A new RigidBody takes over the colliders below it that belonged to a body
    // further up, or had bodies of their own.
    void adopt(Object& top) {
        std::vector<Object*> below;
        top.collectHierarchy(below, true);
        for (Object* o : below) {
            if (!o->physicsHere_ || !o->physicsNode_) continue;
            const auto& mine = o->physicsNode_->colliders;
            std::vector<Collider*> list(mine.begin(), mine.end());
            for (Collider* c : list) {
                detail::ShapeLink& sl = *c->link_;
                if (!sl.bound) continue;
                if (sl.attachedTo != nearestBody(*o, o->physicsNode_)) {
                    detach(*c);
                    attach(*c);
                }
            }
        }
    }

    // -- colliders --
    void attach(Collider& c) {
        detail::ShapeLink& sl = *c.link_;
        Object& o = c.object();
        // A RigidBody above that is not created yet (same build) gets its body now.
        RigidBody* rb = nullptr;
        for (Object* p = &o; p && !rb; p = p->parent()) rb = p->get<RigidBody>();
        detail::BodyLink* bl = rb ? ensureBody(*rb) : nullptr;
        sl.bound = true;
        if (bl) {
            sl.attachedTo = rb;
            bl->attached.push_back(&c);
        } else {
            Pose pose = poseOf(o);
            if (!finitePose(pose)) pose = {};
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = pose.p;
            def.angle = pose.angle;
            sl.ownBody = world.CreateBody(&def);
            sl.ownPose = pose;
        }
        rebuildShape(c);
    }

    void detach(Collider& c) {
        detail::ShapeLink& sl = *c.link_;
        if (!sl.bound) return;
        if (sl.ownBody) {
            world.DestroyBody(sl.ownBody);  // takes its fixture along
        } else if (sl.attachedTo) {
            detail::BodyLink& bl = *sl.attachedTo->link_;
            if (sl.fixture) bl.body->DestroyFixture(sl.fixture);
            bl.attached.erase(std::remove(bl.attached.begin(), bl.attached.end(), &c), bl.attached.end());
            if (sl.fixture) applyMass(bl);
        }
        sl.fixture = nullptr;
        sl.ownBody = nullptr;
        sl.attachedTo = nullptr;
        sl.bound = false;
        sl.shaped = false;
    }

    b2Body* bodyOf(const detail::ShapeLink& sl) const { return sl.ownBody ? sl.ownBody : sl.attachedTo->link_->body; }

    Pose relativePose(const Collider& c) const {
        const detail::ShapeLink& sl = *c.link_;
        if (sl.ownBody || &sl.attachedTo->object() == &c.object()) return {};
        Pose w = poseOf(c.object());
        const b2Body* b = sl.attachedTo->link_->body;
        return {b2MulT(b->GetTransform().q, w.p - b->GetPosition()), w.angle - b->GetAngle()};
    }

    static detail::ShapeInputs inputsOf(const Collider& c, Pose relative) {
        detail::ShapeInputs in;
        in.isTrigger = c.isTrigger;
        in.contactTag = c.contactTag;
        in.offset = c.offset;
        switch (c.shape_) {
            case Collider::Shape::Circle: in.radius = static_cast<const CircleCollider&>(c).radius; break;
            case Collider::Shape::Box: in.size = static_cast<const BoxCollider&>(c).size; break;
            case Collider::Shape::Polygon: in.points = static_cast<const PolygonCollider&>(c).points; break;
        }
        Vec3 s = c.object().transform().lossyScale();
        in.scale = {s.x, s.y};
        in.relative = relative;
        return in;
    }

    static bool sameInputs(const detail::ShapeInputs& a, const detail::ShapeInputs& b) {
        return a.isTrigger == b.isTrigger && a.contactTag == b.contactTag && sameVec(a.offset, b.offset) && sameFloat(a.radius, b.radius) &&
               sameVec(a.size, b.size) && sameVec(a.scale, b.scale) && a.relative.p == b.relative.p &&
               sameFloat(a.relative.angle, b.relative.angle) &&
               std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), sameVec);
    }

    // Did a shape field change since the fixture was built? (Cheap: no transforms.)
    [[gnu::always_inline]] static inline bool fieldsChanged(const Collider& c) {
        const detail::ShapeInputs& b = c.link_->built;
        if (c.isTrigger != b.isTrigger || c.contactTag != b.contactTag || !sameVec(c.offset, b.offset)) return true;
        switch (c.shape_) {
            case Collider::Shape::Circle: return !sameFloat(static_cast<const CircleCollider&>(c).radius, b.radius);
            case Collider::Shape::Box: return !sameVec(static_cast<const BoxCollider&>(c).size, b.size);
            case Collider::Shape::Polygon: {
                const auto& pts = static_cast<const PolygonCollider&>(c).points;
                return !std::equal(pts.begin(), pts.end(), b.points.begin(), b.points.end(), sameVec);
            }
        }
        return false;
    }

    // The shape in its body's frame: the collider's points, offset and scaled in its
    // object's axes, then placed by the object's pose relative to the body.
    bool makeShape(const Collider& c, const detail::ShapeInputs& in, b2CircleShape& circle,
                   b2PolygonShape& polygon) const {
        b2Rot q(in.relative.angle);
        auto place = [&](Vec2 local) {
            return b2Mul(q, b2Vec2(local.x * in.scale.x, local.y * in.scale.y)) + in.relative.p;
        };
        std::vector<b2Vec2> pts;
        switch (c.shape_) {
            case Collider::Shape::Circle: {
                float r = in.radius * std::max(std::fabs(in.scale.x), std::fabs(in.scale.y));
                b2Vec2 centre = place(in.offset);
                if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return false;
                circle.m_p = centre;
                circle.m_radius = r;
                return true;
            }
            case Collider::Shape::Box: {
                Vec2 h = in.size * 0.5f;
                for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
                    pts.push_back(place(corner + in.offset));
                break;
            }
            case Collider::Shape::Polygon: {
                if (in.points.size() < 3 || in.points.size() > static_cast<std::size_t>(b2_maxPolygonVertices))
                    return false;
                for (Vec2 p : in.points) pts.push_back(place(p + in.offset));
                break;
            }
        }
        if (!convexHull(pts)) return false;
        polygon.Set(pts.data(), static_cast<int32>(pts.size()));
        return true;
    }

    // Builds, reshapes in place or removes the fixture to match the collider's fields
    // and pose. Reshaping in place keeps Box2D's contacts, so a collider that grows
    // does not report its trigger contacts again.
    void rebuildShape(Collider& c) {
        detail::ShapeLink& sl = *c.link_;
        detail::ShapeInputs in = inputsOf(c, relativePose(c));
        if (sl.shaped && sameInputs(in, sl.built)) return;
        b2Body* body = bodyOf(sl);
        b2CircleShape circle;
        b2PolygonShape polygon;
        bool ok = makeShape(c, in, circle, polygon);
        bool onlyFlags = sl.fixture && sl.shaped && [&] {
            detail::ShapeInputs t = sl.built;
            t.isTrigger = in.isTrigger;
            t.contactTag = in.contactTag;
            return sameInputs(t, in);
        }();
        const bool filterChanged = sl.shaped && sl.built.contactTag != in.contactTag;
        sl.built = std::move(in);
        sl.shaped = true;
        if (onlyFlags) {
            sl.fixture->SetSensor(c.isTrigger);
            if (filterChanged) applyFilter(c);
            return;
        }
        if (sl.fixture && ok) {
            b2Shape* shape = sl.fixture->GetShape();
            bool inPlace = false;
            if (shape->GetType() == b2Shape::e_circle) {
                auto* s = static_cast<b2CircleShape*>(shape);
                s->m_p = circle.m_p;
                s->m_radius = circle.m_radius;
                inPlace = true;
            } else if (static_cast<b2PolygonShape*>(shape)->m_count == polygon.m_count) {
                // Box2D allows editing a fixture's shape as long as its vertex count stays.
                *static_cast<b2PolygonShape*>(shape) = polygon;
                inPlace = true;
            }
            if (inPlace) {
                sl.fixture->SetSensor(c.isTrigger);
                if (filterChanged) applyFilter(c);
                // Re-setting the pose refreshes the fixture's box in the broad phase.
                body->SetTransform(body->GetPosition(), body->GetAngle());
                if (sl.attachedTo) applyMass(*sl.attachedTo->link_);
                return;
            }
        }
        if (sl.fixture) {
            body->DestroyFixture(sl.fixture);
            sl.fixture = nullptr;
        }
        if (ok) {
            b2FixtureDef def;
            def.shape = c.shape_ == Collider::Shape::Circle ? static_cast<const b2Shape*>(&circle) : &polygon;
            def.density = 1.0f;
            def.isSensor = c.isTrigger;
            def.filter = filterOf(c);
            def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
            sl.fixture = body->CreateFixture(&def);
        }
        if (sl.attachedTo) applyMass(*sl.attachedTo->link_);
    }

    // -- moved objects --
    void syncObject(Object& o) {
        if (!o.physicsNode_) return;
        Node& n = *o.physicsNode_;
        Pose pose = poseOf(o);
        bool poseOk = finitePose(pose);
        if (n.body && n.body->link_) {
            detail::BodyLink& bl = *n.body->link_;
            if (poseOk && !samePose(pose, bl.pose)) {
                if (bl.type == BodyType::Kinematic) box2d::moveAhead(world, bl.body, bl.pose.p, pose.p, pose.angle);
                else bl.body->SetTransform(pose.p, pose.angle);
                bl.pose = pose;
            }
            // The step's own work on this body, while it is at hand. A dynamic body
            // is left to the step's walk, which also collects it for writing back.
            if (syncingStep && bl.registered) {
                applyBodyFields(*n.body);
                if (bl.type != BodyType::Dynamic) {
                    bl.force = {};
                    bl.relativeForce = {};
                    bodyDone[bl.slot] = stepCount;
                }
            }
        }
        // A detach or attach below may drop this object's node: look again after one.
        Node* self = &n;
        for (std::size_t i = 0; i < self->colliders.size(); ++i) {
            Collider& c = *self->colliders[i];
            detail::ShapeLink& sl = *c.link_;
            if (!sl.bound) continue;
            if (sl.attachedTo != nearestBody(o, self)) {
                // Re-parented under another body (or out from under one).
                detach(c);
                attach(c);
                if (!o.physicsNode_) return;
                self = o.physicsNode_;
                continue;
            }
            if (sl.ownBody && poseOk && !samePose(pose, sl.ownPose)) {
                sl.ownBody->SetTransform(pose.p, pose.angle);
                sl.ownPose = pose;
            }
            if (!poseOnlyMove(c, o)) rebuildShape(c);
            if (syncingStep && sl.registered) {
                warnBadPolygon(c);
                colliderDone[sl.slot] = stepCount;
            }
        }
    }

    // Said at the first step rather than at creation, where points may still be on
    // their way.
    void warnBadPolygon(Collider& c) {
        if (c.shape_ == Collider::Shape::Polygon && !c.link_->warned) warnBadPolygonOnce(c);
    }
    [[gnu::noinline]] void warnBadPolygonOnce(Collider& c) {
        detail::ShapeLink& sl = *c.link_;
        std::size_t n = sl.built.points.size();
        if (n >= 3 && n <= 8) return;
        sl.warned = true;
        engine.log().warning("PolygonCollider on '" + c.object().name() + "': needs 3 to 8 points, has " +
                             std::to_string(n));
    }

    // Whether the collider's shape is as built: it sits on its body's own object (so
    // its pose in the body is none), its scale and fields are unchanged. Then a move
    // only moves the body, and the shape needs no rebuild.
    static bool poseOnlyMove(const Collider& c, const Object& o) {
        const detail::ShapeLink& sl = *c.link_;
        if (!sl.shaped || !(sl.ownBody || &sl.attachedTo->object() == &o)) return false;
        if (!(sl.built.relative.p == b2Vec2(0.0f, 0.0f)) || sl.built.relative.angle != 0.0f) return false;
        Vec3 s = scaleOf(o);
        return sameVec({s.x, s.y}, sl.built.scale) && !fieldsChanged(c);
    }

    void sync() {
        for (auto& r : freshBodies)
            if (RigidBody* rb = r.get())
                if (rb->link_ && rb->link_->registered) applyBodyFields(*rb);
        for (auto& r : freshColliders)
            if (Collider* c = r.get())
                if (c->link_ && c->link_->bound && fieldsChanged(*c)) rebuildShape(*c);
        if (!rebinds.empty()) {
            std::vector<Ref<Collider>> list;
            list.swap(rebinds);
            for (auto& r : list)
                if (Collider* c = r.get())
                    if (c->link_ && c->link_->registered && !c->link_->bound && c->isActiveAndEnabled()) attach(*c);
        }
        if (moved.empty()) return;
        draining.swap(moved);
        for (std::size_t i = 0; i < draining.size(); ++i) {
            Object* o = draining[i];
            if (!o) continue;
            o->physicsQueued_ = false;
            syncObject(*o);
        }
        draining.clear();
    }

    // -- a kinematic root moved by its own body (RigidBody::moveTo) --
    // Whether the object's physics is this kinematic body alone, with its colliders on
    // the object itself (nothing physical below it, so every collider the body holds
    // is on the object, shaped at no offset from it), and the object not already in
    // the list of moved ones (a change of scale or turn waits there).
    static bool movesAlone(const RigidBody& rb) {
        const detail::BodyLink& bl = *rb.link_;
        const Object& o = rb.object();
        return bl.registered && bl.type == BodyType::Kinematic && !o.parent() && !o.physicsQueued_ &&
               o.physicsBelow_ == o.physicsHere_;
    }

    void moveAlone(RigidBody& rb, Vec3 position) {
        // What waits in the list went to the broad phase first on the transform's way.
        if (!moved.empty()) sync();
        Object& o = rb.object();
        detail::BodyLink& bl = *rb.link_;
        // The transform's own change with the object's mark in the list left out: the
        // body is brought along here, and nothing physical is below it.
        Transform& t = o.transform();
        t.localPosition_ = position;
        ++t.version_;
        const Pose pose{{position.x, position.y}, angleOf(t.localRotation())};
        if (finitePose(pose) && !samePose(pose, bl.pose)) {
            box2d::moveAhead(world, bl.body, bl.pose.p, pose.p, pose.angle);
            bl.pose = pose;
        }
    }

    // -- after the step --
    void writeBack() {
        for (RigidBody* rb : dynamicBodies) {
            detail::BodyLink& bl = *rb->link_;
            Pose now{bl.body->GetPosition(), bl.body->GetAngle()};
            if (now.p == bl.pose.p && now.angle == bl.pose.angle) continue;
            Object& o = rb->object();
            Transform& t = o.transform();
            // This object's own body is where the pose came from: not marked as moved.
            writingBack = &o;
            Vec3 p = t.position();
            if (p.x != now.p.x || p.y != now.p.y) t.setPosition({now.p.x, now.p.y, p.z});
            Quat q = t.rotation();
            float turn = wrapAngle(now.angle - angleOf(q));
            if (turn != 0.0f) t.setRotation(Quat::axisAngle({0.0f, 0.0f, 1.0f}, turn * kRadToDeg) * q);
            writingBack = nullptr;
            bl.pose = now;
        }
    }

    // Both colliders and the receiving component are checked before every call: an
    // earlier handler may have disabled them, or unloaded the scene under them.
    void notify(const Ref<Collider>& self, const Ref<Collider>& other) {
        auto live = [&] { return self && other && self->isActiveAndEnabled() && other->isActiveAndEnabled(); };
        if (!live()) return;
        std::vector<Ref<Component>> targets;
        for (auto& comp : self->object().components()) targets.emplace_back(comp.get());
        for (auto& target : targets) {
            if (!live()) return;
            Component* comp = target.get();
            if (comp && comp->created_ && comp->isActiveAndEnabled()) comp->onTriggerEnter(*other);
        }
    }

    // In the colliders' creation order, never Box2D's: its contact list follows the
    // history of its tree, which a tower carried across the field (not part of the
    // match) changes, and a shot touching two enemies in one step hits the first told.
    void deliver() {
        if (begun.empty()) return;
        auto serial = [](const Collider* c) { return c->link_->serial; };
        for (auto& [a, b] : begun)
            if (serial(b) < serial(a)) std::swap(a, b);
        std::sort(begun.begin(), begun.end(), [&](const auto& x, const auto& y) {
            return serial(x.first) != serial(y.first) ? serial(x.first) < serial(y.first)
                                                      : serial(x.second) < serial(y.second);
        });
        std::vector<std::pair<Ref<Collider>, Ref<Collider>>> list;
        list.reserve(begun.size());
        for (auto& [a, b] : begun) list.emplace_back(a, b);
        begun.clear();
        for (auto& [a, b] : list) {
            notify(a, b);
            notify(b, a);
        }
    }

    // -- component lifetimes --
    void registerCollider(Collider& c) {
        if (c.link_) return;
        c.link_ = new detail::ShapeLink;
        c.link_->registered = true;
        c.link_->serial = ++colliderSerials;
        nodeFor(c.object()).colliders.push_back(&c);
        countOn(c.object());
        c.link_->slot = colliders.size();
        colliders.push_back(&c);
        colliderDone.push_back(0);
        freshColliders.emplace_back(c);
    }

    void unregisterCollider(Collider& c) {
        if (!c.link_ || !c.link_->registered) return;
        c.link_->registered = false;
        dropNode(&c.object(), nullptr, &c);
        uncountOn(c.object());
        leaveSlot(colliders, colliderGaps, c.link_->slot);
    }

    // Runs from the collider's destructor: touches no object, only Box2D and links.
    void freeCollider(Collider& c) {
        detail::ShapeLink* sl = c.link_;
        if (!sl) return;
        if (sl->registered) {
            leaveSlot(colliders, colliderGaps, c.link_->slot);
            dropNode(&c.object(), nullptr, &c);
            if (c.object().physicsQueued_) unqueue(c.object());  // freed along with its object
        }
        detach(c);
        delete sl;
        c.link_ = nullptr;
    }

    void unregisterBody(RigidBody& rb) {
        if (!rb.link_ || !rb.link_->registered) return;
        rb.link_->registered = false;
        dropNode(&rb.object(), &rb, nullptr);
        uncountOn(rb.object());
        leaveSlot(bodies, bodyGaps, rb.link_->slot);
    }

    // Runs from the body's destructor: touches no object, only Box2D and links.
    void freeBody(RigidBody& rb) {
        detail::BodyLink* bl = rb.link_;
        if (!bl) return;
        if (bl->registered) {
            leaveSlot(bodies, bodyGaps, rb.link_->slot);
            dropNode(&rb.object(), &rb, nullptr);
            if (rb.object().physicsQueued_) unqueue(rb.object());  // freed along with its object
        }
        for (Collider* c : bl->attached) {
            detail::ShapeLink& sl = *c->link_;
            sl.fixture = nullptr;  // goes with the body
            sl.attachedTo = nullptr;
            sl.bound = false;
            sl.shaped = false;
            // Colliders dying in the same pass are already marked dead; any other one
            // finds its new body at the next sync.
            if (c->lifeToken()->alive) rebinds.emplace_back(c);
        }
        world.DestroyBody(bl->body);
        delete bl;
        rb.link_ = nullptr;
    }
};

// ---- PhysicsWorld -------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::objectMoved(Object& object) {
    if (&object == impl_->writingBack) return;
    object.physicsQueued_ = true;
    object.physicsQueueSlot_ = static_cast<std::uint32_t>(impl_->moved.size());
    impl_->moved.push_back(&object);
}

void PhysicsWorld::tagChanged(Object& object) {
    if (!object.physicsNode_) return;
    for (Collider* c : object.physicsNode_->colliders)
        if (c->link_ && c->link_->bound) impl_->applyFilter(*c);
}

void PhysicsWorld::syncTransforms() { impl_->sync(); }

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    // Never 0, which marks a slot no step has handled yet; marks left from before a
    // wrap-around are cleared so none can pass for this step's.
    if (m.stepCount == ~std::uint32_t{0}) {
        m.stepCount = 0;
        std::fill(m.bodyDone.begin(), m.bodyDone.end(), 0u);
        std::fill(m.colliderDone.begin(), m.colliderDone.end(), 0u);
    }
    ++m.stepCount;
    // Gaps first: the sync below marks bodies and colliders by their slots.
    if (m.bodyGaps) m.closeGaps(m.bodies, m.bodyDone);
    if (m.colliderGaps) m.closeGaps(m.colliders, m.colliderDone);
    m.bodyGaps = m.colliderGaps = false;
    m.syncingStep = true;
    m.sync();
    m.syncingStep = false;
    // One pass over the bodies: their fields, then their forces. Reshaping colliders
    // below neither clears forces nor changes types, so applying forces before it
    // gives what applying them after would. The dynamic bodies found here are the
    // ones written back after the step (nothing in between enables or retypes one).
    // Bodies and colliders of objects the sync just handled are passed by.
    m.dynamicBodies.clear();
    for (std::size_t i = 0; i < m.bodies.size(); ++i) {
        if (m.bodyDone[i] == m.stepCount) continue;
        RigidBody* rb = m.bodies[i];
        m.applyBodyFields(*rb);
        detail::BodyLink& bl = *rb->link_;
        if (bl.type == BodyType::Dynamic && bl.body->IsEnabled()) {
            m.dynamicBodies.push_back(rb);
            b2Vec2 f = b2Vec2(bl.force.x, bl.force.y) +
                       b2Mul(bl.body->GetTransform().q, b2Vec2(bl.relativeForce.x, bl.relativeForce.y));
            if (f.x != 0.0f || f.y != 0.0f) bl.body->ApplyForceToCenter(f, true);
        }
        bl.force = {};
        bl.relativeForce = {};
    }
    for (std::size_t i = 0; i < m.colliders.size(); ++i) {
        if (m.colliderDone[i] == m.stepCount) continue;
        Collider* c = m.colliders[i];
        if (!c->link_->bound) continue;
        if (Impl::fieldsChanged(*c)) m.rebuildShape(*c);
        m.warnBadPolygon(*c);
    }
    m.freshBodies.clear();
    m.freshColliders.clear();
    m.world.Step(dt, 8, 3);
    m.writeBack();
    m.deliver();
}

std::vector<Collider*> PhysicsWorld::overlapPointAll(Vec2 point) {
    syncTransforms();
    std::vector<Collider*> out;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return out;
    struct Query final : b2QueryCallback {
        b2Vec2 p;
        std::vector<Collider*>* out = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            if (colliderOf(f)->ignoreQueries) return true;
            if (f->TestPoint(p)) out->push_back(colliderOf(f));
            return true;
        }
    } q;
    q.p = {point.x, point.y};
    q.out = &out;
    b2AABB box;
    box.lowerBound = box.upperBound = q.p;
    impl_->world.QueryAABB(&q, box);
    return out;
}

Collider* PhysicsWorld::overlapPoint(Vec2 point) {
    syncTransforms();
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
    struct Query final : b2QueryCallback {
        b2Vec2 p;
        Collider* hit = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            if (colliderOf(f)->ignoreQueries || !f->TestPoint(p)) return true;
            hit = colliderOf(f);
            return false;
        }
    } q;
    q.p = {point.x, point.y};
    b2AABB box;
    box.lowerBound = box.upperBound = q.p;
    impl_->world.QueryAABB(&q, box);
    return q.hit;
}

std::vector<Collider*> PhysicsWorld::overlapCircleAll(Vec2 centre, float radius) {
    std::vector<Collider*> out;
    out.reserve(16);  // one allocation for a tower's usual catch
    overlapCircleAll(centre, radius, out);
    return out;
}

void PhysicsWorld::overlapCircleAll(Vec2 centre, float radius, std::vector<Collider*>& out) {
    overlapCircleAll(centre, radius, out, Tag());
}

namespace {

// The tree matches fattened boxes; each candidate is then measured exactly, from the
// centre to the shape's core (no polygon skin), against the radii. A circle's core is
// its centre: the distance Box2D's GJK gives for it is the one computed here, the
// same float for float, so results do not depend on which test ran.
struct CircleQuery final : b2QueryCallback {
    b2Vec2 c;
    float r = 0.0f;
    std::uint16_t bits = 0xFFFF;
    Tag only;
    bool filtered = false;
    std::vector<Collider*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
        if (!(f->GetFilterData().categoryBits & bits)) return true;
        Collider* collider = colliderOf(f);
        if (collider->ignoreQueries) return true;
        if (filtered && collider->object().tag() != only) return true;
        const b2Shape* shape = f->GetShape();
        const b2Transform& xf = f->GetBody()->GetTransform();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            if (b2Distance(c, b2Mul(xf, circle->m_p)) <= r + circle->m_radius) out->push_back(collider);
            return true;
        }
        b2DistanceInput in;
        in.proxyA.Set(&c, 1, 0.0f);
        in.proxyB.Set(shape, 0);
        in.transformA.SetIdentity();
        in.transformB = xf;
        in.useRadii = false;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput d;
        b2Distance(&d, &cache, &in);
        if (d.distance <= r) out->push_back(collider);
        return true;
    }
};

}  // namespace

void PhysicsWorld::overlapCircleAll(Vec2 centre, float radius, std::vector<Collider*>& out, Tag only) {
    syncTransforms();
    out.clear();
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius) || radius < 0.0f) return;
    CircleQuery q;
    if (only.id() != 0) {
        q.bits = impl_->knownBitOf(only);
        if (!q.bits) return;  // no collider has ever carried that tag
        q.only = only;
        q.filtered = true;
    }
    q.c = {centre.x, centre.y};
    q.r = radius;
    q.out = &out;
    b2AABB box;
    box.lowerBound = q.c - b2Vec2(radius, radius);
    box.upperBound = q.c + b2Vec2(radius, radius);
    impl_->world.QueryAABB(&q, box);
}

// ---- RigidBody ----------------------------------------------------------------

ZB_DESCRIBE(RigidBody, Component) {
    t.property("bodyType", &RigidBody::bodyTypeName, &RigidBody::setBodyTypeName)
        .field("mass", &RigidBody::mass)
        .field("linearDamping", &RigidBody::linearDamping)
        .field("angularDamping", &RigidBody::angularDamping)
        .property("velocity", &RigidBody::velocityValue, &RigidBody::setVelocityValue);
}

std::string RigidBody::bodyTypeName() const {
    switch (bodyType) {
        case BodyType::Static: return "Static";
        case BodyType::Kinematic: return "Kinematic";
        case BodyType::Dynamic: break;
    }
    return "Dynamic";
}

void RigidBody::setBodyTypeName(std::string name) {
    if (name == "Static") bodyType = BodyType::Static;
    else if (name == "Kinematic") bodyType = BodyType::Kinematic;
    else if (name == "Dynamic") bodyType = BodyType::Dynamic;
    else engine().log().warning("RigidBody on '" + object().name() + "': unknown type '" + name + "'");
}

Vec3 RigidBody::velocityValue() const {
    Vec2 v = velocity();
    return {v.x, v.y, 0.0f};
}
void RigidBody::setVelocityValue(Vec3 v) { setVelocity(v.xy()); }

RigidBody::~RigidBody() {
    if (world_ && link_) world_->impl_->freeBody(*this);
}

void RigidBody::onCreate() {
    world_ = &engine().physics();
    world_->impl_->ensureBody(*this);
}

void RigidBody::onEnable() {
    if (link_) link_->body->SetEnabled(true);
}

void RigidBody::onDisable() {
    if (link_) link_->body->SetEnabled(false);
}

void RigidBody::onDestroy() {
    if (world_) world_->impl_->unregisterBody(*this);
}

void RigidBody::moveTo(Vec3 position) {
    if (!link_ || !world_ || !PhysicsWorld::Impl::movesAlone(*this)) {
        object().transform().setPosition(position);
        return;
    }
    world_->impl_->moveAlone(*this, position);
}

void RigidBody::addRelativeForce(Vec2 force) {
    if (link_) link_->relativeForce = link_->relativeForce + force;
}

void RigidBody::addForce(Vec2 force) {
    if (link_) link_->force = link_->force + force;
}

Vec2 RigidBody::velocity() const {
    if (!link_) return pendingVelocity_;
    b2Vec2 v = link_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody::setVelocity(Vec2 velocity) {
    if (link_) link_->body->SetLinearVelocity({velocity.x, velocity.y});
    else pendingVelocity_ = velocity;
}

// ---- Colliders ----------------------------------------------------------------

ZB_DESCRIBE(Collider, Component) {
    t.field("isTrigger", &Collider::isTrigger)
        .field("ignoreQueries", &Collider::ignoreQueries)
        .property("contactTag", &Collider::contactTagValue, &Collider::setContactTagValue)
        .property("offset", &Collider::offsetValue, &Collider::setOffsetValue);
}

ZB_DESCRIBE(CircleCollider, Collider) { t.field("radius", &CircleCollider::radius); }

ZB_DESCRIBE(BoxCollider, Collider) { t.property("size", &BoxCollider::sizeValue, &BoxCollider::setSizeValue); }

ZB_DESCRIBE(PolygonCollider, Collider) {
    t.computed("points",
               [](const PolygonCollider& p) {
                   std::string out;
                   for (Vec2 v : p.points)
                       out += (out.empty() ? "(" : ", (") + formatValue(v.x) + ", " + formatValue(v.y) + ")";
                   return out;
               })
        .property("pointCount", &PolygonCollider::pointCount);
}

Collider::~Collider() {
    if (world_ && link_) world_->impl_->freeCollider(*this);
}

RigidBody* Collider::attachedRigidBody() const { return link_ ? link_->attachedTo : nullptr; }

void Collider::onCreate() {
    world_ = &engine().physics();
    world_->impl_->registerCollider(*this);
}

void Collider::onEnable() {
    if (link_ && link_->registered && !link_->bound) world_->impl_->attach(*this);
}

void Collider::onDisable() {
    if (link_) world_->impl_->detach(*this);
}

void Collider::onDestroy() {
    if (world_) world_->impl_->unregisterCollider(*this);
}

}  // namespace engine
