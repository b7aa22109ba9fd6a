// SPDX-License-Identifier: MIT
// Physics as the game leans on it: trigger contacts after the step, the three
// overlap queries, forces with damping, kinematic and static bodies following their
// transforms, and the same answers for the same setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/quiet_engine.h"
#include "engine/engine.h"
#include "engine/physics.h"

using namespace engine;

namespace {


// Writes "<own object>:<other object>" for each trigger contact it is told about.
class TriggerLog final : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::function<void(TriggerLog&, Collider&)> onHit;
    int hits = 0;

private:
    void onTriggerEnter(Collider& other) override {
        ++hits;
        if (journal) journal->push_back(object().name() + ":" + other.object().name());
        if (onHit) onHit(*this, other);
    }
};

// Runs a function in its frame step (a tower querying, an enemy walking).
class Runner final : public Component {
public:
    std::function<void(Runner&)> run;

private:
    void onFrame() override {
        if (run) run(*this);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;  // outlives the engine
    Engine engine{quiet()};
    Scene& scene = engine.scene();
    PhysicsWorld& physics = engine.physics();

    Object& make(const std::string& name, Vec3 at) {
        Object& o = scene.create(name);
        o.transform().setPosition(at);
        return o;
    }
    template <class C = CircleCollider>
    C& collide(Object& o, bool trigger = false) {
        C& c = o.add<C>();
        c.isTrigger = trigger;
        return c;
    }
    RigidBody& body(Object& o, BodyType type) {
        RigidBody& rb = o.add<RigidBody>();
        rb.bodyType = type;
        return rb;
    }
    TriggerLog& logOn(Object& o) {
        TriggerLog& l = o.add<TriggerLog>();
        l.journal = &journal;
        return l;
    }
    // A dynamic trigger ("shot") and a static wall overlapping it at the origin.
    Object& shotAt(Vec3 at, const std::string& name = "shot") {
        Object& s = make(name, at);
        body(s, BodyType::Dynamic);
        collide(s, true).radius = 0.25f;
        return s;
    }

    static std::vector<std::string> names(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->object().name());
        return out;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// ---- Trigger contacts -----------------------------------------------------------

using TriggerContacts = PhysicsTest;

TEST_F(TriggerContacts, DeliveredAfterTheStepToBothSidesOncePerBegin) {
    Object& shot = shotAt({0, 0, 0});
    shot.get<RigidBody>()->setVelocity({3.0f, 0.0f});
    Object& wall = make("wall", {0, 0, 0});
    collide<BoxCollider>(wall).size = {4.0f, 4.0f};
    TriggerLog& shotLog = logOn(shot);
    logOn(wall);
    float shotXSeenByHandler = -1.0f;
    shotLog.onHit = [&](TriggerLog& self, Collider&) { shotXSeenByHandler = self.transform().position().x; };
    EXPECT_TRUE(journal.empty());

    engine.frame();
    EXPECT_EQ(sorted(journal), (std::vector<std::string>{"shot:wall", "wall:shot"}));
    // The handler ran after Box2D stepped and the shot wrote its pose back.
    EXPECT_NEAR(shotXSeenByHandler, 3.0f / 60.0f, 1e-4f);

    engine.frames(10);  // still overlapping: no new begin
    EXPECT_EQ(journal.size(), 2u);

    // Apart and together again is a second begin.
    wall.transform().setPosition({50, 0, 0});
    engine.frame();
    wall.transform().setPosition(shot.transform().position());
    engine.frame();
    EXPECT_EQ(sorted(journal), (std::vector<std::string>{"shot:wall", "shot:wall", "wall:shot", "wall:shot"}));
}

TEST_F(TriggerContacts, EveryEnabledComponentOfEachSideHearsIt) {
    Object& shot = shotAt({0, 0, 0});
    Object& wall = make("wall", {0, 0, 0});
    collide(wall);
    TriggerLog& first = logOn(shot);
    TriggerLog& off = logOn(shot);
    TriggerLog& second = logOn(shot);
    off.setEnabled(false);
    TriggerLog& wallLog = logOn(wall);
    engine.frame();
    EXPECT_EQ(first.hits, 1);
    EXPECT_EQ(off.hits, 0);
    EXPECT_EQ(second.hits, 1);
    EXPECT_EQ(wallLog.hits, 1);
}

TEST_F(TriggerContacts, NeedsATriggerOnOneSide) {
    Object& a = make("a", {0, 0, 0});
    body(a, BodyType::Dynamic);
    collide(a);
    Object& b = make("b", {0.1f, 0, 0});
    collide(b);
    logOn(a);
    logOn(b);
    engine.frames(3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(TriggerContacts, ObjectDestroyedEarlierInTheFrameStillHearsIt) {
    Object& shot = shotAt({0, 0, 0});
    Ref<Object> shotRef = shot;
    Object& wall = make("wall", {0, 0, 0});
    collide(wall);
    logOn(shot);
    logOn(wall);
    engine.addInputHook([&](Engine& e) {
        if (shotRef) e.scene().destroy(*shotRef);
    });
    engine.frame();
    EXPECT_EQ(sorted(journal), (std::vector<std::string>{"shot:wall", "wall:shot"}));
    EXPECT_EQ(shotRef, nullptr);
    engine.frames(2);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(TriggerContacts, ColliderDisabledByAnEarlierHandlerHearsNoMore) {
    // One shot overlapping two enemies in the same step; the shot spends itself on
    // the first contact it hears about.
    Object& shot = shotAt({0, 0, 0});
    Object& a = make("a", {-0.2f, 0, 0});
    Object& b = make("b", {0.2f, 0, 0});
    collide(a);
    collide(b);
    TriggerLog& shotLog = logOn(shot);
    TriggerLog& shotLater = logOn(shot);  // same object, after the one that spends it
    TriggerLog& aLog = logOn(a);
    TriggerLog& bLog = logOn(b);
    shotLog.onHit = [](TriggerLog& self, Collider&) { self.get<CircleCollider>()->setEnabled(false); };
    engine.frame();
    EXPECT_EQ(shotLog.hits, 1);
    EXPECT_EQ(shotLater.hits, 0);
    // At most the enemy of that same contact heard it (if it came first); the other never.
    EXPECT_LE(aLog.hits + bLog.hits, 1);
    std::string hitName = journal.front().substr(journal.front().find(':') + 1);
    TriggerLog& other = hitName == "a" ? bLog : aLog;
    EXPECT_EQ(other.hits, 0);
}

TEST_F(TriggerContacts, ReceiverDeactivatedByAnEarlierHandlerHearsNothing) {
    Object& shot = shotAt({0, 0, 0});
    Object& wall = make("wall", {0, 0, 0});
    collide(wall);
    TriggerLog& shotLog = logOn(shot);
    TriggerLog& wallLog = logOn(wall);
    // Whichever side hears first switches the other side's object off.
    shotLog.onHit = [&](TriggerLog&, Collider&) { wall.setActive(false); };
    wallLog.onHit = [&](TriggerLog&, Collider&) { shot.setActive(false); };
    engine.frame();
    EXPECT_EQ(shotLog.hits + wallLog.hits, 1);
}

TEST_F(TriggerContacts, SceneUnloadedByAHandlerEndsDelivery) {
    engine.registerScene("empty", [](Engine&) {});
    Object& shot = shotAt({0, 0, 0});
    for (const char* n : {"a", "b", "c"}) collide(make(n, {0, 0, 0}));
    int calls = 0;
    logOn(shot).onHit = [&](TriggerLog& self, Collider&) {
        ++calls;
        self.engine().loadSceneNow("empty");
    };
    engine.frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(physics.overlapPointAll({0, 0}).empty());
}

TEST_F(TriggerContacts, InactiveTriggerWaitsAndReportsOnReactivation) {
    Object& shot = shotAt({0, 0, 0});
    shot.setActive(false);
    Object& wall = make("wall", {0, 0, 0});
    collide(wall);
    logOn(shot);
    engine.frames(3);
    EXPECT_TRUE(journal.empty());
    shot.setActive(true);
    engine.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"shot:wall"}));
}

TEST_F(TriggerContacts, KinematicEnemyWalkingIntoAShotIsReported) {
    shotAt({3, 0, 0});
    Object& enemy = make("enemy", {0, 0, 0});
    body(enemy, BodyType::Kinematic);
    collide(enemy).radius = 0.25f;
    TriggerLog& enemyLog = logOn(enemy);
    Runner& walk = enemy.add<Runner>();
    walk.run = [](Runner& self) {
        Vec3 p = self.transform().position();
        self.transform().setPosition({p.x + 0.1f, p.y, p.z});
    };
    int frame = 0;
    while (enemyLog.hits == 0 && frame < 100) {
        engine.frame();
        ++frame;
    }
    ASSERT_EQ(enemyLog.hits, 1);
    // Overlap starts once the centres are 0.5 apart: x >= 2.5 after 25 walks.
    EXPECT_NEAR(static_cast<float>(frame), 26.0f, 1.0f);
    // The world never moved the kinematic body on its own.
    EXPECT_NEAR(enemy.transform().position().x, 0.1f * static_cast<float>(frame), 1e-3f);
}

// A shot that names its contact tag meets only objects of that tag: the road, the
// scenery, the tower it leaves from and the other shots make no contacts with it,
// whatever tags they carry, even past the tags that get a filter bit of their own
// (there one bit is shared, and the tag itself decides). A re-tag counts as well.
TEST_F(TriggerContacts, AContactTagLimitsContactsToObjectsOfThatTag) {
    // Tags enough that some share a filter bit, each on a collider of its own.
    for (int i = 0; i < 20; ++i) {
        Object& o = make("filler" + std::to_string(i), {50.0f + static_cast<float>(i) * 3.0f, 0, 0});
        o.setTag("Filler" + std::to_string(i));
        collide(o);
    }
    Object& shot = shotAt({0, 0, 0});
    shot.get<CircleCollider>()->contactTag = Tag::of("Enemy");
    logOn(shot);
    Object& other = shotAt({0.1f, 0, 0}, "other shot");
    logOn(other);
    struct Case {
        const char* name;
        const char* tag;
    };
    for (const Case& c : {Case{"road", "Road"}, Case{"tree", "Filler17"}, Case{"tower", "Canon"},
                          Case{"untagged", ""}}) {
        Object& o = make(c.name, {0, 0, 0});
        if (*c.tag) o.setTag(c.tag);
        collide(o).radius = 0.5f;
    }
    Object& enemy = make("enemy", {0.2f, 0, 0});
    enemy.setTag("Enemy");
    body(enemy, BodyType::Kinematic);
    collide(enemy).radius = 0.25f;
    engine.frame();
    std::vector<std::string> shotSaw;
    for (const std::string& line : journal)
        if (line.rfind("shot:", 0) == 0) shotSaw.push_back(line);
    EXPECT_EQ(shotSaw, (std::vector<std::string>{"shot:enemy"}));
    // The other shot names no tag: it meets everything around it, the first shot aside.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l == "other shot:shot"; }), 0);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l == "other shot:road"; }), 1);

    // A shared filter bit is no way in: the tree becomes the shot's kind only by its tag.
    journal.clear();
    Object* tree = scene.find("tree");
    ASSERT_NE(tree, nullptr);
    tree->setTag("Filler18");
    engine.frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "shot:tree"), 0);
    tree->setTag("Enemy");
    // Box2D pairs a re-filtered fixture at the end of a step and reports the touch at
    // the next one, as for a fixture just made.
    engine.frames(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "shot:tree"), 1);

    // Naming no contact tag any more, the shot meets everything around it.
    journal.clear();
    shot.get<CircleCollider>()->contactTag = Tag();
    engine.frames(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "shot:road"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "shot:untagged"), 1);
}

