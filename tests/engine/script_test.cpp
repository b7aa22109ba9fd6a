// SPDX-License-Identifier: MIT
// The scenario runner against a small scene built here: a canvas with a button bound
// to an operation and a draggable handle, a world object under a camera, tagged
// objects. Everything goes through the pointer and the registered fields, as the
// scripts of the real program do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "tests/support/quiet_engine.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/script.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// A bit of everything the registry can describe.
class Counter final : public Component {
    ZB_COMPONENT(Counter)
public:
    // These defaults are what the tests expect before a script changes anything: clicks prints as
    // 0, speed as 1, and offset.y reads 1.5 while only x is being set.
    int clicks = 0;
    float speed = 1.0f;
    std::string label;
    bool armed = false;
    // buildTestScene points this at "Enemy A" and leaves the next reference unset, so one path
    // follows a reference and the other reads as none.
    Ref<Object> target;
    Ref<Object> empty;
    Vec3 offset{0, 1.5f, 0};
    Color tint{1, 0, 0, 1};

    // The operation the button is bound to. Besides counting, it plays a clip so that played:click
    // has something to count; the clip name has to stay "click" for that path to match.
    void Increment() {
        ++clicks;
        auto clip = std::make_shared<AudioClip>();
        clip->name = "click";
        // The samples are zeros, so the clip has a length but is silent.
        clip->samples.assign(441, 0);
        engine().audio().play(clip, 1.0f, 1.0f, false);
    }
    // The log line is part of the contract: Add(5) writes "added 5", and the log: paths match on
    // that text.
    void Add(int n) {
        clicks += n;
        engine().log().info("added " + std::to_string(n));
    }
    void SetLabel(std::string s) { label = std::move(s); }
};

// Scripts reach the members through these strings, not the C++ names, and the button binding names
// "Increment" the same way. Renaming a string breaks the scripts below even though everything
// still compiles.
ZB_DESCRIBE(Counter, Component) {
    t.field("clicks", &Counter::clicks)
        .field("speed", &Counter::speed)
        .field("label", &Counter::label)
        .field("armed", &Counter::armed)
        .field("target", &Counter::target)
        .field("empty", &Counter::empty)
        .field("offset", &Counter::offset)
        .field("tint", &Counter::tint)
        .op("Increment", &Counter::Increment)
        .op("Add", &Counter::Add)
        .op("SetLabel", &Counter::SetLabel);
}

// Follows the pointer while dragged, like a tower picked from the shop.
class DragMe final : public Component, public DragHandler {
    ZB_COMPONENT(DragMe)
public:
    int drags = 0;
    bool ended = false;
    // Runs once per step of a drag; four steps leave drags at 4. It needs a RectTransform on the
    // same object, which widget() adds before this component is attached.
    void onDrag(const PointerEventData& e) override {
        ++drags;
        auto* rect = get<RectTransform>();
        // Screen y grows downward and anchoredPosition y grows upward, hence the minus sign.
        // Dragging from (100, 600) to (300, 500) adds up to a delta of (200, -100), which takes
        // the handle from (-540, -240) to (-340, -140).
        rect->anchoredPosition = rect->anchoredPosition + Vec2{e.delta.x, -e.delta.y};
    }
    void onEndDrag(const PointerEventData&) override { ended = true; }
};

ZB_DESCRIBE(DragMe, Component) { t.field("drags", &DragMe::drags).field("ended", &DragMe::ended); }

// A world object clicked where the camera shows it; notes the frames of the pointer's
// down and up so tests can see they are consecutive.
class WorldClick final : public Component {
    ZB_COMPONENT(WorldClick)
public:
    int hits = 0;
    // -1 means no down or up has been seen yet, so a test can tell that apart from a real frame
    // number. A later press overwrites both frames.
    int downFrame = -1, upFrame = -1, keyDowns = 0;
    bool escapeHeld = false;

private:
    // Polls the input once a frame. A hit is judged on the frame of the pointer's up, not its
    // down, and uses the pointer's position in that frame.
    void onFrame() override {
        Input& in = engine().input();
        int frame = static_cast<int>(engine().time().frameCount);
        if (in.pointerWentDown()) downFrame = frame;
        if (in.pointerWentUp()) {
            upFrame = frame;
            Camera* cam = mainCamera(engine());
            Vec3 p = cam->screenToWorld({in.pointerPosition().x, in.pointerPosition().y, 0});
            Vec3 me = transform().position();
            // Only x and y are compared, since depth does not matter to a click. At 72 pixels per
            // unit the tolerance of 0.1 is about 7 pixels, so a click has to land close to the
            // object's centre.
            if (std::fabs(p.x - me.x) < 0.1f && std::fabs(p.y - me.y) < 0.1f) ++hits;
        }
        // keyDowns counts the moment of pressing, while escapeHeld copies the current state each
        // frame and so falls back to false in the first frame after the release.
        if (in.keyWentDown("Escape")) ++keyDowns;
        escapeHeld = in.key("Escape");
    }
};

