// SPDX-License-Identifier: MIT
// The quiet contracts of the object model: deferred destruction, spawning during a
// frame, weak references, routines and time scale, scene loads, lookups, transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "tests/support/quiet_engine.h"
#include "engine/engine.h"
#include "engine/physics.h"

using namespace engine;

namespace {

// Records every lifecycle call in one shared journal.
struct Journal {
    // Entries read "label:event" in the order they happened, across all probes that share the
    // journal.
    std::vector<std::string> lines;
    int count(const std::string& s) const { return static_cast<int>(std::count(lines.begin(), lines.end(), s)); }
};

// Reports its lifecycle to the journal and lets a test run code inside its frame step. Without a
// journal it stays silent, so calls made before one is assigned leave no trace.
class Probe final : public Component {
public:
    Journal* journal = nullptr;
    std::string label;
    std::function<void(Probe&)> onFrameDo;
    int frames = 0;

private:
    void note(const char* what) {
        if (journal) journal->lines.push_back(label + ":" + what);
    }
    void onCreate() override { note("create"); }
    void onStart() override { note("start"); }
    // The counter goes up and the line is written before the test's work runs, so that work sees
    // frames == 1 in the first step and the step is recorded even if the work destroys the object.
    void onFrame() override {
        ++frames;
        note("frame");
        if (onFrameDo) onFrameDo(*this);
    }
    void onDestroy() override { note("destroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine{quiet()};

    // Journal and label are set once the component has been added, and the label is the object's
    // own name, so "a" yields lines such as "a:frame". The reference is good until the object is
    // destroyed.
    Probe& probe(const std::string& name) {
        Object& o = engine.scene().create(name);
        Probe& p = o.add<Probe>();
        p.journal = &journal;
        p.label = name;
        return p;
    }
};

TEST_F(EngineTest, DestroyTakesEffectAtEndOfFrameAndOnlyOnce) {
    Probe& a = probe("a");
    Ref<Object> ref = a.object();
    bool sawItAfterDestroy = false;
    a.onFrameDo = [&](Probe& self) {
        self.scene().destroy(self.object());
        self.scene().destroy(self.object());  // a second request changes nothing
        // Looked up after both requests, from within the same step, so it shows that a doomed
        // object can still be found by name.
        sawItAfterDestroy = self.scene().find("a") != nullptr;
    };
    engine.frame();
    EXPECT_TRUE(sawItAfterDestroy);
    EXPECT_EQ(journal.count("a:destroy"), 1);
    EXPECT_EQ(ref, nullptr);
    engine.frames(3);
    EXPECT_EQ(journal.count("a:destroy"), 1);
    // The one step is the step that asked for the destruction; the object is gone before a second
    // could run.
    EXPECT_EQ(journal.count("a:frame"), 1);
}

TEST_F(EngineTest, DyingObjectKeepsItsTagUntilEndOfFrame) {
    Object& e = engine.scene().create("enemy");
    e.setTag("Enemy");
    // Starts at -1 so that a watcher that never ran cannot pass for a count of zero.
    int seen = -1;
    Probe& watcher = probe("w");
    watcher.onFrameDo = [&](Probe& self) {
        // The request comes before the count in the same step. The first frame therefore sees 1,
        // the dying enemy included, and the second sees 0.
        if (self.frames == 1) self.scene().destroy(e);
        seen = self.scene().countWithTag(Tag::of("Enemy"));
    };
    engine.frame();
    EXPECT_EQ(seen, 1);
    engine.frame();
    EXPECT_EQ(seen, 0);
}

TEST_F(EngineTest, CopyMadeDuringFrameStartsInTheNextOne) {
    Probe& spawner = probe("spawner");
    // The journal is set inside the builder, and "child:create" is still recorded afterwards, so
    // onCreate runs once the builder has filled in the fields.
    Template t{"child", [&](Object& root) {
                   Probe& p = root.add<Probe>();
                   p.journal = &journal;
                   p.label = "child";
               }};
    spawner.onFrameDo = [&](Probe& self) {
        // Without the check on the first step a new child would appear in each frame and the
        // counts of one below would not hold.
        if (self.frames == 1) self.scene().instantiate(t, {1, 2, 0});
    };
    engine.frame();
    EXPECT_EQ(journal.count("child:create"), 1);  // at once
    EXPECT_EQ(journal.count("child:start"), 0);
    EXPECT_EQ(journal.count("child:frame"), 0);
    engine.frame();
    EXPECT_EQ(journal.count("child:start"), 1);
    EXPECT_EQ(journal.count("child:frame"), 1);
    Object* child = engine.scene().find("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->transform().position(), (Vec3{1, 2, 0}));
}

// When a copy was made, created, started and first stepped (frame numbers).
struct Timeline {
    // Zero means "not yet". That works because the frame count already reads 1 during the first
    // frame.
    std::uint64_t made = 0, created = 0, started = 0, firstFrame = 0;
};

// Writes the current frame number into its timeline at each stage. The timeline has to be assigned
// in the template's builder, since onCreate uses the pointer without checking it.
class Copy final : public Component {
public:
    Timeline* timeline = nullptr;

private:
    std::uint64_t now() const { return engine().time().frameCount; }
    void onCreate() override { timeline->created = now(); }
    void onStart() override { timeline->started = now(); }
    void onFrame() override {
        // Later steps leave the value alone, so it stays at the first one.
        if (!timeline->firstFrame) timeline->firstFrame = now();
    }
};

// Runs the given work from one moment of the frame.
class Doer final : public Component {
public:
    std::function<void()> atStart, atFrame, atTrigger, atDestroy;
    // The work is taken by value so that it lives in the coroutine's own frame. A reference could
    // dangle, because the body goes on after the caller's statement has ended.
    Routine afterAFrame(std::function<void()> work) {
        co_await nextFrame();
        work();
    }

private:
    // A case sets one of the four moments; the others stay empty, and calling an empty
    // std::function would throw.
    static void run(const std::function<void()>& f) {
        if (f) f();
    }
    void onStart() override { run(atStart); }
    void onFrame() override { run(atFrame); }
    void onTriggerEnter(Collider&) override { run(atTrigger); }
    void onDestroy() override { run(atDestroy); }
};

// Wherever in a frame a copy is made, it is created at once and first starts and
// steps in the next frame, after the copies the frame's own steps have already seen;
// only the frame's scene load starts what it builds in the same frame.
TEST(SpawnTimingTest, ACopyMadeAnywhereInAFrameFirstRunsInTheNextOne) {
    using Make = std::function<void()>;
    // One way of getting the given work to run at a certain point of a frame. The arrangement is
    // made before the first frame.
    struct Case {
        const char* what;
        std::function<void(Engine&, Make)> arrange;
        std::uint64_t delay;  // frames from the making to the start and first step
    };
    const Case cases[] = {
        {"input hook", [](Engine& e, Make make) { e.addInputHook([make](Engine&) { make(); }); }, 1},
        {"frame step", [](Engine& e, Make make) { e.scene().create("doer").add<Doer>().atFrame = make; }, 1},
        {"onStart", [](Engine& e, Make make) { e.scene().create("doer").add<Doer>().atStart = make; }, 1},
        {"routine",
         [](Engine& e, Make make) {
             Doer& d = e.scene().create("doer").add<Doer>();
             d.startRoutine(d.afterAFrame(make));
         },
         1},
        {"trigger contact",
         [](Engine& e, Make make) {
             // Both objects are left at the default position, so their circles overlap from the
             // start. The work sits on the wall, which is not itself a trigger, and is still told
             // of the contact.
             Object& shot = e.scene().create("shot");
             shot.add<RigidBody>();
             shot.add<CircleCollider>().isTrigger = true;
             Object& wall = e.scene().create("wall");
             wall.add<CircleCollider>();
             wall.add<Doer>().atTrigger = make;
         },
         1},
        {"end-of-frame hook", [](Engine& e, Make make) { e.addEndOfFrameHook([make](Engine&) { make(); }); }, 1},
        {"onDestroy",
         [](Engine& e, Make make) {
             // Destruction is asked for before any frame has run, so the copy is made during the
             // destruction pass that ends the first frame.
             Doer& d = e.scene().create("doer").add<Doer>();
             d.atDestroy = make;
             e.scene().destroy(d.object());
         },
         1},
        {"scene load",
         [](Engine& e, Make make) {
             // The load is only requested here and takes place inside the next frame, where the
             // builder makes the copy. Its start comes in that same frame, hence the delay of 0.
             e.registerScene("S", [make](Engine&) { make(); });
             e.loadScene("S");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The timeline, template and flag are declared ahead of the engine because hooks and
        // components inside it refer to them until it is destroyed.
        Timeline t;
        Template copy{"copy", [&t](Object& root) { root.add<Copy>().timeline = &t; }};
        bool made = false;
        Engine e{quiet()};
        c.arrange(e, [&] {
            // Hooks and frame steps come round again in later frames. Only the first making is
            // timed, or later copies would overwrite the timeline.
            if (made) return;
            made = true;
            t.made = e.time().frameCount;
            e.scene().instantiate(copy, {});
        });
        // Enough frames for the work to be reached and for a copy made there to start one frame
        // later.
        e.frames(4);
        ASSERT_TRUE(made);
        EXPECT_EQ(t.created, t.made);
        // For a copy made in frame 1 with a delay of 1, start and first step must both read 2.
        // With the scene load's delay of 0 both read the frame of the load.
        EXPECT_EQ(t.started, t.made + c.delay);
        EXPECT_EQ(t.firstFrame, t.made + c.delay);
    }
}

TEST_F(EngineTest, TemplateFieldsSetAfterInstantiateAreSeenByStart) {
    struct Life final : Component {
        int life = 1;
        int startLife = 0;
        void onStart() override { startLife = life; }
    };
    Template t{"enemy", [](Object& root) { root.add<Life>(); }};
    Object& o = engine.scene().instantiate(t, {});
    // The copy has been created but not started, so the value set here replaces the default of 1
    // before onStart copies it. Had the start already run, startLife would be 1.
    o.get<Life>()->life = 95;
    engine.frame();
    EXPECT_EQ(o.get<Life>()->startLife, 95);
}

TEST_F(EngineTest, ReferencesToDestroyedObjectsAndComponentsCompareEqualToNone) {
    Probe& p = probe("p");
    Ref<Object> obj = p.object();
    Ref<Probe> comp = p;
    // A reference to the base class made from one to the derived class has to follow the same
    // component and turn null along with it.
    Ref<Component> base = comp;
    EXPECT_NE(obj, nullptr);
    engine.scene().destroy(p.object());
    EXPECT_NE(obj, nullptr);  // until the end of the frame
    engine.frame();
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(comp, nullptr);
    EXPECT_EQ(base.get(), nullptr);
    EXPECT_FALSE(comp);
}

TEST_F(EngineTest, DelayedDestroyIsNotPostponedByALaterRequest) {
    Probe& p = probe("p");
    Ref<Object> ref = p.object();
    engine.scene().destroy(p.object(), 0.5f);
    engine.frames(10);
    // Counted from here, 2 s would end at frame 130 instead of frame 30. The 19 frames that follow
    // bring the total to 29, one short of the first deadline.
    engine.scene().destroy(p.object(), 2.0f);  // later request, later time: ignored
    engine.frames(19);
    EXPECT_NE(ref, nullptr);
    engine.frames(1);  // 30 frames = 0.5 s
    EXPECT_EQ(ref, nullptr);
}

TEST_F(EngineTest, DelayedDestroyStandsStillAtTimeScaleZero) {
    Probe& p = probe("p");
    Ref<Object> ref = p.object();
    engine.scene().destroy(p.object(), 0.5f);
    // Frames still run at scale zero but game time does not move, so the 0.5 s are all still to go
    // after 100 of them.
    engine.setTimeScale(0);
    engine.frames(100);
    EXPECT_NE(ref, nullptr);
    engine.setTimeScale(1);
    // Half a second takes 30 frames at normal speed; this is one more.
    engine.frames(31);
    EXPECT_EQ(ref, nullptr);
}

TEST_F(EngineTest, DestroyingAParentTakesItsChildren) {
    Object& parent = engine.scene().create("parent");
    Object& child = engine.scene().create("child", &parent);
    Ref<Object> c = child;
    engine.scene().destroy(parent);
    engine.frame();
    EXPECT_EQ(c, nullptr);
    // An empty scene shows that the child was removed too, rather than left behind without a
    // parent.
    EXPECT_EQ(engine.scene().objectCount(), 0u);
}

// A parent and child asked for in one frame go in one pass, each onDestroy once,
// whichever is asked for first (the child first is the order that would count the
// child again when its parent's subtree is collected).
TEST_F(EngineTest, ParentAndChildDestroyedInOneFrameEachRunOnDestroyOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> order;  // of "parent", "child", "grandchild"
    };
    const Case cases[] = {
        {"child first", {"child", "parent"}},
        {"parent first", {"parent", "child"}},
        {"grandchild first", {"grandchild", "parent"}},
        {"bottom up", {"grandchild", "child", "parent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one engine and one journal, so lines of the previous case would be added
        // to the counts of this one.
        journal.lines.clear();
        Probe& parent = probe("parent");
        Object& child = engine.scene().create("child", &parent.object());
        Object& grandchild = engine.scene().create("grandchild", &child);
        // The helper makes objects without a parent, so these two get their probes by hand.
        for (Object* o : {&child, &grandchild}) {
            Probe& p = o->add<Probe>();
            p.journal = &journal;
            p.label = o->name();
        }
        // The three have started and stepped before any of them is asked to go.
        engine.frame();
        std::vector<Ref<Object>> refs{parent.object(), child, grandchild};
        for (const std::string& name : c.order) {
            // Destruction only takes effect at the end of a frame, so these pointers stay good
            // through the whole list of requests.
            Object* o = name == "parent" ? &parent.object() : name == "child" ? &child : &grandchild;
            engine.scene().destroy(*o);
        }
        engine.frame();
        for (const char* name : {"parent", "child", "grandchild"})
            EXPECT_EQ(journal.count(std::string(name) + ":destroy"), 1) << name;
        for (auto& r : refs) EXPECT_EQ(r, nullptr);
        // This also leaves the scene empty for the next case, which reuses the same names.
        EXPECT_EQ(engine.scene().objectCount(), 0u);
    }
}

// The objects of one destruction pass are all still there while any onDestroy runs:
// a shell's blast and the enemy it kills find each other (and themselves) by
// reference, name and tag, whichever goes first.
TEST_F(EngineTest, OnDestroySeesEveryObjectOfItsPassStillAlive) {
    // Writes down four findings as it is destroyed: whether it can reach itself, the other object
    // by reference, the other by name, and how many dying objects still carry the tag.
    struct Witness final : Component {
        Ref<Object> self, other;
        std::string otherName;
        std::vector<std::string>* seen = nullptr;
        void onDestroy() override {
            const std::string me = object().name();
            seen->push_back(me + (self ? " self" : " no self"));
            seen->push_back(me + (other ? " other" : " no other"));
            seen->push_back(me + (scene().find(otherName) ? " finds" : " no find"));
            seen->push_back(me + " tagged " + std::to_string(scene().countWithTag(Tag::of("Dying"))));
        }
    };
    std::vector<std::string> seen;
    Object& shell = engine.scene().create("shell");
    Object& enemy = engine.scene().create("enemy");
    Object& bystander = engine.scene().create("bystander");
    for (Object* o : {&shell, &enemy}) {
        o->setTag("Dying");
        Witness& w = o->add<Witness>();
        w.self = *o;
        // Each of the two points at the other, so whichever is destroyed first has a partner still
        // to come and the second has one already handled.
        w.other = o == &shell ? enemy : shell;
        w.otherName = w.other->name();
        w.seen = &seen;
    }
    Ref<Object> bystanderRef = bystander;
    engine.frame();
    // The order of these requests is the order of the lines expected below, the shell's four
    // before the enemy's.
    engine.scene().destroy(shell);
    engine.scene().destroy(enemy);
    engine.frame();
    // A tag count of 2 in the enemy's lines is the telling one: the shell's onDestroy has run by
    // then, yet the shell is still counted.
    EXPECT_EQ(seen, (std::vector<std::string>{"shell self", "shell other", "shell finds", "shell tagged 2",
                                              "enemy self", "enemy other", "enemy finds", "enemy tagged 2"}));
    EXPECT_EQ(engine.scene().countWithTag(Tag::of("Dying")), 0);
    // The untagged bystander was not asked for and must outlive the pass.
    EXPECT_NE(bystanderRef, nullptr);
}

// Runs one wait of a chosen kind and notes the frame in which it came back. The kind and the
// seconds must be set before run() is started, as its body reads them immediately.
class Waiter final : public Component {
public:
    std::vector<std::uint64_t> resumedAt;
    bool began = false;
    WaitKind kind = WaitKind::Seconds;
    float seconds = 1.0f;
    Routine run() {
        // Set ahead of the first wait, so it tells "started" apart from "resumed".
        began = true;
        if (kind == WaitKind::Seconds) co_await wait(seconds);
        else if (kind == WaitKind::NextFrame) co_await nextFrame();
        else co_await endOfFrame();
        resumedAt.push_back(engine().time().frameCount);
    }
};

TEST_F(EngineTest, RoutineRunsAtOnceUpToItsFirstWait) {
    Waiter& w = engine.scene().create("w").add<Waiter>();
    // No frame is run in this test, so anything that happened was done by startRoutine itself.
    w.startRoutine(w.run());
    EXPECT_TRUE(w.began);
    EXPECT_TRUE(w.resumedAt.empty());
}

// Drawn frames and simulation steps are counted apart because they differ above normal speed. One
// second at scale 2 is 60 steps in 30 drawn frames; at scale 0.5 it is 120 shorter steps in 120
// drawn frames.
struct WaitCase {
    float timeScale;
    float seconds;
    int drawnFramesUntilResume;  // -1: never within 300 drawn frames
    int stepsUntilResume;        // simulation steps (frameCount) between start and resume
};

class RoutineWaitTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, WaitsOnScaledTime) {
    const WaitCase c = GetParam();
    engine.setTimeScale(c.timeScale);
    engine.frame();  // the routine starts after this frame
    // Taken as the base because frameCount already includes the frame just run; the resume is
    // measured as a difference from it.
    const auto startedAt = static_cast<int>(engine.time().frameCount);
    Waiter& w = engine.scene().create("w").add<Waiter>();
    w.seconds = c.seconds;
    w.startRoutine(w.run());
    int drawn = 0;
    // The bound ends the loop for a scale of 0, where the wait never finishes. The longest wait
    // that does finish needs 120 drawn frames.
    while (drawn < 300 && w.resumedAt.empty()) {
        engine.frame();
        ++drawn;
    }
    // A negative count stands for "never", so the expected step count is not looked at in this
    // branch.
    if (c.drawnFramesUntilResume < 0) {
        EXPECT_TRUE(w.resumedAt.empty());
    } else {
        ASSERT_EQ(w.resumedAt.size(), 1u);
        EXPECT_EQ(drawn, c.drawnFramesUntilResume);
        // A wait of 0 seconds still gives 1 here: it comes back in the next frame, not within the
        // call that started it.
        EXPECT_EQ(static_cast<int>(w.resumedAt[0]) - startedAt, c.stepsUntilResume);
    }
}

// At time scale 2 the wait takes half the drawn frames but the same steps.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineWaitTest,
                         ::testing::Values(WaitCase{1, 1.0f, 60, 60}, WaitCase{2, 1.0f, 30, 60},
                                           WaitCase{1, 1.5f, 90, 90}, WaitCase{0, 1.0f, -1, 0},
                                           WaitCase{1, 0.0f, 1, 1}, WaitCase{0.5f, 1.0f, 120, 120}));

// ---- Fast-forward: more steps per drawn frame, never longer ones --------------------

// Counts pictures and polls, and feeds the events a test queues, as a window would.
class CountingPlatform final : public Platform {
public:
    int renders = 0, polls = 0;
    std::function<void(Input&)> feed;
    void pollEvents(Input& input) override {
        ++polls;
        // Queued input is handed over at one poll and then dropped, so a tap is not repeated at
        // the next.
        if (feed) {
            feed(input);
            feed = nullptr;
        }
    }
    void render(Engine&) override { ++renders; }
};

// Pushed along its own x axis by a force each frame, as a projectile is.
class Pusher final : public Component {
public:
    // Collects what each step saw, so tests can compare the number of steps, their lengths and the
    // taps that reached them.
    int steps = 0, pointerDowns = 0;
    std::vector<float> dts;
    std::function<void(Pusher&)> onFrameDo;

private:
    void onFrame() override {
        const float dt = engine().time().deltaTime;
        ++steps;
        dts.push_back(dt);
        if (engine().input().pointerWentDown()) ++pointerDowns;
        // The force is scaled by the step's length: 3 at a sixtieth of a second and 0 in a still
        // step.
        if (auto* rb = get<RigidBody>()) rb->addRelativeForce({3.0f * dt * 60.0f, 0.0f});
        // Runs last, after the step has been counted and its length stored, so a change of time
        // scale made here shows up in the step that follows.
        if (onFrameDo) onFrameDo(*this);
    }
};

// The engine owns the platform and the pusher; the two plain pointers are for looking at them and
// are good while the engine lives.
struct PushedRun {
    std::unique_ptr<Engine> engine;
    CountingPlatform* platform = nullptr;
    Pusher* pusher = nullptr;
    int inputHooks = 0, endHooks = 0;
};

// Builds the same light, damped shot whatever the scale, so two runs differ in nothing but speed.
// The scale is set after everything is in place and before any frame.
PushedRun pushedShot(float timeScale) {
    PushedRun r;
    auto platform = std::make_unique<CountingPlatform>();
    // The pointer has to be read before the platform is moved into the engine.
    r.platform = platform.get();
    r.engine = std::make_unique<Engine>(quiet(), std::move(platform));
    r.engine->addInputHook([&n = r.inputHooks](Engine&) { ++n; });
    r.engine->addEndOfFrameHook([&n = r.endHooks](Engine&) { ++n; });
    Object& shot = r.engine->scene().create("shot");
    RigidBody& body = shot.add<RigidBody>();
    body.mass = 0.05f;
    body.linearDamping = 4.0f;
    shot.add<CircleCollider>().radius = 0.1f;
    r.pusher = &shot.add<Pusher>();
    r.engine->setTimeScale(timeScale);
    return r;
}

TEST(FastForward, ADoubleSpeedFrameIsTwoNormalFramesOfPhysicsFrameStepsRoutinesAndHooks) {
    PushedRun normal = pushedShot(1.0f);
    PushedRun fast = pushedShot(2.0f);
    // 120 frames of one step and 60 frames of two steps both come to 120 steps.
    normal.engine->frames(120);
    fast.engine->frames(60);
    const Vec3 a = normal.pusher->transform().position();
    const Vec3 b = fast.pusher->transform().position();
    // Makes sure the shot really moved; two shots that stayed at the origin would also compare
    // equal.
    EXPECT_GT(a.x, 1.0f);
    // Bit for bit: the same steps with the same forces.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(fast.pusher->steps, 120);
    EXPECT_EQ(fast.engine->time().frameCount, 120u);
    EXPECT_EQ(fast.engine->time().time, normal.engine->time().time);
    // Speeding up adds steps and leaves their length alone, which is what lets the physics match
    // exactly.
    for (float dt : fast.pusher->dts) EXPECT_EQ(dt, kFrameSeconds);
    EXPECT_EQ(fast.inputHooks, 120);  // bots and scripts act in game time
    // Drawing, polling and the end-of-frame hooks go by drawn frames, so they run half as often as
    // the steps.
    EXPECT_EQ(fast.platform->renders, 60);
    EXPECT_EQ(fast.platform->polls, 60);
    EXPECT_EQ(fast.endHooks, 60);
}

TEST(FastForward, ATapIsDeliveredToTheFirstStepOfItsDrawnFrameOnly) {
    PushedRun fast = pushedShot(2.0f);
    fast.engine->frame();
    // Queued after a first frame has passed, so the tap arrives at the poll of the second one.
    fast.platform->feed = [](Input& in) { in.pointerDown({10, 10}); };
    fast.engine->frame();
    // The second frame makes two steps. A count of 2 would mean the same tap was acted on twice.
    EXPECT_EQ(fast.pusher->pointerDowns, 1);
    // Holding is a state, not an event, so it remains after the press has been delivered.
    EXPECT_TRUE(fast.engine->input().pointerHeld());
}

TEST(FastForward, AStopInTheFirstStepMakesTheSecondAStillOne) {
    PushedRun fast = pushedShot(2.0f);
    fast.pusher->onFrameDo = [](Pusher& p) {
        // Step 3 is the first of the second drawn frame, so the stop falls between the two steps
        // of one frame.
        if (p.steps == 3) p.engine().setTimeScale(0.0f);
    };
    fast.engine->frames(3);
    ASSERT_EQ(fast.pusher->dts.size(), 5u);  // 2 + 2 steps, then one still step
    // Step 3 had read its length before it set the scale to zero, so it is still a full one.
    EXPECT_EQ(fast.pusher->dts[2], kFrameSeconds);
    EXPECT_EQ(fast.pusher->dts[3], 0.0f);
    EXPECT_EQ(fast.pusher->dts[4], 0.0f);
}

TEST(FastForward, StepsPerFrameFollowTheScaleWithinBounds) {
    struct Case {
        float scale;
        int steps;
    };
    // A fraction is made up by shorter steps, so the count stays at 1 below normal speed. Zero,
    // negative and NaN scales also give one step, and very large or infinite ones stop at the
    // engine's limit.
    const Case cases[] = {{0.0f, 1},
                          {0.5f, 1},
                          {1.0f, 1},
                          {2.0f, 2},
                          {3.0f, 3},
                          {100.0f, Engine::kMaxStepsPerFrame},
                          {std::numeric_limits<float>::infinity(), Engine::kMaxStepsPerFrame},
                          {std::numeric_limits<float>::quiet_NaN(), 1},
                          {-2.0f, 1}};
    Engine e(quiet());
    for (const Case& c : cases) {
        e.setTimeScale(c.scale);
        EXPECT_EQ(e.stepsPerFrame(), c.steps) << c.scale;
        // Comparisons with NaN are false, so this also shows that a NaN is not kept as the scale.
        EXPECT_GE(e.timeScale(), 0.0f) << c.scale;
    }
    e.setTimeScale(2.0f);
    // The scale asks for two steps here, and the limit passed in allows one.
    e.frame(1);  // a host stopping at an exact step cuts the drawn frame short
    EXPECT_EQ(e.time().frameCount, 1u);
}

TEST_F(EngineTest, EndOfFrameAndNextFrameWaitsRunAtTimeScaleZero) {
    // A wait in seconds would never end at this scale; these two depend on frames passing, not on
    // time.
    engine.setTimeScale(0);
    Waiter& a = engine.scene().create("a").add<Waiter>();
    a.kind = WaitKind::EndOfFrame;
    a.startRoutine(a.run());
    Waiter& b = engine.scene().create("b").add<Waiter>();
    b.kind = WaitKind::NextFrame;
    b.startRoutine(b.run());
    engine.frame();
    ASSERT_EQ(a.resumedAt.size(), 1u);
    EXPECT_EQ(a.resumedAt[0], 1u);  // the end of the frame it was started before
    ASSERT_EQ(b.resumedAt.size(), 1u);
    EXPECT_EQ(b.resumedAt[0], 1u);
}

TEST_F(EngineTest, RoutineEndsWithItsObject) {
    Waiter& w = engine.scene().create("w").add<Waiter>();
    w.seconds = 0.5f;
    w.startRoutine(w.run());
    // The routine must be registered first, or the count of 0 further down would prove nothing.
    EXPECT_EQ(engine.scene().routines().count(), 1u);
    engine.scene().destroy(w.object());
    engine.frame();
    EXPECT_EQ(engine.scene().routines().count(), 0u);
    // Twice the half second the routine was waiting for, so its resume time passes with the object
    // gone.
    engine.frames(60);  // nothing resumes on freed memory (the sanitizers would say)
}

TEST_F(EngineTest, KeptObjectSurvivesALoadAndOthersGo) {
    engine.registerScene("A", [&](Engine& e) {
        Object& keep = e.scene().create("keeper");
        keep.keepAcrossLoads();
        // Never marked itself: it survives because its parent does.
        e.scene().create("keeperChild", &keep);
        Probe& p = keep.add<Probe>();
        p.journal = &journal;
        p.label = "keeper";
        // No label is given, so its lines start with a bare colon and do not mix with the keeper's
        // counts.
        e.scene().create("local").add<Probe>().journal = &journal;
    });
    engine.registerScene("B", [](Engine& e) { e.scene().create("fromB"); });
    engine.loadSceneNow("A");
    engine.frame();
    // Looked up before the load so that the reference itself can be seen turning null.
    Ref<Object> local = engine.scene().find("local");
    // Unlike loadSceneNow, this leaves the current scene in place until the next frame begins its
    // work.
    engine.loadScene("B");
    EXPECT_EQ(engine.sceneName(), "A");  // deferred to the next frame
    engine.frame();
    EXPECT_EQ(engine.sceneName(), "B");
    EXPECT_EQ(local, nullptr);
    EXPECT_NE(engine.scene().find("keeper"), nullptr);
    EXPECT_NE(engine.scene().find("keeperChild"), nullptr);
    EXPECT_NE(engine.scene().find("fromB"), nullptr);
    EXPECT_EQ(journal.count("keeper:destroy"), 0);
    // One step in scene A and one in the frame that loaded B, so the load costs the keeper no
    // step.
    EXPECT_EQ(journal.count("keeper:frame"), 2);  // frame steps go on in the new scene
}

TEST_F(EngineTest, SceneBuilderObjectsAreCreatedAfterTheWholeSceneExists) {
    struct Finder final : Component {
        bool foundLater = false;
        // "later" is made after this component was added, so the lookup can succeed only if
        // onCreate is held back until the builder is done.
        void onCreate() override { foundLater = scene().find("later") != nullptr; }
    };
    engine.registerScene("S", [](Engine& e) {
        e.scene().create("first").add<Finder>();
        e.scene().create("later");
    });
    engine.loadSceneNow("S");
    EXPECT_TRUE(engine.scene().find("first")->get<Finder>()->foundLater);
}

TEST_F(EngineTest, LookupsRespectActiveFlagsAndHierarchyOrder) {
    Scene& s = engine.scene();
    Object& root = s.create("root");
    Object& a = s.create("a", &root);
    Object& a1 = s.create("a1", &a);
    Object& b = s.create("b", &root);
    // The tree is root with children a and b, and a1 under a. Root gets no probe, so three are
    // found below it.
    a.add<Probe>();
    a1.add<Probe>();
    b.add<Probe>();
    root.setTag("T");
    b.setTag("T");
    EXPECT_EQ(root.child(1), &b);
    // An index past the last child or below zero gives null.
    EXPECT_EQ(root.child(2), nullptr);
    EXPECT_EQ(root.child(-1), nullptr);
    // The path goes down through the children, one name per level.
    EXPECT_EQ(root.findChild("a/a1"), &a1);
    auto all = root.getAllInChildren<Probe>();
    ASSERT_EQ(all.size(), 3u);
    // Depth first: a1 comes right after its parent a and before a's sibling b.
    EXPECT_EQ(&all[0]->object(), &a);
    EXPECT_EQ(&all[1]->object(), &a1);
    EXPECT_EQ(&all[2]->object(), &b);
    a.setActive(false);
    // Its own flag is still on; the inactive parent is enough to hide it from lookups.
    EXPECT_FALSE(a1.activeInHierarchy());
    EXPECT_EQ(s.find("a1"), nullptr);
    // Only b is left, as a takes a1 with it; passing true brings both back.
    EXPECT_EQ(root.getAllInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root.getAllInChildren<Probe>(true).size(), 3u);
    // Root and b carry the tag and are both active still.
    EXPECT_EQ(s.withTag("T").size(), 2u);
    root.setActive(false);
    // With root off the whole tree is off, b included, though b's own flag never changed.
    EXPECT_EQ(s.withTag("T").size(), 0u);
    EXPECT_EQ(s.findFirst<Probe>(), nullptr);
}

// Frame steps run in creation order however the list of them changes between
// frames: figures shown for the first time (late starts in the middle, one, a few or
// many at once), removals leaving gaps, and new copies at the end, alone or together.
TEST_F(EngineTest, FrameStepsKeepCreationOrderThroughLateStartsRemovalsAndNewCopies) {
    // One round of changes, as positions in the list of everything made so far: which to activate,
    // which to destroy, and how many to add at the end.
    struct Change {
        std::vector<int> show;
        std::vector<int> remove;
        int make = 0;
    };
    // New copies continue the numbering after the first 40. The fifth round makes 40 to 43 and the
    // sixth 44 to 46, so the seventh can remove 44 and the last 45 and 46.
    const Change changes[] = {
        {{21}, {}, 0},
        {{5, 13, 37}, {}, 0},
        {{1, 3, 7, 9, 11, 15, 17, 19, 23, 25, 27, 29}, {}, 0},
        {{}, {0, 2, 4, 6, 8, 10, 12, 14, 16}, 0},
        {{}, {}, 4},
        {{31}, {18}, 3},
        {{33, 35}, {20, 22, 44}, 5},
        {{39}, {24, 26, 28, 30, 32, 34, 36, 38, 45, 46}, 2},
    };
    std::vector<Object*> made;
    std::vector<bool> gone;
    // The two lists grow together, so one index serves both, and a probe's name carries that
    // index.
    auto make = [&] {
        made.push_back(&probe("p" + std::to_string(made.size())).object());
        gone.push_back(false);
    };
    for (int i = 0; i < 40; ++i) {
        make();
        // Odd positions start inactive and are the ones shown later. Activating 21 must put its
        // first step between those of 20 and 22, not at the end.
        if (i % 2) made.back()->setActive(false);
    }
    int round = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE("change " + std::to_string(round++));
        for (int i : c.show) made[static_cast<std::size_t>(i)]->setActive(true);
        for (int i : c.remove) {
            engine.scene().destroy(*made[static_cast<std::size_t>(i)]);
            // The pointer stays in the list to keep the positions fixed, but it must not be
            // followed once the next frame has run.
            gone[static_cast<std::size_t>(i)] = true;
        }
        for (int k = 0; k < c.make; ++k) make();
        engine.frame();  // the removed still step once, in this frame
        // Drops the starts, destructions and steps of the frame that took in the changes, leaving
        // one settled frame to compare.
        journal.lines.clear();
        engine.frame();
        std::vector<std::string> expected;
        // The gone flag is tested first, so a destroyed object is never asked whether it is
        // active.
        for (std::size_t i = 0; i < made.size(); ++i)
            if (!gone[i] && made[i]->activeSelf()) expected.push_back("p" + std::to_string(i) + ":frame");
        std::vector<std::string> steps;
        for (const std::string& line : journal.lines)
            if (line.ends_with(":frame")) steps.push_back(line);
        // Compares whole lists, so a missing, doubled or misplaced step fails alike.
        EXPECT_EQ(steps, expected);
    }
}

TEST_F(EngineTest, InactiveComponentStartsWhenItsObjectIsActivated) {
    Probe& p = probe("p");
    p.object().setActive(false);
    engine.frames(2);
    EXPECT_EQ(journal.count("p:start"), 0);
    p.object().setActive(true);
    engine.frame();
    EXPECT_EQ(journal.count("p:start"), 1);
    // The first step comes in the same frame as the late start, and none was made up for the two
    // frames spent inactive.
    EXPECT_EQ(journal.count("p:frame"), 1);
}

TEST(TransformTest, EulerAnglesAreAppliedZThenXThenY) {
    // Turning (0, 0, 1) by x = -40 tilts it up; y = 90 then swings it to +x.
    Vec3 v = Quat::euler(-40, 0, 0).rotate({0, 0, 1});
    // 0.6428 is the sine of 40 degrees.
    EXPECT_NEAR(v.y, 0.6428f, 1e-3f);
    Vec3 w = Quat::euler(0, 90, 0).rotate({0, 0, 1});
    EXPECT_NEAR(w.x, 1.0f, 1e-5f);
    // z first: (1,0,0) turned 90 about z is (0,1,0); then 90 about x takes it to (0,0,1).
    Vec3 u = Quat::euler(90, 0, 90).rotate({1, 0, 0});
    EXPECT_NEAR(u.z, 1.0f, 1e-5f);
}

TEST(TransformTest, EulerAnglesReadBackTheSameRotation) {
    const Vec3 cases[] = {{-40, 15, 0}, {-5, 120, -5}, {-5, -100, 15}, {0, 90, -30}, {0, -145, 0}, {30, 200, 10}};
    for (Vec3 c : cases) {
        Quat q = Quat::euler(c);
        // Rotations are compared, not angles, because several sets of angles describe one
        // rotation: a y of 200 may come back as -160.
        EXPECT_TRUE(sameRotation(Quat::euler(q.eulerAngles()), q)) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(EngineTest, ReparentingKeepsTheWorldPosition) {
    Scene& s = engine.scene();
    Object& p = s.create("p");
    p.transform().setPosition({10, 0, 0});
    p.transform().setEulerAngles({0, 0, 90});
    p.transform().setLocalScale({2, 2, 1});
    Object& c = s.create("c");
    c.transform().setPosition({10, 4, 0});
    // With true the world position is kept and the local one is worked out anew. The child is (0,
    // 4) from its parent; turning that back by 90 degrees gives (4, 0), and halving it for the
    // scale gives (2, 0).
    c.setParent(&p, true);
    Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 10.0f, 1e-5f);
    EXPECT_NEAR(w.y, 4.0f, 1e-5f);
    Vec3 local = c.transform().localPosition();
    EXPECT_NEAR(local.x, 2.0f, 1e-5f);  // 4 up is 2 local units along the turned, doubled x axis
    // The child follows with its local (2, 0) unchanged: doubled and turned, it lies 4 above the
    // new origin.
    p.transform().setPosition({0, 0, 0});
    EXPECT_NEAR(c.transform().position().y, 4.0f, 1e-5f);
    EXPECT_NEAR(c.transform().position().x, 0.0f, 1e-5f);
}

TEST(TransformTest, TurningAboutOwnAxesComposes) {
    // Spinning about the own y axis after a 90 degree turn about z moves the own x axis
    // around the world y axis... here: after z=90 the own y axis is world -x.
    EngineOptions o;
    o.echoLog = false;
    Engine e(o);
    Object& obj = e.scene().create("o");
    obj.transform().setEulerAngles({0, 0, 90});
    // Order matters here. The same turn about the world y axis would take own z to +x and leave
    // its y at 0.
    obj.transform().rotate({0, 90, 0});
    Vec3 forward = obj.transform().rotation().rotate({0, 0, 1});
    // Own y axis is world -x, so turning +90 about it takes own z (world z) to world +y.
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
}

TEST(MathTest, CeilToIntNeverTakesInfinityOrNaNIntoAnInt) {
    // Converting an infinity or NaN to int is undefined in C++, so the ends of the range and 0
    // stand in for them.
    EXPECT_EQ(ceilToInt(1.0f / 0.0f), std::numeric_limits<int>::max());
    EXPECT_EQ(ceilToInt(-1.0f / 0.0f), std::numeric_limits<int>::min());
    EXPECT_EQ(ceilToInt(std::nanf("")), 0);
    EXPECT_EQ(ceilToInt(16.6f), 17);
    // Rounding up goes towards zero for negative values.
    EXPECT_EQ(ceilToInt(-0.5f), 0);
}

TEST(MathTest, WrappingArithmeticIsDefined) {
    EXPECT_EQ(wrapAdd(std::numeric_limits<int>::max(), 1), std::numeric_limits<int>::min());
    // The product is 2 to the power 32, whose low 32 bits are all zero. Plain signed overflow
    // would be undefined.
    EXPECT_EQ(wrapMul(65536, 65536), 0);
}

TEST(RandomTest, SameSeedSameNumbersAndRangesHoldTheirEnds) {
    Random a(7), b(7);
    // The two generators are drawn in step, so equal values show that the seed alone decides the
    // sequence.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
    Random r(3);
    for (int i = 0; i < 2000; ++i) {
        int k = r.range(0, 3);
        EXPECT_GE(k, 0);
        // Whole numbers leave out the upper end, giving 0, 1 or 2; the range of floats below may
        // reach its upper end.
        EXPECT_LT(k, 3);
        float f = r.range(0.0f, 0.5f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 0.5f);
        Vec3 s = r.onUnitSphere();
        EXPECT_NEAR(s.length(), 1.0f, 1e-4f);
    }
    // With both ends equal there is nothing to choose from, and the lower end comes back.
    EXPECT_EQ(r.range(5, 5), 5);
}

}  // namespace