// ---- Queries ------------------------------------------------------------------

using Queries = PhysicsTest;

TEST_F(Queries, PointFindsEveryColliderContainingItAndMissesOutside) {
    collide<BoxCollider>(make("box", {0, 0, 0})).size = {2.0f, 2.0f};  // [-1, 1]^2
    collide(make("circle", {1.0f, 0, 0})).radius = 0.5f;              // overlaps the box's right edge
    Object& tri = make("triangle", {-3.0f, 0, 0});
    collide<PolygonCollider>(tri).points = {{0, 0}, {1, 0}, {0, 1}};
    collide(make("trigger", {0, 0, 0}), true).radius = 0.2f;
    struct Case {
        Vec2 point;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {"box", "trigger"}},
        {{0.9f, 0.9f}, {"box"}},
        {{1.2f, 0.0f}, {"circle"}},
        {{0.8f, 0.0f}, {"box", "circle"}},
        {{0.99f, 0.6f}, {"box"}},  // just inside the box's edge, above the circle
        {{1.4f, 0.4f}, {}},
        {{-2.8f, 0.2f}, {"triangle"}},
        {{-2.4f, 0.6f}, {}},  // beyond the hypotenuse
        {{5.0f, 5.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        std::vector<Collider*> all = physics.overlapPointAll(c.point);
        EXPECT_EQ(sorted(names(all)), sorted(c.expected));
        Collider* first = physics.overlapPoint(c.point);
        EXPECT_EQ(first, all.empty() ? nullptr : all.front());
    }
}

TEST_F(Queries, CircleIsExactNearABoxCorner) {
    // Box [-0.5, 0.5]^2. Near the corner the circle's box overlaps the collider's
    // box (even unfattened) while the shapes themselves may not touch.
    collide<BoxCollider>(make("box", {0, 0, 0}));
    collide(make("round", {5, 0, 0})).radius = 0.5f;
    struct Case {
        Vec2 centre;
        float radius;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{0.6f, 0.6f}, 0.10f, {}},           // corner 0.1414 away
        {{0.6f, 0.6f}, 0.13f, {}},           // still short of the corner
        {{0.6f, 0.6f}, 0.15f, {"box"}},      // reaches the corner
        {{0.62f, 0.0f}, 0.10f, {}},          // beside an edge, 0.12 away
        {{0.58f, 0.0f}, 0.10f, {"box"}},     // beside an edge, 0.08 away
        {{0.0f, 0.0f}, 0.01f, {"box"}},      // wholly inside
        {{5.0f, 0.71f}, 0.2f, {}},           // circle to circle: 0.71 > 0.5 + 0.2
        {{5.0f, 0.69f}, 0.2f, {"round"}},    // 0.69 < 0.7
        {{2.5f, 0.0f}, 2.1f, {"box", "round"}},
        {{9.0f, 9.0f}, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre.x) + "," + std::to_string(c.centre.y) + " r " + std::to_string(c.radius));
        EXPECT_EQ(sorted(names(physics.overlapCircleAll(c.centre, c.radius))), sorted(c.expected));
    }
    EXPECT_TRUE(physics.overlapCircleAll({0, 0}, -1.0f).empty());
}