ZB_DESCRIBE(WorldClick, Component) {
    t.field("hits", &WorldClick::hits)
        .field("downFrame", &WorldClick::downFrame)
        .field("upFrame", &WorldClick::upFrame)
        .field("keyDowns", &WorldClick::keyDowns)
        .field("escapeHeld", &WorldClick::escapeHeld);
}

// Adds the RectTransform itself, so callers must not add another. Image, button and drag
// components go on afterwards.
RectTransform& widget(Object& o, Vec2 at, Vec2 size) {
    auto& r = o.add<RectTransform>();
    r.anchoredPosition = at;
    r.sizeDelta = size;
    return r;
}

// Canvas at 1280x720 on the 1280x720 test screen: canvas units are pixels, and a
// widget at anchoredPosition (x, y) is centred on screen pixel (640 + x, 360 - y).
void buildTestScene(Engine& e) {
    Scene& s = e.scene();
    Object& cam = s.create("Main Camera");
    // The view is twice the orthographic size high, so 720 pixels cover 10 units. The tower at (2,
    // 1) therefore shows at pixel (640 + 144, 360 - 72) = (784, 288).
    cam.add<Camera>().orthographicSize = 5.0f;  // 72 pixels per unit

    // The path tests read these numbers back: position.y 1, rotation.z 90 and scale.y 2. Changing
    // the transform here means changing them there, and moving the tower next to an enemy would
    // upset the world click test.
    Object& tower = s.create("Tower");
    tower.setTag("Tower");
    tower.transform().setPosition({2, 1, 0});
    tower.transform().setEulerAngles({0, 0, 90});
    tower.transform().setLocalScale({1, 2, 1});
    // The reference is kept because the counter gets its target, and the button its binding, only
    // once those objects exist.
    auto& counter = tower.add<Counter>();
    tower.add<WorldClick>();
    // The tower's only child, and inactive: it still counts in childCount and can still be reached
    // through its parent's path.
    Object& range = s.create("canon_range", &tower);
    range.setActive(false);

    Object& a = s.create("Enemy A");
    a.setTag("Enemy");
    a.transform().setPosition({1, 0, 0});
    s.create("Head", &a);
    // Inactive and created between two active enemies, so tag lookups have a gap to skip:
    // #Enemy.count is 2 and #Enemy[1] is "Enemy C" at x 3, not this one.
    Object& b = s.create("Enemy B");
    b.setTag("Enemy");
    b.transform().setPosition({2, 0, 0});
    b.setActive(false);
    Object& c = s.create("Enemy C");
    c.setTag("Enemy");
    c.transform().setPosition({3, 0, 0});
    counter.target = a;

    s.create("Hidden").setActive(false);

    Object& ui = s.create("UI");
    ui.add<Canvas>();
    Object& panel = s.create("Panel", &ui);
    widget(panel, {0, 0}, {1280, 720});
    panel.add<Group>();
    Object& play = s.create("Play Button", &panel);
    // Centred on (840, 260) and 100 by 50 in size, so it covers x 790 to 890 and y 235 to 285. The
    // taps at (10, 10) and (400, 400) fall outside it.
    widget(play, {200, 100}, {100, 50});
    play.add<UiImage>();
    play.add<Button>().bind(Ref<Component>(&counter), "Increment");
    Object& label = s.create("Text", &play);
    // Stretched over the button, the label has the same centre, which is why locating either one
    // gives 840 260.
    label.add<RectTransform>().stretch();
    label.add<Text>().text = "Jogar";

    Object& handle = s.create("Handle", &ui);
    widget(handle, {-540, -240}, {60, 60});  // centred on (100, 600)
    handle.add<UiImage>();
    handle.add<DragMe>();
}

// Googletest builds a new fixture for each test, so each starts with its own engine, a freshly
// built "Test" scene and empty output. Loading the scene runs no frame; the frame count is still 0
// when a test body begins.
class ScriptTest : public ::testing::Test {
protected:

    ScriptTest() {
        engine.registerScene("Test", buildTestScene);
        engine.registerScene("Other", [](Engine& e) { e.scene().create("Only"); });
        engine.loadSceneNow("Test");
    }

    // Makes a new runner for each call, but on the same engine: scene changes, settings and frames
    // carry over from one run to the next, and printed text piles up in out. The name "t.zbs" is
    // what error messages begin with.
    ScriptResult run(const std::string& script) {
        ScriptRunner runner(engine);
        runner.setOutput(out);
        std::istringstream in(script);
        return runner.run(in, "t.zbs");
    }

    // Runs and insists it passed, showing the runner's message when it did not.
    void pass(const std::string& script) {
        ScriptResult r = run(script);
        EXPECT_EQ(r.exitCode, 0) << r.message << "\n--- script:\n" << script;
    }

    // Looks the tower up afresh on each call, so it follows a scene reload. It needs an active
    // object still named "Tower": the lookup finds nothing after a rename or once the tower is
    // inactive.
    Counter& counter() { return *engine.scene().find("Tower")->get<Counter>(); }

    Engine engine{quiet()};
    std::ostringstream out;
};

// ---- the pointer -------------------------------------------------------------------

TEST_F(ScriptTest, PressAndTapClickTheButtonThroughThePointer) {
    pass("press \"Play Button\"\n"
         "expect @Counter.clicks == 1\n"
         "tap 840 260\n"                  // the button's centre, worked out by hand
         "expect @Counter.clicks == 2\n"
         "tap 10 10\n"                    // nothing there
         "expect @Counter.clicks == 2\n"
         "press \"Play Button\"/Text\n"   // the label covers the button; clicks go through
         "expect @Counter.clicks == 3\n");
}

TEST_F(ScriptTest, DownAndUpOnDifferentWidgetsIsNoClick) {
    // The first release is at (400, 400), off the button, so the press that began on it is
    // dropped. The second pair shows that the dropped press leaves nothing behind: one full click
    // counts as exactly 1.
    pass("down 840 260\n"
         "move 400 400\n"
         "up 400 400\n"
         "expect @Counter.clicks == 0\n"
         "down 840 260\n"
         "up 840 260\n"
         "expect @Counter.clicks == 1\n");
}

TEST_F(ScriptTest, DragMovesTheHandleWithThePointer) {
    pass("drag 100 600 300 500 4\n"
         "expect Handle/DragMe.drags == 4\n"
         "expect Handle/DragMe.ended == true\n"
         "expect Handle/RectTransform.anchoredPosition.x == -340\n"
         "expect Handle/RectTransform.anchoredPosition.y == -140\n");
}

TEST_F(ScriptTest, PressOnAWorldObjectClicksWhereTheCameraShowsIt) {
    // "Enemy A" at (1, 0) is one unit away from the tower on both axes, far beyond the tolerance
    // in WorldClick, so the second press must leave hits at 1.
    pass("press Tower\n"
         "expect Tower/WorldClick.hits == 1\n"
         "press \"Enemy A\"\n"
         "expect Tower/WorldClick.hits == 1\n");
}