// The tag-filtered circle answers exactly what the full query followed by a tag test
// does, in the same order, among roads (boxes), scenery, towers, colliders on a child
// of an enemy (the child carries no tag), offset and scaled circles, tags past the
// ones with a filter bit of their own, and objects re-tagged after their collider.
TEST_F(Queries, TagFilteredCircleIsTheFullQueryFilteredByTag) {
    for (int i = 0; i < 20; ++i) {
        Object& o = make("filler" + std::to_string(i), {static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5), 0});
        o.setTag("Filler" + std::to_string(i));
        collide(o).radius = 0.3f;
    }
    for (int i = 0; i < 6; ++i) {
        Object& road = make("road" + std::to_string(i), {static_cast<float>(i) - 3.0f, 0.5f, 0});
        road.setTag("Road");
        road.transform().setEulerAngles({0, 0, 30.0f * static_cast<float>(i)});
        collide<BoxCollider>(road).size = {1.2f, 0.9f};
    }
    std::vector<Object*> enemies;
    for (int i = 0; i < 30; ++i) {
        Object& e = make("enemy" + std::to_string(i), {static_cast<float>(i % 6) * 0.7f - 2.0f, static_cast<float>(i / 6) * 0.6f - 1.0f, 0});
        e.setTag("Enemy");
        body(e, BodyType::Kinematic);
        CircleCollider& c = collide(e);
        c.radius = 0.2f + 0.01f * static_cast<float>(i);
        if (i % 4 == 1) c.offset = {0.15f, -0.1f};
        if (i % 5 == 2) e.transform().setLocalScale({1.5f, 0.5f, 1});
        if (i % 7 == 3) collide(make("part", {0, 0.2f, 0}), false).radius = 0.1f;  // an untagged neighbour
        if (i % 9 == 4) {
            Object& child = scene.create("child of enemy", &e);
            child.transform().setLocalPosition({0.1f, 0.0f, 0});
            collide(child).radius = 0.15f;
        }
        enemies.push_back(&e);
    }
    enemies[3]->setTag("Road");    // no longer an enemy
    scene.find("road2")->setTag("Enemy");  // a box that now is one
    scene.find("filler16")->setTag("Enemy");
    auto check = [&](const char* tagName) {
        Tag tag = Tag::of(tagName);
        std::vector<Collider*> filtered;
        for (float x = -3.0f; x <= 3.0f; x += 0.37f)
            for (float y = -1.5f; y <= 4.0f; y += 0.41f)
                for (float r : {0.05f, 0.6f, 1.7f}) {
                    std::vector<Collider*> expected;
                    for (Collider* c : physics.overlapCircleAll({x, y}, r))
                        if (c->object().hasTag(tag)) expected.push_back(c);
                    physics.overlapCircleAll({x, y}, r, filtered, tag);
                    ASSERT_EQ(names(filtered), names(expected)) << tagName << " at " << x << "," << y << " r " << r;
                }
    };
    check("Enemy");
    check("Road");
    check("Filler19");  // shares a filter bit with other tags
    std::vector<Collider*> none;
    physics.overlapCircleAll({0, 0}, 50.0f, none, Tag::of("NeverOnACollider"));
    EXPECT_TRUE(none.empty());
}

TEST_F(Queries, EachColliderOnceEvenWithSeveralOnOneObject) {
    Object& tower = make("tower", {0, 0, 0});
    collide(tower).radius = 1.0f;
    collide<BoxCollider>(tower);
    std::vector<Collider*> hits = physics.overlapCircleAll({0, 0}, 0.5f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NE(hits[0], hits[1]);
}

TEST_F(Queries, SeeATransformSetEarlierInTheSameFrame) {
    // Static scenery, a kinematic enemy and a child collider riding on its parent.
    Object& tower = make("tower", {0, 0, 0});
    collide(tower);
    Object& enemy = make("enemy", {0, 0, 0});
    body(enemy, BodyType::Kinematic);
    collide(enemy);
    Object& carrier = make("carrier", {0, 0, 0});
    Object& rider = scene.create("rider", &carrier);
    rider.transform().setLocalPosition({1, 0, 0});
    collide(rider).radius = 0.25f;

    tower.transform().setPosition({10, 0, 0});
    enemy.transform().setPosition({0, 10, 0});
    carrier.transform().setPosition({-10, 0, 0});
    EXPECT_EQ(names(physics.overlapPointAll({10, 0})), (std::vector<std::string>{"tower"}));
    EXPECT_EQ(names(physics.overlapPointAll({0, 10})), (std::vector<std::string>{"enemy"}));
    EXPECT_EQ(names(physics.overlapPointAll({-9, 0})), (std::vector<std::string>{"rider"}));
    EXPECT_TRUE(physics.overlapPointAll({0, 0}).empty());

    // Turning the carrier swings the rider round with it.
    carrier.transform().setEulerAngles({0, 0, 90});
    EXPECT_EQ(names(physics.overlapPointAll({-10, 1})), (std::vector<std::string>{"rider"}));
    EXPECT_TRUE(physics.overlapPointAll({-9, 0}).empty());
}

TEST_F(Queries, SeeAMoveMadeByAnotherComponentInTheFrameEvenAtTimeScaleZero) {
    engine.setTimeScale(0.0f);  // no physics step at all
    Object& dragged = make("dragged", {0, 0, 0});
    collide<BoxCollider>(dragged);
    Runner& drag = dragged.add<Runner>();
    drag.run = [](Runner& self) { self.transform().setPosition({4, 4, 0}); };
    std::vector<std::string> seen;
    make("placer", {0, 0, 0}).add<Runner>().run = [&](Runner&) { seen = names(physics.overlapPointAll({4, 4})); };
    engine.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"dragged"}));
}

// The circle query (towers' targeting, blasts) brings moved bodies up to date itself,
// like the point query: whether the move came from a frame step earlier in the same
// frame (after that frame's step) or from outside any frame.
TEST_F(Queries, CircleSeesAMoveMadeEarlierInTheSameFrame) {
    Object& enemy = make("enemy", {0, 0, 0});
    body(enemy, BodyType::Kinematic);
    collide(enemy).radius = 0.25f;
    int frame = 0;
    enemy.add<Runner>().run = [&](Runner& self) {
        self.transform().setPosition({5.0f * static_cast<float>(++frame), 0, 0});
    };
    std::vector<std::string> seenAtWalk, seenBehind;
    make("tower", {0, 0, 0}).add<Runner>().run = [&](Runner&) {
        const float x = 5.0f * static_cast<float>(frame);
        seenAtWalk = names(physics.overlapCircleAll({x, 1.0f}, 1.0f));
        std::vector<Collider*> reused;
        physics.overlapCircleAll({x - 5.0f, 1.0f}, 1.0f, reused);
        seenBehind = names(reused);
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        engine.frame();
        EXPECT_EQ(seenAtWalk, (std::vector<std::string>{"enemy"}));
        EXPECT_TRUE(seenBehind.empty());
    }
    // Between frames, with no step since the move.
    enemy.transform().setPosition({-7, 3, 0});
    EXPECT_EQ(names(physics.overlapCircleAll({-7, 2}, 0.8f)), (std::vector<std::string>{"enemy"}));
    std::vector<Collider*> reused;
    physics.overlapCircleAll({15, 1}, 1.0f, reused);
    EXPECT_TRUE(reused.empty());
}

TEST_F(Queries, InactiveOrDisabledCollidersAreNotFoundUntilBack) {
    Object& a = make("a", {0, 0, 0});
    CircleCollider& ca = collide(a);
    Object& parent = make("parent", {0, 0, 0});
    Object& child = scene.create("child", &parent);
    collide(child);
    Object& moving = make("moving", {0, 0, 0});
    RigidBody& rb = body(moving, BodyType::Kinematic);
    collide(moving);
    EXPECT_EQ(physics.overlapPointAll({0, 0}).size(), 3u);

    ca.setEnabled(false);
    parent.setActive(false);
    rb.setEnabled(false);  // a body switched off takes its colliders out with it
    EXPECT_TRUE(physics.overlapPointAll({0, 0}).empty());
    EXPECT_EQ(physics.overlapPoint({0, 0}), nullptr);
    EXPECT_TRUE(physics.overlapCircleAll({0, 0}, 3.0f).empty());

    // Moved while away: back where its transform now is.
    child.transform().setPosition({2, 0, 0});
    ca.setEnabled(true);
    parent.setActive(true);
    rb.setEnabled(true);
    EXPECT_EQ(sorted(names(physics.overlapPointAll({0, 0}))), (std::vector<std::string>{"a", "moving"}));
    EXPECT_EQ(names(physics.overlapPointAll({2, 0})), (std::vector<std::string>{"child"}));
}