TEST_F(ScriptTest, LocateNamesWherePressWouldTapWithoutPressing) {
    pass("locate \"Play Button\"\n"
         "locate \"Play Button\"/Text\n"
         "locate Handle\n"
         "expect @Counter.clicks == 0\n");
    // The path is echoed as the script wrote it, quotes included. This check has to come before
    // the next run, which writes to the same stream.
    EXPECT_EQ(out.str(),
              "\"Play Button\" at 840 260\n"
              "\"Play Button\"/Text at 840 260\n"
              "Handle at 100 600\n");
    // Hiding the panel is enough to make the button impossible to locate, though the button itself
    // was not switched off. The line is well formed, so the exit code is 1, not the 2 of a bad
    // script.
    ScriptResult r = run("set Panel.active false\nlocate \"Panel\"/\"Play Button\"\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.message.find("cannot locate"), std::string::npos) << r.message;
}

TEST_F(ScriptTest, TimedRunsItsFramesAndSaysHowFastTheyRan) {
    pass("timed 30\n");
    // MatchesRegex must match the whole output, so this also proves nothing else was printed. The
    // times vary from run to run, hence only their format is fixed: three decimals for seconds,
    // one for the rate.
    EXPECT_THAT(out.str(), ::testing::MatchesRegex("timed 30 frames: [0-9]+\\.[0-9]{3} s, [0-9]+\\.[0-9] frames/s\n"));
}

TEST_F(ScriptTest, PressOnAHiddenObjectFailsTheScript) {
    ScriptResult r = run("set Panel.active false\npress \"Panel\"/\"Play Button\"\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.line, 2);
    EXPECT_NE(r.message.find("not active"), std::string::npos) << r.message;
    EXPECT_EQ(counter().clicks, 0);
}

// How many frames each command runs, and that a tap's down and up land in
// consecutive frames. The runner runs one frame of its own before the first line.
TEST_F(ScriptTest, EachCommandRunsItsFrames) {
    // A drag costs its steps plus two frames, for the down and the up: 3 steps take 5 frames, and
    // the 12 frames without a step count amount to 10 steps. Commands that only look, such as
    // locate and expect, must cost none.
    struct Case {
        const char* line;
        int frames;
    } cases[] = {
        {"frames 0", 0}, {"frames 7", 7}, {"timed 5", 5}, {"tap 1 1", 2}, {"down 1 1", 1}, {"move 1 1", 1},
        {"up 1 1", 1},   {"drag 1 1 50 50", 12}, {"drag 1 1 50 50 3", 5}, {"press Tower", 2}, {"locate Tower", 0},
        {"key Escape", 1}, {"scene Other", 1}, {"expect Tower.active == true", 0},
    };
    for (const Case& c : cases) {
        // Rows may leave another scene loaded: without this, the expect on Tower after "scene
        // Other" would find no tower. The frame count is read after the reload, so whatever
        // loading does to it does not enter the difference.
        engine.loadSceneNow("Test");
        int before = static_cast<int>(engine.time().frameCount);
        // For "frames 0" on a new engine the count goes from 0 to 1, and 1 - 1 gives the expected
        // 0. Once frames have run, the runner adds none of its own and no correction is needed.
        if (before == 0) before = 1;  // the runner's own first frame
        ScriptResult r = run(std::string(c.line) + "\n");
        ASSERT_EQ(r.exitCode, 0) << c.line << ": " << r.message;
        EXPECT_EQ(static_cast<int>(engine.time().frameCount) - before, c.frames) << c.line;
    }
}

TEST_F(ScriptTest, TapIsADownAndAnUpInConsecutiveFrames) {
    pass("tap 10 10\n");
    auto* w = engine.scene().find("Tower")->get<WorldClick>();
    // Rules out the starting value -1; without it, a down that was never seen and an up in frame 0
    // would satisfy the next check.
    EXPECT_GT(w->downFrame, 0);
    EXPECT_EQ(w->upFrame, w->downFrame + 1);
}

TEST_F(ScriptTest, KeyIsDownForOneFrameThenUp) {
    // The key command runs one frame, and in it the key is down. The component sees the release
    // only in the following frame, so "frames 1" is needed before escapeHeld can read false.
    pass("key Escape\n"
         "expect Tower/WorldClick.keyDowns == 1\n"
         "expect Tower/WorldClick.escapeHeld == true\n"
         "frames 1\n"
         "expect Tower/WorldClick.escapeHeld == false\n"
         "expect Tower/WorldClick.keyDowns == 1\n");
}

// ---- fields, operations and state --------------------------------------------------

TEST_F(ScriptTest, SetsReadsAndCallsRegisteredMembers) {
    // The lines build on each other: Add 5 brings clicks from 0 to 5, and Increment makes it 6.
    // Setting one axis or colour channel must leave its neighbours as they were.
    pass("set @Counter.speed 2\n"  // an int literal for a float field
         "expect @Counter.speed == 2.0\n"
         "set @Counter.speed 0.1\n"
         "expect @Counter.speed == 0.1\n"  // compared in float
         "expect @Counter.speed < 0.2\n"
         "set @Counter.label \"a b\"\n"
         "expect @Counter.label == \"a b\"\n"
         "set @Counter.armed true\n"
         "expect @Counter.armed != false\n"
         "call @Counter.Add 5\n"
         "expect @Counter.clicks == 5\n"
         "call Tower.SetLabel \"x\"\n"  // an operation found on the object's components
         "expect Tower/Counter.label == \"x\"\n"
         "call @Counter.Increment\n"
         "expect @Counter.clicks >= 6\n"
         "set @Counter.offset.x 4\n"
         "expect @Counter.offset.x == 4\n"
         "expect @Counter.offset.y == 1.5\n"
         "set @Counter.tint.g 0.5\n"
         "expect @Counter.tint.g == 0.5\n"
         "expect @Counter.tint.r == 1\n");
    // Reads the members directly, so the test does not rely on the script's own reading to prove
    // that its writes arrived.
    EXPECT_EQ(counter().clicks, 6);
    EXPECT_EQ(counter().label, "x");
    EXPECT_FLOAT_EQ(counter().offset.x, 4.0f);
    EXPECT_FLOAT_EQ(counter().offset.y, 1.5f);
    EXPECT_FLOAT_EQ(counter().tint.g, 0.5f);
}

TEST_F(ScriptTest, SetsObjectStateAndTime) {
    // After the rename the lines must say Torre, since names are looked up as each line runs. The
    // new tag joins the two active enemies, which makes the count 3.
    pass("set Tower.position.x -3\n"
         "expect Tower.position.x == -3\n"
         "expect Tower.position.y == 1\n"
         "set Tower.scale.z 4\n"
         "set Tower.name \"Torre\"\n"
         "expect Torre.scale.z == 4\n"
         "set Torre.tag \"Enemy\"\n"
         "expect #Enemy.count == 3\n"
         "set Torre.active false\n"
         "expect Torre.active == false\n"
         "set time.scale 0\n"
         "expect time.scale == 0\n");
    Object* t = engine.scene().find("Torre");
    EXPECT_EQ(t, nullptr);  // inactive now: name lookups of the scene skip it
    EXPECT_EQ(engine.timeScale(), 0.0f);
}

TEST_F(ScriptTest, SettingsAreReadWithTheirStoredType) {
    engine.settings().setInt("best", 12);
    engine.settings().setString("name", "Ana");
    engine.settings().setString("blank", "");
    pass("expect setting:best == 12\n"
         "expect setting:best > 11\n"
         "expect setting:name == \"Ana\"\n"
         "expect setting:blank == \"\"\n"
         "expect setting:missing == none\n"
         "set setting:best 13\n"
         "set setting:missing \"now\"\n"
         "expect setting:missing == \"now\"\n");
    // The literal in the script decides the stored type: 13 comes back through getInt, and "now"
    // through getString.
    EXPECT_EQ(engine.settings().getInt("best"), 13);
    EXPECT_EQ(engine.settings().getString("missing"), "now");
}

TEST_F(ScriptTest, SoundsAndLogLinesCountFromTheStartOfTheScript) {
    // These two calls make the sound and the log line that the script later counts, so a runner
    // counting from the engine's start would report 1 instead of 0, then 2 instead of 1. The last
    // line of the script shows that log: matches part of a message, as "added" is found in "added
    // 5".
    counter().Increment();  // before the script: not counted
    counter().Add(5);
    pass("expect played:click == 0\n"
         "expect log:\"added 5\" == 0\n"
         "press \"Play Button\"\n"
         "call @Counter.Add 5\n"
         "expect played:click == 1\n"
         "expect log:\"added 5\" == 1\n"
         "expect log:added == 1\n");
}

TEST_F(ScriptTest, PrintWritesPathAndValue) {
    pass("print Tower.name\nprint @Counter.clicks\nprint @Counter.speed\nprint @Counter.target\nprint @Counter.empty\n");
    // Strings print in double quotes, references as object with the name in single quotes, and a
    // whole float without decimals.
    EXPECT_EQ(out.str(),
              "Tower.name = \"Tower\"\n@Counter.clicks = 0\n@Counter.speed = 1\n"
              "@Counter.target = object 'Enemy A'\n@Counter.empty = none\n");
}

TEST_F(ScriptTest, SceneCommandLoadsAndRunsTheFirstFrame) {
    // A tag nobody carries counts as 0 and is no error, unlike an index past the end such as
    // #Enemy[5].
    pass("scene Other\nexpect Only.active == true\nexpect #Enemy.count == 0\n");
    EXPECT_EQ(engine.sceneName(), "Other");
}

TEST_F(ScriptTest, StartsWithAFrameWhenTheEngineHasRunNone) {
    // Guards the premise: if building the fixture ran a frame, the two runs below would prove
    // nothing about the runner's own first frame.
    ASSERT_EQ(engine.time().frameCount, 0u);
    pass("expect time.frame == 1\n");
    pass("expect time.frame == 1\n");  // not again once frames have run
}

// ---- path grammar -------------------------------------------------------------------

TEST_F(ScriptTest, PathsReachObjectsComponentsAndState) {
    // Type names in paths are the registered ones, which can differ from the C++ class: UiImage is
    // reached as Image. A name after a slash may be a child or a component, so in "Play
    // Button"/Text/Text the first is the child and the second its component.
    const char* truths[] = {
        "\"Play Button\"/Text.text == \"Jogar\"",  // quoted root, child by name, field by search
        "\"Play Button\"/Text/Text.text == \"Jogar\"",  // then the component by type name
        "\"Play Button\"/0.name == \"Text\"",       // child by index
        "UI/Panel/\"Play Button\"/Button.interactable == true",
        "UI/Panel/Group.alpha == 1",
        "\"Play Button\"/Image.fillAmount == 1",
        "#Enemy.count == 2",                          // inactive ones do not count
        "#Enemy.name == \"Enemy A\"",                 // #Tag is #Tag[0]
        "#Enemy[0].position.x == 1",
        "#Enemy[1].position.x == 3",
        "#Enemy[1].name == \"Enemy C\"",
        "@Counter.target.name == \"Enemy A\"",        // a reference is followed
        "@Counter.target/0.name == \"Head\"",
        "@Counter.target/Head.childCount == 0",
        "@Counter.target == \"Enemy A\"",             // a reference equals its object's name
        "@Counter.empty == none",
        "@Counter.target != none",
        "@Counter.active == true",                    // a component's object state
        "Tower/canon_range.active == false",
        "Tower.childCount == 1",
        "Tower.tag == \"Tower\"",
        "Tower.rotation.z == 90",
        "Tower.scale.y == 2",
        "Tower.position.y == 1",
        "Tower.clicks == 0",                          // a field found on the object's components
        "Tower/Counter.clicks == 0",
        "Hidden.active == false",                     // an inactive object is still found by name
        "@Camera.orthographicSize == 5",
        "time.scale == 1",
        "@Counter.clicks != \"0\"",                   // different kinds are unequal
        "@Counter.armed != 0",
    };
    // Each truth runs as its own script, so one failure does not hide the rest. They only read, so
    // the scene needs no reload between them.
    for (const char* t : truths) {
        ScriptResult r = run(std::string("expect ") + t + "\n");
        EXPECT_EQ(r.exitCode, 0) << t << ": " << r.message;
    }
}

// ---- failures --------------------------------------------------------------------------

TEST_F(ScriptTest, FailedExpectationStopsWithLineAndFoundValue) {
    ScriptResult r = run("# a comment\n"
                         "\n"
                         "   expect @Counter.clicks == 0\n"
                         "expect   @Counter.clicks   >   2.5\n"
                         "call @Counter.Add 1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.line, 4);
    EXPECT_EQ(r.message, "t.zbs:4: expected @Counter.clicks > 2.5, found 0");
    EXPECT_EQ(counter().clicks, 0);  // the line after the failure never ran
}

TEST_F(ScriptTest, FailureMessagesShowStringsAndReferences) {
    // A comparison that can be made but turns out false gives exit code 1, even against a setting
    // that does not exist: none is simply not equal to 0.
    struct Case {
        const char* line;
        const char* found;
    } cases[] = {
        {"expect Tower.name == \"Torre\"", "found \"Tower\""},
        {"expect @Counter.target == none", "found object 'Enemy A'"},
        {"expect @Counter.armed == true", "found false"},
        {"expect setting:nothing == 0", "found none"},
        {"expect #Enemy.count > 2", "found 2"},
    };
    for (const Case& c : cases) {
        ScriptResult r = run(std::string(c.line) + "\n");
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_NE(r.message.find(c.found), std::string::npos) << c.line << ": " << r.message;
    }
}

TEST_F(ScriptTest, BadLinesStopWithExitCodeTwoAndSayWhy) {
    // Exit code 2 covers both lines that cannot be parsed and lines that parse but name something
    // that is not there or has the wrong kind. The second sort shows up only when the line runs,
    // so earlier lines have taken effect by then.
    struct Case {
        const char* script;
        int line;
        const char* says;
    } cases[] = {
        {"frames 1\njump 3\n", 2, "unknown command 'jump'"},
        {"tap 1\n", 1, "usage: tap X Y"},
        {"frames -1\n", 1, "bad frame count"},
        {"timed many\n", 1, "bad frame count"},
        {"tap 1 y\n", 1, "bad number 'y'"},
        {"drag 1 1 2 2 0\n", 1, "bad step count"},
        {"expect Tower.active = true\n", 1, "unknown comparison '='"},
        {"expect Tower.active == yes\n", 1, "bad value 'yes'"},
        {"expect Tower.active == \"open\n", 1, "unterminated quote"},
        {"expect Tower/ == 1\n", 1, "malformed path 'Tower/'"},
        {"expect #Enemy[x].active == true\n", 1, "malformed path"},
        {"expect @.active == true\n", 1, "malformed path"},
        {"call Tower\n", 1, "call needs PATH.Operation"},
        {"set Tower.active\n", 1, "usage: set PATH VALUE"},
        // Resolution: the message names the segment that failed.
        {"expect Tower.active == true\nexpect Towr.active == true\n", 2, "at 'Towr': no object named \"Towr\""},
        {"expect Tower/cannon.active == true\n", 1, "at '/cannon': 'Tower' has no child or component named cannon"},
        {"expect Tower/5.active == true\n", 1, "at '/5': 'Tower' has 1 child(ren)"},
        {"expect Tower.colour == 1\n", 1, "at '.colour': 'Tower' has no state, field or operation 'colour'"},
        {"expect @Counter.nope == 1\n", 1, "at '.nope': Counter has no field or operation 'nope'"},
        {"expect @Nope.x == 1\n", 1, "at '@Nope': no component type named Nope"},
        {"expect #Enemy[5].active == true\n", 1, "at '#Enemy[5]': 2 active object(s) tagged Enemy"},
        {"expect @Counter.empty.name == \"x\"\n", 1, "at '.name': Counter.empty is none"},
        {"expect Tower.name.x == 1\n", 1, "nothing to follow after '.name'"},
        {"expect @Counter.clicks.x == 1\n", 1, "nothing to follow after '.clicks'"},
        // Values and kinds.
        {"expect Tower.name < \"b\"\n", 1, "cannot order string values with <"},
        {"set @Counter.clicks \"many\"\n", 1, "Counter.clicks is int, not string"},
        {"set @Counter.clicks 1.5\n", 1, "Counter.clicks is int, not float"},
        {"set Tower.active 1\n", 1, "is bool, not int"},
        {"set Tower.childCount 3\n", 1, "cannot be set"},
        {"set Tower.position 3\n", 1, "set one axis"},
        {"set time.frame 3\n", 1, "cannot be set"},
        {"call @Counter.Add\n", 1, "Counter.Add takes int, not nothing"},
        {"call @Counter.Increment 3\n", 1, "takes no argument"},
        {"call @Counter.clicks\n", 1, "is not an operation"},
        {"expect @Counter.Increment == 1\n", 1, "is an operation; use call"},
        {"press time.scale\n", 1, "press needs an object"},
        {"scene Nowhere\n", 1, "no scene named 'Nowhere' (scenes: Other, Test)"},
    };
    for (const Case& c : cases) {
        // A row's script may have run some lines before it failed, so each row gets a new scene.
        engine.loadSceneNow("Test");
        ScriptResult r = run(c.script);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.script << "\n  said: " << r.message;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the script name and line.
        EXPECT_EQ(r.message.rfind("t.zbs:" + std::to_string(c.line) + ": ", 0), 0u) << r.message;
    }
}

TEST_F(ScriptTest, EveryLineIsParsedBeforeAnyRuns) {
    // The mistake is on the last line, yet neither the call on the first nor the runner's own
    // opening frame may happen: clicks and the frame count both stay 0.
    ScriptResult r = run("call @Counter.Add 3\nframes 10\nframes ten\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(counter().clicks, 0);
    EXPECT_EQ(engine.time().frameCount, 0u);
}

TEST_F(ScriptTest, MissingFileIsABadScript) {
    ScriptRunner runner(engine);
    ScriptResult r = runner.runFile("/nonexistent/x.zbs");
    EXPECT_EQ(r.exitCode, 2);
    // There is no script line to blame here, so the message carries the path alone, without a line
    // number.
    EXPECT_EQ(r.message, "/nonexistent/x.zbs: no such file");
    // A folder does exist, so it gets its own message instead of "no such file".
    r = runner.runFile("/");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.message, "/: is a folder, not a file");
}

}  // namespace