TEST_F(Queries, AColliderThatIgnoresQueriesIsNeverFoundYetStillTouches) {
    // A shot in flight over a tower: a tap, a drop test or a circle query finds the
    // tower alone, while the shot's contacts are still reported.
    Object& tower = make("tower", {0, 0, 0});
    collide(tower).radius = 0.4f;
    Object& shot = shotAt({0, 0, 0});
    shot.get<CircleCollider>()->ignoreQueries = true;
    TriggerLog& log = logOn(shot);
    EXPECT_EQ(names(physics.overlapPointAll({0, 0})), (std::vector<std::string>{"tower"}));
    ASSERT_NE(physics.overlapPoint({0, 0}), nullptr);
    EXPECT_EQ(physics.overlapPoint({0, 0})->object().name(), "tower");
    EXPECT_EQ(names(physics.overlapCircleAll({0, 0}, 1.0f)), (std::vector<std::string>{"tower"}));
    engine.frame();
    EXPECT_EQ(log.hits, 1);
}

TEST_F(Queries, DyingObjectIsFoundUntilTheEndOfTheFrame) {
    Object& shell = make("shell", {0, 0, 0});
    collide(shell);
    Object& enemy = make("enemy", {0.5f, 0, 0});
    collide(enemy);
    // Both go in the same pass; whichever onDestroy runs last still sees both.
    struct Blast final : Component {
        std::vector<std::string>* seen = nullptr;
        void onDestroy() override {
            for (Collider* c : engine().physics().overlapCircleAll({0, 0}, 1.0f)) seen->push_back(c->object().name());
        }
    };
    std::vector<std::string> seen;
    enemy.add<Blast>().seen = &seen;
    shell.add<Blast>().seen = &seen;
    scene.destroy(shell);
    scene.destroy(enemy);
    engine.frame();
    EXPECT_EQ(sorted(seen), (std::vector<std::string>{"enemy", "enemy", "shell", "shell"}));
    EXPECT_TRUE(physics.overlapCircleAll({0, 0}, 1.0f).empty());
}

// ---- Shapes and scale -----------------------------------------------------------

using Shapes = PhysicsTest;

TEST_F(Shapes, StaticColliderScalesWithItsObject) {
    struct Case {
        const char* what;
        Vec3 scale;
        Vec3 parentScale;
        bool box;
        Vec2 inside;
        Vec2 outside;
    };
    const Case cases[] = {
        {"box stretched", {2, 3, 1}, {1, 1, 1}, true, {0.95f, 1.45f}, {1.05f, 0.0f}},
        {"box by parent", {1, 1, 1}, {2, 3, 1}, true, {0.95f, 1.45f}, {0.0f, 1.55f}},
        {"box mirrored", {-2, 1, 1}, {1, 1, 1}, true, {-0.95f, 0.45f}, {1.05f, 0.0f}},
        {"circle by larger axis", {2, 1, 1}, {1, 1, 1}, false, {0.0f, 0.95f}, {0.0f, 1.05f}},
        {"circle by both", {1, 1, 1}, {0.5f, 3, 1}, false, {0.0f, 1.45f}, {1.55f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& parent = make(std::string("p ") + c.what, {0, 0, 0});
        parent.transform().setLocalScale(c.parentScale);
        Object& o = scene.create(c.what, &parent);
        o.transform().setLocalScale(c.scale);
        if (c.box) collide<BoxCollider>(o);  // 1 x 1
        else collide(o);                     // radius 0.5
        EXPECT_EQ(names(physics.overlapPointAll(c.inside)), (std::vector<std::string>{c.what}));
        EXPECT_TRUE(physics.overlapPointAll(c.outside).empty());
        parent.setActive(false);
    }
}

TEST_F(Shapes, ScaleAndFieldEditsAfterCreationTakeEffect) {
    Object& o = make("o", {0, 0, 0});
    CircleCollider& c = collide(o);
    o.transform().setLocalScale({4, 4, 1});  // radius 2, at once
    EXPECT_EQ(physics.overlapPoint({1.9f, 0}), &c);
    c.radius = 0.25f;  // field edits land with the next step
    c.offset = {3, 0};
    engine.frame();
    EXPECT_EQ(physics.overlapPoint({1.9f, 0}), nullptr);
    EXPECT_EQ(physics.overlapPoint({12.9f, 0}), &c);  // offset scaled too: 3 * 4
}

TEST_F(Shapes, GrowingTriggerDoesNotReportAgain) {
    Object& shot = shotAt({0, 0, 0});
    Object& wall = make("wall", {0, 0, 0});
    collide(wall);
    TriggerLog& l = logOn(shot);
    engine.frame();
    ASSERT_EQ(l.hits, 1);
    for (int i = 0; i < 5; ++i) {
        shot.transform().setLocalScale({1.0f + 0.1f * static_cast<float>(i), 1.0f, 1.0f});
        engine.frame();
    }
    EXPECT_EQ(l.hits, 1);
}

TEST_F(Shapes, PolygonWithOffsetAndBadPolygonsTakeNoPart) {
    Object& o = make("poly", {1, 1, 0});
    PolygonCollider& p = collide<PolygonCollider>(o);
    p.points = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 0}};  // an inner point: hull is the square
    p.offset = {2, 0};
    Object& flat = make("flat", {0, 0, 0});
    collide<PolygonCollider>(flat).points = {{0, 0}, {1, 0}, {2, 0}};
    Object& few = make("few", {0, 0, 0});
    collide<PolygonCollider>(few).points = {{0, 0}, {1, 0}};
    EXPECT_EQ(names(physics.overlapPointAll({3.9f, 1.9f})), (std::vector<std::string>{"poly"}));
    EXPECT_TRUE(physics.overlapPointAll({0.5f, 1.0f}).empty());
    EXPECT_TRUE(physics.overlapCircleAll({0.5f, 0.0f}, 0.3f).empty());
    engine.frames(2);  // the step tells about bad data, once
    EXPECT_EQ(engine.log().countContaining("'few'"), 1);
    EXPECT_EQ(engine.log().countContaining("'flat'"), 0);  // degenerate, but not bad data
}

// ---- Bodies ---------------------------------------------------------------------

using Bodies = PhysicsTest;

// Paused, the world stands still: no body moves and no contact begins, neither from
// the frame loop nor from a step of zero; the first frame after resuming does both.
TEST_F(Bodies, NothingStepsAtTimeScaleZero) {
    Object& mover = make("mover", {-5, 0, 0});
    body(mover, BodyType::Dynamic).setVelocity({3.0f, 0.0f});
    collide(mover, true).radius = 0.1f;
    Object& shot = shotAt({5, 0, 0});
    Object& wall = make("wall", {5, 0, 0});
    collide(wall);
    logOn(shot);
    logOn(wall);
    engine.setTimeScale(0.0f);
    engine.frames(30);
    physics.step(0.0f);
    EXPECT_EQ(mover.transform().position(), (Vec3{-5, 0, 0}));
    EXPECT_TRUE(journal.empty());

    engine.setTimeScale(1.0f);
    engine.frame();
    EXPECT_NEAR(mover.transform().position().x, -5.0f + 3.0f / 60.0f, 1e-4f);
    EXPECT_EQ(sorted(journal), (std::vector<std::string>{"shot:wall", "wall:shot"}));
}

TEST_F(Bodies, SteadyRelativeForceBuildsSpeedThatLevelsOffAtForceOverMassTimesDamping) {
    struct Case {
        float mass, damping, force;
    };
    const Case cases[] = {{1.0f, 1.0f, 5.0f}, {2.0f, 1.0f, 10.0f}, {0.5f, 4.0f, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("m " + std::to_string(c.mass) + " c " + std::to_string(c.damping));
        Object& o = make("shot", {0, 0, 0});
        RigidBody& rb = body(o, BodyType::Dynamic);
        rb.mass = c.mass;
        rb.linearDamping = c.damping;
        collide(o, true).radius = 0.1f;
        o.add<Runner>().run = [&](Runner&) { rb.addRelativeForce({c.force, 0.0f}); };
        float plateau = c.force / (c.mass * c.damping);
        float last = 0.0f;
        float lastX = 0.0f;
        bool rising = true;
        for (int i = 0; i < 600; ++i) {
            engine.frame();
            float v = rb.velocity().length();
            float x = o.transform().position().x;
            // Never slowing down, never going back (rounding aside, at the plateau).
            if (!(v >= last - 1e-6f * plateau) || !(x >= lastX)) rising = false;
            last = v;
            lastX = x;
            if (i == 10) {
                EXPECT_LT(v, 0.5f * plateau);  // still building up
            }
        }
        EXPECT_TRUE(rising);
        EXPECT_NEAR(last, plateau, 0.01f * plateau);
        EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-4f);
        o.setActive(false);
    }
}

TEST_F(Bodies, RelativeForceTurnsWithTheBodyWorldForceDoesNot) {
    struct Case {
        const char* what;
        float turn;
        bool relative;
        Vec2 direction;
    };
    const Case cases[] = {
        {"relative, unturned", 0.0f, true, {1, 0}},
        {"relative, turned 90", 90.0f, true, {0, 1}},
        {"relative, turned 180", 180.0f, true, {-1, 0}},
        {"world, turned 90", 90.0f, false, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& o = make(c.what, {0, 0, 0});
        o.transform().setEulerAngles({0, 0, c.turn});
        RigidBody& rb = body(o, BodyType::Dynamic);
        rb.linearDamping = 1.0f;
        collide(o, true).radius = 0.1f;
        for (int i = 0; i < 30; ++i) {
            if (c.relative) rb.addRelativeForce({2.0f, 0.0f});
            else rb.addForce({2.0f, 0.0f});
            engine.frame();
        }
        Vec2 v = rb.velocity();
        float speed = v.length();
        ASSERT_GT(speed, 0.1f);
        EXPECT_NEAR(v.x / speed, c.direction.x, 1e-3f);
        EXPECT_NEAR(v.y / speed, c.direction.y, 1e-3f);
        Vec3 p = o.transform().position();
        EXPECT_NEAR(p.x * c.direction.y - p.y * c.direction.x, 0.0f, 1e-3f);  // moved along it
        EXPECT_NEAR(o.transform().eulerAngles().z, c.turn, 1e-3f);  // pushed, not spun
        o.setActive(false);
    }
}

TEST_F(Bodies, ForcesApplyOnceAndDynamicBodiesKeepTheirDepth) {
    Object& o = make("shot", {0, 0, 7.5f});
    RigidBody& rb = body(o, BodyType::Dynamic);
    collide(o, true);
    rb.addForce({60.0f, 0.0f});  // one frame of 60 N on 1 kg: 1 m/s
    engine.frames(60);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    Vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 0.02f);
    EXPECT_EQ(p.z, 7.5f);
}

// A walking enemy is moved every frame, so the step meets its body and collider in
// the sync of moved objects, not in its walk over all of them: edits made alongside
// the move must land just the same.
TEST_F(Bodies, EditsOnAnObjectMovedEveryFrameLandAtTheNextStep) {
    Object& o = make("walker", {0, 0, 0});
    RigidBody& rb = body(o, BodyType::Kinematic);
    CircleCollider& c = collide(o);
    Object& bad = make("bad", {0, 0, 0});
    body(bad, BodyType::Kinematic);
    PolygonCollider& polygon = collide<PolygonCollider>(bad);
    polygon.points = {{0, 0}, {1, 0}, {0, 1}};
    Runner& walk = o.add<Runner>();
    walk.run = [&](Runner&) {
        o.transform().setPosition(o.transform().position() + Vec3{0.01f, 0, 0});
        bad.transform().setPosition(bad.transform().position() + Vec3{0.01f, 0, 0});
    };
    engine.frames(3);
    polygon.points = {{0, 0}, {1, 0}};  // spoilt while it walks
    engine.frames(3);
    EXPECT_EQ(engine.log().countContaining("'bad'"), 1);  // told once, though it moves every step

    c.radius = 2.0f;  // the shape, on a move
    engine.frame();
    Vec3 at = o.transform().position();
    EXPECT_EQ(physics.overlapPoint({at.x + 1.9f, 0}), &c);

    rb.addForce({60.0f, 0.0f});  // on a kinematic body: cleared, never applied
    engine.frame();
    EXPECT_EQ(rb.velocity().x, 0.0f);

    walk.run = nullptr;
    rb.bodyType = BodyType::Dynamic;  // now pushed by forces, and written back
    rb.addForce({60.0f, 0.0f});
    o.transform().setPosition(o.transform().position());  // a move in the same frame
    const float before = o.transform().position().x;
    engine.frames(30);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f);  // one frame of 60 N on 1 kg, and no more
    EXPECT_GT(o.transform().position().x, before + 0.3f);
}

// A body moving its own object (an enemy on its route) lands where the transform's
// way would put it, at once, in every shape of object: straight to the broad phase for
// a kinematic root with its colliders on itself, the transform's way for the rest.
TEST_F(Bodies, MoveToPutsTheBodyWhereTheTransformWouldAtOnce) {
    struct Case {
        const char* name;
        BodyType type;
        bool child;        // the body's object under another
        bool riderBelow;   // a collider on a child of the body's object
        bool turned;       // turned in the same frame, before the move
    };
    const Case cases[] = {
        {"kinematic root", BodyType::Kinematic, false, false, false},
        {"kinematic child", BodyType::Kinematic, true, false, false},
        {"kinematic with a rider", BodyType::Kinematic, false, true, false},
        {"kinematic turned first", BodyType::Kinematic, false, false, true},
        {"static", BodyType::Static, false, false, false},
    };
    engine.registerScene("empty", [](Engine&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.loadSceneNow("empty");
        Object& holder = make("holder", {2, 0, 0});
        Object& walker = c.child ? scene.create("walker", &holder) : make("walker", {0, 0, 0});
        RigidBody& rb = body(walker, c.type);
        collide(walker).radius = 0.25f;
        if (c.riderBelow) {
            Object& rider = scene.create("rider", &walker);
            rider.transform().setLocalPosition({0, 1, 0});
            collide(rider).radius = 0.1f;
        }
        engine.frame();
        for (int i = 1; i <= 3; ++i) {
            if (c.turned) walker.transform().setEulerAngles({0, 0, 10.0f * static_cast<float>(i)});
            const Vec3 to{3.0f * static_cast<float>(i), 1.0f, 0.0f};
            rb.moveTo(to);
            EXPECT_EQ(walker.transform().position(), to);
            EXPECT_EQ(names(physics.overlapCircleAll({to.x, to.y}, 0.1f)), (std::vector<std::string>{"walker"}));
            EXPECT_TRUE(physics.overlapCircleAll({to.x - 3.0f, to.y}, 0.1f).empty());
            if (c.riderBelow) {
                EXPECT_EQ(names(physics.overlapPointAll({to.x, to.y + 1.0f})), (std::vector<std::string>{"rider"}));
            }
            engine.frame();
            EXPECT_EQ(walker.transform().position(), to);  // the step leaves it there
            EXPECT_EQ(names(physics.overlapPointAll({to.x, to.y})), (std::vector<std::string>{"walker"}));
        }
    }
}

// Moved straight to the broad phase, a body still takes the edits of its fields and
// its colliders' at the next step, and still meets the shots it walks into.
TEST_F(Bodies, MoveToKeepsEditsAndContacts) {
    shotAt({3, 0, 0});
    Object& enemy = make("enemy", {0, 0, 0});
    RigidBody& rb = body(enemy, BodyType::Kinematic);
    CircleCollider& c = collide(enemy);
    c.radius = 0.25f;
    TriggerLog& enemyLog = logOn(enemy);
    enemy.add<Runner>().run = [&](Runner&) { rb.moveTo(enemy.transform().position() + Vec3{0.1f, 0, 0}); };
    int frame = 0;
    while (enemyLog.hits == 0 && frame < 100) {
        engine.frame();
        ++frame;
    }
    ASSERT_EQ(enemyLog.hits, 1);
    EXPECT_NEAR(static_cast<float>(frame), 26.0f, 1.0f);  // as when walked by its transform

    c.radius = 1.0f;
    engine.frame();
    const Vec3 at = enemy.transform().position();
    EXPECT_EQ(physics.overlapPoint({at.x, at.y + 0.9f}), &c);
}

TEST_F(Bodies, ColliderJoinsTheNearestBodyWhateverTheOrderTheyAreAdded) {
    engine.registerScene("empty", [](Engine&) {});
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "body first" : "collider first");
        engine.loadSceneNow("empty");
        Template shotTemplate{"shot", [&](Object& root) {
                                  if (bodyFirst) root.add<RigidBody>();
                                  root.add<CircleCollider>().radius = 0.1f;
                                  if (!bodyFirst) root.add<RigidBody>();
                                  Object& tip = scene.create("tip", &root);
                                  tip.transform().setLocalPosition({1, 0, 0});
                                  tip.add<CircleCollider>().radius = 0.1f;
                              }};
        Object& shot = scene.instantiate(shotTemplate, {0, 0, 0});
        RigidBody* rb = shot.get<RigidBody>();
        EXPECT_EQ(shot.get<CircleCollider>()->attachedRigidBody(), rb);
        EXPECT_EQ(shot.child(0)->get<CircleCollider>()->attachedRigidBody(), rb);
        rb->setVelocity({0, 1});
        engine.frames(60);  // one metre up, the tip riding along
        EXPECT_EQ(names(physics.overlapPointAll({0, 1})), (std::vector<std::string>{"shot"}));
        EXPECT_EQ(names(physics.overlapPointAll({1, 1})), (std::vector<std::string>{"tip"}));
        EXPECT_NEAR(shot.child(0)->transform().position().y, 1.0f, 0.01f);
    }
}

TEST_F(Bodies, ReparentedColliderChangesBody) {
    Object& carrier = make("carrier", {0, 0, 0});
    RigidBody& rb = body(carrier, BodyType::Dynamic);
    Object& crate = make("crate", {2, 0, 0});
    CircleCollider& c = collide(crate);
    EXPECT_EQ(c.attachedRigidBody(), nullptr);
    crate.setParent(&carrier);
    EXPECT_EQ(physics.overlapPoint({2, 0}), &c);
    EXPECT_EQ(c.attachedRigidBody(), &rb);
    rb.setVelocity({0, -1});
    engine.frames(60);
    EXPECT_EQ(physics.overlapPoint({2, -1}), &c);
    crate.setParent(nullptr);
    EXPECT_EQ(physics.overlapPoint({2, -1}), &c);
    EXPECT_EQ(c.attachedRigidBody(), nullptr);
    engine.frames(30);
    EXPECT_EQ(physics.overlapPoint({2, -1}), &c);  // left behind, static again
}

TEST_F(Bodies, FieldsAreReachableByName) {
    Object& o = make("o", {0, 0, 0});
    RigidBody& rb = o.add<RigidBody>();
    BoxCollider& box = o.add<BoxCollider>();
    EXPECT_EQ(setField(rb, "bodyType", std::string("Kinematic")), "");
    EXPECT_EQ(rb.bodyType, BodyType::Kinematic);
    EXPECT_EQ(setField(rb, "linearDamping", 2.5f), "");
    EXPECT_EQ(rb.linearDamping, 2.5f);
    EXPECT_EQ(setField(box, "size", Vec3{2, 3, 0}), "");
    EXPECT_EQ(box.size, (Vec2{2, 3}));
    EXPECT_EQ(setField(box, "isTrigger", true), "");
    EXPECT_TRUE(box.isTrigger);
    EXPECT_EQ(setField(box, "offset", Vec3{1, 0, 0}), "");
    EXPECT_EQ(box.offset, (Vec2{1, 0}));
    rb.bodyType = BodyType::Dynamic;
    engine.frame();
    EXPECT_EQ(setField(rb, "velocity", Vec3{1, 2, 0}), "");
    EXPECT_EQ(std::get<Vec3>(*getField(rb, "velocity")), (Vec3{1, 2, 0}));
}

// ---- Determinism ----------------------------------------------------------------

// A small battle: shots under force flying through a crowd of enemies walking past
// towers; returns every query answer and final position in order.
std::vector<std::string> playSkirmish() {
    std::vector<std::string> out;  // outlives the engine
    Engine e(quiet());
    Scene& s = e.scene();
    for (int i = 0; i < 12; ++i) {
        Object& enemy = s.create("enemy" + std::to_string(i));
        enemy.transform().setPosition({-6.0f + 0.37f * static_cast<float>(i), 0.2f * static_cast<float>(i % 3), 0});
        enemy.add<RigidBody>().bodyType = BodyType::Kinematic;
        enemy.add<CircleCollider>().radius = 0.3f;
        enemy.add<Runner>().run = [](Runner& self) {
            Vec3 p = self.transform().position();
            self.transform().setPosition({p.x + 0.05f, p.y, p.z});
        };
    }
    for (int i = 0; i < 4; ++i) {
        Object& shot = s.create("shot" + std::to_string(i));
        shot.transform().setPosition({static_cast<float>(i), -3.0f, 0});
        shot.transform().setEulerAngles({0, 0, 80.0f + 5.0f * static_cast<float>(i)});
        RigidBody& rb = shot.add<RigidBody>();
        rb.linearDamping = 0.5f;
        shot.add<CircleCollider>().isTrigger = true;
        shot.add<TriggerLog>().onHit = [&out](TriggerLog& self, Collider& other) {
            out.push_back(self.object().name() + ">" + other.object().name());
        };
        RigidBody* thrust = &rb;
        shot.add<Runner>().run = [thrust](Runner&) { thrust->addRelativeForce({4.0f, 0.0f}); };
    }
    Object& tower = s.create("tower");
    tower.add<BoxCollider>().size = {0.5f, 0.5f};
    tower.add<Runner>().run = [&out, &e](Runner&) {
        for (Collider* c : e.physics().overlapCircleAll({0, 0}, 2.5f)) out.push_back(c->object().name());
        out.push_back("|");
    };
    e.frames(90);
    char buf[64];
    for (auto& o : s.objects()) {
        Vec3 p = o->transform().position();
        std::snprintf(buf, sizeof buf, "%s %.6f %.6f", o->name().c_str(), static_cast<double>(p.x),
                      static_cast<double>(p.y));
        out.emplace_back(buf);
    }
    return out;
}

TEST(PhysicsDeterminism, SameSetupGivesTheSameQueriesContactsAndPositions) {
    std::vector<std::string> first = playSkirmish();
    std::vector<std::string> second = playSkirmish();
    EXPECT_GT(std::count_if(first.begin(), first.end(),
                            [](const std::string& l) { return l.find('>') != std::string::npos; }),
              0);
    EXPECT_EQ(first, second);
}

}  // namespace
