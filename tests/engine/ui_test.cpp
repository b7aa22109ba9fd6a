// SPDX-License-Identifier: MIT
// The UI model and its events: rects from anchors at several screen sizes, the hit
// tester's order and what it must ignore, clicks and drags from pointer events fed
// through Input, button listeners and bindings, the text field's Unicode editing and
// the vertical layout.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/quiet_engine.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/packed.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// A bind target: operations by name, as scene data reaches them.
class Counter final : public Component {
    ZB_COMPONENT(Counter)
public:
    // Public so that tests read the effect of a bound call directly: one bound Add of 5 followed
    // by a Bump leaves 6 here.
    int total = 0;
    void Add(int n) { total += n; }
    void Bump() { ++total; }
};

// The strings are the names that bind() and callOperation() look up, so renaming one breaks the
// tests that bind by it. "Subtract" must stay absent, because the bad binding test relies on its
// lookup failing.
ZB_DESCRIBE(Counter, Component) { t.field("total", &Counter::total).op("Add", &Counter::Add).op("Bump", &Counter::Bump); }

// Writes every pointer and drag event it gets, with positions, into a shared journal.
class Recorder final : public Component, public PointerHandler, public DragHandler {
public:
    // Points at the fixture's journal and is not owned. note() dereferences it without a check, so
    // it has to be set before the first event arrives; UiTest::recorder() does that as soon as the
    // component is added.
    std::vector<std::string>* journal = nullptr;
    std::vector<PointerEventData> drags;  // begin, each drag, end

    void onPointerDown(const PointerEventData&) override { note("down"); }
    void onPointerUp(const PointerEventData&) override { note("up"); }
    void onPointerClick(const PointerEventData&) override { note("click"); }
    // The begin event goes into drags as well, so a gesture with two moves past the threshold
    // leaves four entries: begin, drag, drag, end. Presses, releases and clicks leave only their
    // name in the journal.
    void onBeginDrag(const PointerEventData& e) override {
        note("begin");
        drags.push_back(e);
    }
    void onDrag(const PointerEventData& e) override {
        note("drag");
        drags.push_back(e);
    }
    void onEndDrag(const PointerEventData& e) override {
        note("end");
        drags.push_back(e);
    }

private:
    // The entry reads like "shop:down". With the object's name in front, a test can tell which
    // widget was reached, for instance that a drag went to "bar" and not to "slot".
    void note(const char* what) { journal->push_back(object().name() + ":" + what); }
};

// Compares field by field with a tolerance of a hundredth of a pixel, since blended scales such as
// sqrt(3) give sizes that the expected values only hold to a few decimals.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.w, want.w, 0.01f);
    EXPECT_NEAR(got.h, want.h, 0.01f);
}

// Shared ground for the UI tests: an engine with one canvas that can be hit, helpers that place
// widgets on it, and helpers that feed input and run a frame. Presses go through the engine's
// input, so a test covers the path from pointer event to listener, and what came out is read from
// clicks or journal.
class UiTest : public ::testing::Test {
protected:

    UiTest() {
        canvasObject = &engine.scene().create("Canvas");
        canvas = &canvasObject->add<Canvas>();
        canvasObject->add<HitTester>();
    }

    // A widget placed by anchors; `image` adds a hit-testable UiImage.
    Object& widget(const std::string& name, Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                   Vec2 size, bool image = true) {
        // Without a parent the widget hangs directly under the fixture's canvas. Siblings created
        // later lie in front of earlier ones, so the order of calls in a test decides what covers
        // what.
        Object& o = engine.scene().create(name, parent ? parent : canvasObject);
        auto& rt = o.add<RectTransform>();
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.anchoredPosition = pos;
        // For a fixed anchor this is the size itself; for stretched anchors it is added to the
        // span between them, so -20 on a 1280 wide canvas gives 1260.
        rt.sizeDelta = size;
        // The image is what makes the object a hit target. A widget made with image = false, like
        // the text labels below, lets the pointer through to whatever lies behind it.
        if (image) o.add<UiImage>();
        return o;
    }
    // Placed by its screen rect at 1280x720, whatever the parent's rect.
    Object& box(const std::string& name, Rect r, Object* parent = nullptr, bool image = true) {
        Object* p = parent ? parent : canvasObject;
        Rect pr;
        // A parent without a RectTransform leaves pr at its default value. The rect is read once,
        // here, so moving the parent later carries the child along instead of keeping it at r.
        if (auto* prt = p->get<RectTransform>()) pr = prt->screenRect();
        // Anchor and pivot both sit at the parent's top left corner, and anchored y grows upwards
        // while screen y grows downwards, hence the minus. A box at {160, 160} in a parent at
        // {150, 150} gets the position {10, -10}. The sizes match pixels only while the canvas
        // scale and the parents' scales are 1.
        return widget(name, p, {0, 1}, {0, 1}, {0, 1}, {r.x - pr.x, -(r.y - pr.y)}, {r.w, r.h}, image);
    }
    Button& button(const std::string& name, Rect r, Object* parent = nullptr) {
        Object& o = box(name, r, parent);
        Button& b = o.add<Button>();
        // The listener has no owner, so it stays for as long as the button does and adds one to
        // listenerCount(). The name is captured by value because the parameter is gone when the
        // click comes.
        b.addListener(nullptr, [this, name] { clicks.push_back(name); });
        return b;
    }
    Recorder& recorder(Object& o) {
        auto& r = o.add<Recorder>();
        r.journal = &journal;
        return r;
    }
    // Asks the whole UI and not a single canvas, so the names come topmost first across all
    // canvases. No frame is run, which lets a test see the effect of a change at once.
    std::vector<std::string> hitNames(Vec2 p) {
        std::vector<std::string> out;
        for (Object* o : engine.ui().raycastAll(p)) out.push_back(o->name());
        return out;
    }
    // Both events are fed before the one frame, so press and release are handled in the same step
    // and their listeners have run when this returns. Different points for down and up make a
    // press that ends elsewhere.
    void tap(Vec2 down, Vec2 up) {
        engine.input().pointerDown(down);
        engine.input().pointerUp(up);
        engine.frame();
    }
    void tap(Vec2 p) { tap(p, p); }
    void type(std::string_view text) {
        engine.input().textInput(text);
        engine.frame();
    }
    // The key goes up only after the frame, so it is down while the frame reads it. Releasing it
    // lets the next call with the same name count as a new press, which the repeated Backspaces
    // need.
    void key(std::string_view name) {
        engine.input().keyDown(name);
        engine.frame();
        engine.input().keyUp(name);
    }

    Engine engine{quiet()};
    // These two point at objects the scene owns; they are shortcuts for the tests and must not be
    // deleted here.
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
    std::vector<std::string> journal;
};

// ---------------------------------------------------------------------------------
// Rects

struct RectCase {
    const char* name;
    int screenW, screenH;
    // Chooses what the canvas scale follows: 0 the screen width, 1 the height, and values between
    // blend the two.
    float match;
    // Position and size are in canvas units with y up, while the wanted rect is in screen pixels
    // with y down.
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect want;
};

class RectLayoutTest : public UiTest, public ::testing::WithParamInterface<RectCase> {};

// Sets the screen and the match before asking for the rect. BottomLeftAtDoubleSize shows the sum:
// at scale 2 the size is 400 x 100 and the left edge 20; the bottom edge lies 40 above 1440, at
// 1400, so the top is 1300. TopRightMatchingHeight scales by 1.5: the right edge is 2560 - 15 =
// 2545 and the left one 2545 - 150 = 2395.
TEST_P(RectLayoutTest, AnchorsPivotAndStretchGiveScreenPixels) {
    const RectCase& c = GetParam();
    engine.platform().setScreenSize(c.screenW, c.screenH);
    canvas->matchWidthOrHeight = c.match;
    Object& o = widget("w", nullptr, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
    expectRect(o.get<RectTransform>()->screenRect(), c.want);
}

// 2560x1080 against 1280x720: the width alone scales by 2, the height alone by 1.5.
INSTANTIATE_TEST_SUITE_P(
    Ui, RectLayoutTest,
    ::testing::Values(
        RectCase{"CentredAtReference", 1280, 720, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100},
                 {590, 310, 100, 100}},
        RectCase{"OffsetFromCentreYUp", 1280, 720, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 40}, {100, 100},
                 {620, 270, 100, 100}},
        RectCase{"BottomLeftAtDoubleSize", 2560, 1440, 0.5f, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50},
                 {20, 1300, 400, 100}},
        RectCase{"StretchInsetAtReference", 1280, 720, 0.5f, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40},
                 {10, 20, 1260, 680}},
        RectCase{"StretchInsetAtDoubleSize", 2560, 1440, 0.5f, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40},
                 {20, 40, 2520, 1360}},
        RectCase{"TopRightMatchingHeight", 2560, 1080, 1.0f, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50},
                 {2395, 15, 150, 75}},
        RectCase{"TopBarMatchingWidth", 2560, 1080, 0.0f, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80},
                 {0, 0, 2560, 160}},
        // exp(lerp(log 2, log 1.5, 0.5)) = sqrt(3)
        RectCase{"CentredBlendingBoth", 2560, 1080, 0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100},
                 {1280 - 86.6025f, 540 - 86.6025f, 173.205f, 173.205f}}),
    [](const ::testing::TestParamInfo<RectCase>& i) { return std::string(i.param.name); });

TEST_F(UiTest, ParentScaleShrinksChildrenAboutThePivotAndZeroEmptiesThem) {
    // Unscaled, the panel covers {440, 260, 400, 200} around the centre of the screen. Half the
    // scale about its central pivot leaves {540, 310, 200, 100}, and the child's offset of 20 and
    // 10 shrinks with it to 10 and 5.
    Object& panel = widget("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    Object& child = widget("child", &panel, {0, 1}, {0, 1}, {0, 1}, {20, -10}, {100, 40});
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    expectRect(panel.get<RectTransform>()->screenRect(), {540, 310, 200, 100});
    expectRect(child.get<RectTransform>()->screenRect(), {550, 315, 50, 20});
    EXPECT_FLOAT_EQ(child.get<RectTransform>()->pixelsPerUnit().y, 0.5f);

    // A zero scale must give empty rects all the way down and no division by zero; the hit
    // tester's treatment of collapsed panels builds on this.
    panel.transform().setLocalScale({0, 0, 0});
    EXPECT_TRUE(panel.get<RectTransform>()->screenRect().empty());
    EXPECT_TRUE(child.get<RectTransform>()->screenRect().empty());
}

// No frame runs in this test. Rects must therefore be worked out from the current anchors and
// screen size when asked for, and not kept from the last frame.
TEST_F(UiTest, RectFollowsAChangeMadeEarlierInTheSameFrame) {
    Object& a = box("a", {0, 0, 100, 100});
    EXPECT_EQ(hitNames({50, 50}), std::vector<std::string>{"a"});
    a.get<RectTransform>()->anchoredPosition = {500, -300};
    EXPECT_TRUE(hitNames({50, 50}).empty());
    EXPECT_EQ(hitNames({550, 350}), std::vector<std::string>{"a"});
    engine.platform().setScreenSize(2560, 1440);  // the canvas doubles: so does the box
    // At scale 2 the box covers x 1000 to 1200 and y 600 to 800. The point lies outside the rect
    // it had before the resize, so a stale rect would fail here.
    EXPECT_EQ(hitNames({1150, 650}), std::vector<std::string>{"a"});
}

// ---------------------------------------------------------------------------------
// Hit testing

TEST_F(UiTest, HitTesterListsTopmostFirstInHierarchyOrder) {
    // The point {170, 170} lies in all four boxes. A child comes before its parent and a later
    // sibling before an earlier one, which puts "inner" first, then "second", then "first", and
    // their common parent last.
    Object& back = box("back", {0, 0, 1280, 720});
    box("first", {100, 100, 200, 200}, &back);
    Object& second = box("second", {150, 150, 200, 200}, &back);
    box("inner", {160, 160, 20, 20}, &second);
    EXPECT_EQ(canvasObject->get<HitTester>()->raycast({170, 170}),
              (std::vector<Object*>{back.findChild("second/inner"), &second, back.findChild("first"), &back}));
    EXPECT_EQ(hitNames({120, 120}), (std::vector<std::string>{"first", "back"}));
    // Half-open rects: the right edge of "first" (x = 300) belongs to what lies beyond.
    EXPECT_EQ(hitNames({300, 120}), (std::vector<std::string>{"back"}));
}

TEST_F(UiTest, HitTesterIgnoresCollapsedPanelsPassThroughGroupsAndInactiveObjects) {
    box("back", {0, 0, 1280, 720});
    Object& collapsed = box("collapsed", {100, 100, 200, 200});
    box("collapsedChild", {120, 120, 50, 50}, &collapsed);
    // A zero scale takes the panel and its child out of hit testing although both are still
    // active.
    collapsed.transform().setLocalScale({0, 0, 0});
    Object& ghost = box("ghost", {400, 100, 200, 200});
    box("ghostChild", {420, 120, 50, 50}, &ghost);
    // The flag on the group covers its own object and everything below it, so neither "ghost" nor
    // "ghostChild" is hit.
    ghost.add<Group>().blocksPointer = false;
    Object& faded = box("faded", {700, 100, 200, 200});
    faded.add<Group>().alpha = 0.0f;  // invisible, but still in the way
    Object& hidden = box("hidden", {1000, 100, 200, 200});
    hidden.setActive(false);
    // A text alone is no hit target: the label is made without an image, so the point inside it
    // reaches "back".
    Object& label = box("label", {100, 400, 200, 50}, nullptr, false);
    label.add<Text>().text = "Jogar";

    EXPECT_EQ(hitNames({130, 130}), std::vector<std::string>{"back"});
    EXPECT_EQ(hitNames({430, 130}), std::vector<std::string>{"back"});
    EXPECT_EQ(hitNames({710, 130}), (std::vector<std::string>{"faded", "back"}));
    EXPECT_EQ(hitNames({1010, 130}), std::vector<std::string>{"back"});
    EXPECT_EQ(hitNames({110, 410}), std::vector<std::string>{"back"});

    // Undoing the two blocks shows that the same points do lie inside these boxes, so the earlier
    // misses came from the scale and the flag and not from wrong coordinates.
    collapsed.transform().setLocalScale({1, 1, 1});
    ghost.get<Group>()->blocksPointer = true;
    EXPECT_EQ(hitNames({130, 130}), (std::vector<std::string>{"collapsedChild", "collapsed", "back"}));
    EXPECT_EQ(hitNames({430, 130}), (std::vector<std::string>{"ghostChild", "ghost", "back"}));
}

// A higher sort order wins over creation order: "topCanvas" is made before "sameCanvas" and is
// still hit first. Between the other two the canvas made later lies in front.
TEST_F(UiTest, CanvasesAreHitBySortOrderThenCreationOrder) {
    box("low", {0, 0, 100, 100});
    auto makeCanvas = [&](const char* name, int order) -> Object& {
        Object& c = engine.scene().create(name);
        c.add<Canvas>().sortOrder = order;
        c.add<HitTester>();
        return c;
    };
    Object& top = makeCanvas("topCanvas", 5);
    box("high", {0, 0, 100, 100}, &top);
    Object& same = makeCanvas("sameCanvas", 0);
    box("later", {0, 0, 100, 100}, &same);
    EXPECT_EQ(hitNames({50, 50}), (std::vector<std::string>{"high", "later", "low"}));

    // A canvas takes part in hit testing through its own HitTester; with that disabled its widgets
    // drop out, while the other canvases keep answering.
    top.get<HitTester>()->setEnabled(false);
    EXPECT_EQ(hitNames({50, 50}), (std::vector<std::string>{"later", "low"}));
}

// ---------------------------------------------------------------------------------
// Clicks and drags

TEST_F(UiTest, ClickIsADownAndAnUpOnTheSameWidget) {
    // Gives the presses beside the buttons something to land on. It has no handler, so going down
    // or up on it must not count for either button.
    box("back", {0, 0, 1280, 720});
    button("A", {100, 100, 100, 50});
    button("B", {300, 100, 100, 50});
    tap({150, 120});
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});

    clicks.clear();
    tap({150, 120}, {350, 120});  // down on A, up on B
    tap({50, 50}, {150, 120});    // down on the background, up on A
    tap({150, 120}, {50, 50});    // down on A, up on the background
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiTest, PressAndReleaseInDifferentFramesStillClick) {
    button("A", {100, 100, 100, 50});
    engine.input().pointerDown({150, 120});
    engine.frame();
    // About 5.4 px from the press, which is below the drag threshold, so the gesture remains a
    // click although it spans three frames.
    engine.input().pointerMove({155, 122});
    engine.frame();
    EXPECT_TRUE(clicks.empty());
    engine.input().pointerUp({155, 122});
    engine.frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

// The hit object is only the start: the press goes up its parents to the first one that handles
// it. The first tap hits the icon and climbs to the button. The second lands in the label, which
// cannot be hit, and reaches the button's own image.
TEST_F(UiTest, HitOnAButtonsChildGoesToTheButton) {
    Button& b = button("A", {100, 100, 200, 100});
    box("icon", {110, 110, 40, 40}, &b.object());  // a hit target with no handler
    Object& label = box("label", {160, 110, 120, 40}, &b.object(), false);
    label.add<Text>().text = "Comprar";
    tap({120, 120});
    tap({200, 130});
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "A"}));
}

TEST_F(UiTest, PanelInFrontSwallowsThePressForTheButtonBehind) {
    button("A", {100, 100, 100, 50});
    // The panel is created after the button and so lies in front. It has no handler, yet the press
    // is not passed on to what lies behind, because the search for a handler climbs parents and
    // does not try the next hit.
    box("panel", {0, 0, 640, 720});
    tap({150, 120});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiTest, DragDeliversBeginMovesAndEndAndNoClick) {
    Object& w = box("shop", {100, 100, 100, 100});
    Recorder& r = recorder(w);
    engine.input().pointerDown({150, 150});
    engine.input().pointerMove({154, 150});  // within the threshold: no drag yet
    engine.frame();
    EXPECT_EQ(journal, std::vector<std::string>{"shop:down"});
    engine.input().pointerMove({170, 150});
    engine.input().pointerMove({400, 300});  // far off the widget: the drag follows
    engine.frame();
    engine.input().pointerUp({400, 300});
    engine.frame();
    // The move that crosses the threshold delivers both "begin" and a first "drag". On release
    // "up" comes before "end", and there is no "click". A widget that ends its drag state in
    // onEndDrag must expect this order.
    EXPECT_EQ(journal, (std::vector<std::string>{"shop:down", "shop:begin", "shop:drag", "shop:drag", "shop:up",
                                                 "shop:end"}));
    // An assertion, so that the indexing below stays within the vector.
    ASSERT_EQ(r.drags.size(), 4u);
    EXPECT_EQ(r.drags[0].position, (Vec2{170, 150}));
    EXPECT_EQ(r.drags[0].pressPosition, (Vec2{150, 150}));
    // The delta counts from the previous pointer event, including the move that was too small to
    // start a drag: 170 - 154 = 16, and not 20 from the press.
    EXPECT_EQ(r.drags[1].delta, (Vec2{16, 0}));
    EXPECT_EQ(r.drags[2].delta, (Vec2{230, 150}));
    EXPECT_EQ(r.drags[3].position, (Vec2{400, 300}));
    EXPECT_FALSE(engine.ui().dragging());
}

TEST_F(UiTest, DragBackOntoTheWidgetStillDoesNotClickAndSmallWobbleDoes) {
    Object& w = box("shop", {100, 100, 100, 100});
    recorder(w);
    engine.input().pointerDown({150, 150});
    // 30 px is past the threshold, and coming back to the start does not undo it: once a drag has
    // begun, the release is no click.
    engine.input().pointerMove({180, 150});
    engine.input().pointerMove({150, 150});
    engine.input().pointerUp({150, 150});
    engine.frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "shop:click"), 0);

    // Drops the events of the first gesture so that the whole journal of the second can be
    // compared.
    journal.clear();
    engine.input().pointerDown({150, 150});
    engine.input().pointerMove({155, 155});  // 7.07 px: under the threshold
    engine.input().pointerUp({155, 155});
    engine.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"shop:down", "shop:up", "shop:click"}));
}

// Press and drag may find different receivers. The press stops at the button, so the bar's journal
// has no "down" or "up"; the button handles no drags, so those climb on to the bar. Once the drag
// has begun, the button loses both its click and its pressed state.
TEST_F(UiTest, DragGoesToTheParentWithTheDragHandler) {
    Object& bar = box("bar", {0, 600, 1280, 120});
    recorder(bar);
    Button& slot = button("slot", {100, 610, 100, 100}, &bar);
    engine.input().pointerDown({150, 650});
    engine.input().pointerMove({150, 500});
    engine.input().pointerUp({150, 500});
    engine.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"bar:begin", "bar:drag", "bar:end"}));
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(slot.pressed());
}

// ---------------------------------------------------------------------------------
// Buttons

TEST_F(UiTest, ListenerOfADestroyedOwnerIsSkipped) {
    Button& b = button("A", {100, 100, 100, 50});
    Object& ownerObject = engine.scene().create("owner");
    Counter& owner = ownerObject.add<Counter>();
    int ownedCalls = 0;
    // The owner ties the listener's life to the component: it runs while the owner exists and is
    // dropped once that is gone. The listener added by button() has no owner and is unaffected.
    b.addListener(&owner, [&] { ++ownedCalls; });
    b.click();
    EXPECT_EQ(ownedCalls, 1);

    // destroy() takes effect at the end of the frame, so the click directly after it still reaches
    // the owner. Only the frame that follows makes the listener dead.
    engine.scene().destroy(ownerObject);
    b.click();  // still alive until the end of the frame
    EXPECT_EQ(ownedCalls, 2);
    engine.frame();
    tap({150, 120});
    EXPECT_EQ(ownedCalls, 2);
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "A", "A"}));  // the unowned listener still runs
    EXPECT_EQ(b.listenerCount(), 1);
}

// A button nobody presses (selling a tower) gets a listener from every tower a match
// makes. The dead ones must not pile up: each kept its owner's life token, and with it
// the whole block of memory the token was cut from.
TEST_F(UiTest, ListenersOfOwnersLongGoneDoNotPileUpOnAButtonNeverPressed) {
    Button& b = button("sell", {100, 100, 100, 50});
    int calls = 0;
    // Each round ends with a frame so that its owner is really gone before the next one is added;
    // without it, destroyed owners would still count as alive.
    auto addOwners = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Object& o = engine.scene().create("tower");
            b.addListener(&o.add<Counter>(), [&] { ++calls; });
            engine.scene().destroy(o);
            engine.frame();
        }
    };
    addOwners(50);
    // The first 50 rounds let containers and pools reach their working size. If each of the next
    // 2000 dead listeners held even one allocation, the slack of 200 would be exceeded ten times
    // over.
    const std::size_t settled = packed::stats().liveAllocations;
    addOwners(2000);
    EXPECT_LT(packed::stats().liveAllocations, settled + 200);

    Object& last = engine.scene().create("last");
    b.addListener(&last.add<Counter>(), [&] { ++calls; });
    EXPECT_EQ(b.listenerCount(), 2);  // the unowned one of the fixture, and the last tower's
    // Of all the tower listeners only the one with a living owner runs, so calls is 1 after more
    // than two thousand were added.
    b.click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clicks, std::vector<std::string>{"sell"});
}

TEST_F(UiTest, ListenersAddedOrRemovedDuringAClickWaitForTheNextOne) {
    Button& b = button("A", {100, 100, 100, 50});
    std::vector<int> calls;
    int second = 0;
    // On the first click this listener removes the second and adds a third. The removed one no
    // longer runs in that click and the added one does not run yet, so only 1 is recorded. On the
    // next click second is 0, nothing changes any more, and the record grows by 1 and 3.
    b.addListener(nullptr, [&] {
        calls.push_back(1);
        if (second) {
            b.removeListener(second);
            second = 0;
            b.addListener(nullptr, [&] { calls.push_back(3); });
        }
    });
    // The identifier is known only now, after the first listener was registered, which is why that
    // listener captures second by reference.
    second = b.addListener(nullptr, [&] { calls.push_back(2); });
    b.click();
    EXPECT_EQ(calls, std::vector<int>{1});
    b.click();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

TEST_F(UiTest, ListenerMayRemoveItselfAndClickAgain) {
    Button& b = button("A", {100, 100, 100, 50});
    int self = 0, runs = 0;
    // self is filled in when addListener returns, so it is captured by reference. The removal must
    // come before the nested click: if the listener were still called, it would call itself
    // without end. The button's own listener runs in the outer and in the nested click, hence two
    // entries in clicks.
    self = b.addListener(nullptr, [&] {
        ++runs;
        b.removeListener(self);
        b.click();  // re-entry: the removed listener is not called again
    });
    b.click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "A"}));
}

// Clicks are delivered in the frame's first step; what a listener makes still waits
// for the next frame to start and step, like everything made during a frame.
TEST_F(UiTest, CopyMadeByAClickFirstStartsAndStepsInTheNextFrame) {
    struct Steps final : Component {
        int starts = 0, frames = 0;
        void onStart() override { ++starts; }
        void onFrame() override { ++frames; }
    };
    Template t{"copy", [](Object& root) { root.add<Steps>(); }};
    Button& b = button("make", {100, 100, 80, 40});
    Ref<Steps> made;
    // The copy is made in the middle of a frame, while the click is delivered. Holding it in a Ref
    // lets the test look at it after that frame.
    b.addListener(nullptr, [&] { made = *engine.scene().instantiate(t, {}).get<Steps>(); });
    tap({120, 120});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->starts, 0);
    EXPECT_EQ(made->frames, 0);
    // Start and first step both happen in this frame, so each count goes from 0 to 1.
    engine.frame();
    EXPECT_EQ(made->starts, 1);
    EXPECT_EQ(made->frames, 1);
}

TEST_F(UiTest, BindCallsAnOperationByNameWithItsArgument) {
    Button& b = button("A", {100, 100, 100, 50});
    Counter& target = engine.scene().create("target").add<Counter>();
    // The argument is stored with the binding and used for each click: 5 from Add and 1 from Bump
    // make 6, and a second click makes 12.
    b.bind(&target, "Add", 5);
    b.bind(&target, "Bump");
    tap({150, 120});
    EXPECT_EQ(target.total, 6);
    // The scenario runner clicks by operation name too.
    EXPECT_EQ(callOperation(b, "Click", {}), "");
    EXPECT_EQ(target.total, 12);
}

TEST_F(UiTest, BadBindingsAreLoggedAndDoNothing) {
    Button& b = button("A", {100, 100, 100, 50});
    Counter& target = engine.scene().create("target").add<Counter>();
    // An unknown name is reported twice, once when bound and once more when clicked, so the count
    // goes from 1 to 2. Neither stops the program.
    b.bind(&target, "Subtract", 1);
    EXPECT_EQ(engine.log().countContaining("Subtract"), 1);
    // The operation exists but its argument has the wrong type, so the call is refused with a
    // message and total stays 0.
    b.bind(&target, "Add", std::string("cinco"));
    b.click();
    EXPECT_EQ(target.total, 0);
    EXPECT_EQ(engine.log().countContaining("Subtract"), 2);
    EXPECT_EQ(engine.log().countContaining("Add takes int"), 1);
}

struct BlockCase {
    const char* name;
    // Receives both the button and its panel, so that a case can block the button itself or
    // something above it.
    std::function<void(Button&, Object& panel)> block;
};

class BlockedButtonTest : public UiTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockedButtonTest, DoesNotClickByPointerOrByCall) {
    Object& panel = box("panel", {0, 0, 640, 720});
    // With its default settings the group blocks nothing, as the first tap shows; the
    // GroupNotInteractable case needs it to be there.
    panel.add<Group>();
    Button& b = button("A", {100, 100, 100, 50}, &panel);
    tap({150, 120});
    ASSERT_EQ(clicks.size(), 1u);  // clickable before the block
    EXPECT_EQ(b.currentTint(), b.normalColor);

    GetParam().block(b, panel);
    tap({150, 120});
    // Calling click() directly must respect the same block as the pointer, or scripted clicks
    // could do what a player cannot.
    b.click();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(b.clickable());
    EXPECT_EQ(b.currentTint(), b.disabledColor);
}

// The block may sit on the button, on its component, on a group at the button or above it, or on a
// hidden parent. Each must lead to the same result: no click, clickable() false and the disabled
// tint.
INSTANTIATE_TEST_SUITE_P(
    Ui, BlockedButtonTest,
    ::testing::Values(BlockCase{"NotInteractable", [](Button& b, Object&) { b.interactable = false; }},
                      BlockCase{"GroupNotInteractable", [](Button&, Object& p) { p.get<Group>()->interactable = false; }},
                      BlockCase{"NestedGroupNotInteractable",
                                [](Button& b, Object&) { b.object().add<Group>().interactable = false; }},
                      BlockCase{"PanelHidden", [](Button&, Object& p) { p.setActive(false); }},
                      BlockCase{"ComponentDisabled", [](Button& b, Object&) { b.setEnabled(false); }}),
    [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST_F(UiTest, PressedTintWhileHeldAndGroupAlphaMultipliesDown) {
    Object& panel = box("panel", {0, 0, 640, 720});
    panel.add<Group>().alpha = 0.5f;
    Object& inner = box("inner", {0, 0, 640, 720}, &panel);
    inner.add<Group>().alpha = 0.5f;
    Button& b = button("A", {100, 100, 100, 50}, &inner);
    b.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    // The alphas of nested groups multiply: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(effectiveAlpha(b.object()), 0.25f);

    engine.input().pointerDown({150, 120});
    engine.frame();
    EXPECT_TRUE(b.pressed());
    // The drawn colour combines the button's tint with the groups' alpha. The red comes from
    // pressedColor and the alpha from the groups alone, because the tint's own alpha is 1.
    Color c = b.object().get<UiImage>()->drawColor();
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
    engine.input().pointerUp({150, 120});
    engine.frame();
    EXPECT_FALSE(b.pressed());
    EXPECT_FLOAT_EQ(b.object().get<UiImage>()->drawColor().r, 1.0f);
}

// ---------------------------------------------------------------------------------
// Input field

class InputFieldTest : public UiTest {
protected:
    // Builds a field with a separate label as its child. The label has no image, so a tap on it
    // falls through to the field. The closing frame lets the label take up the placeholder, which
    // the first test expects before any input.
    InputFieldTest() {
        Object& o = box("name", {100, 100, 400, 60});
        field = &o.add<InputField>();
        Object& l = box("label", {100, 100, 400, 60}, &o, false);
        label = &l.add<Text>();
        field->textComponent = label;
        field->placeholder = "Seu nome";
        // Records the full text after each change, not the piece that was typed, so the tests can
        // check both the values and the number of events.
        field->addValueChangedListener(nullptr, [this](const std::string& s) { changes.push_back(s); });
        engine.frame();
    }
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes;
};

TEST_F(InputFieldTest, ClickFocusesAndUnicodeTypingIsAppended) {
    // The placeholder is shown only by the label; the field's own text stays empty and a reader of
    // it does not get "Seu nome".
    EXPECT_EQ(label->text, "Seu nome");
    type("X");
    EXPECT_EQ(field->text, "");  // not focused: typing goes nowhere
    tap({200, 120});
    EXPECT_TRUE(field->focused);
    type("FUMA");
    type("ÇA");
    EXPECT_EQ(field->text, "FUMAÇA");
    EXPECT_EQ(label->text, "FUMAÇA");
    EXPECT_EQ(changes, (std::vector<std::string>{"FUMA", "FUMAÇA"}));
}

TEST_F(InputFieldTest, BackspaceRemovesOneWholeCodePoint) {
    tap({200, 120});
    type("FUMAÇA");
    key("Backspace");
    key("Backspace");
    EXPECT_EQ(field->text, "FUMA");  // the two bytes of Ç went together
    key("Backspace");
    key("Backspace");
    key("Backspace");
    key("Backspace");
    key("Backspace");  // on an empty field: nothing, no event
    EXPECT_EQ(field->text, "");
    EXPECT_EQ(label->text, "Seu nome");
    // Seven presses give only six changes after the typing, since the last one finds the field
    // empty. Taking bytes instead of code points would leave half of the Ç in one of these
    // entries.
    EXPECT_EQ(changes, (std::vector<std::string>{"FUMAÇA", "FUMAÇ", "FUMA", "FUM", "FU", "F", ""}));
}

TEST_F(InputFieldTest, CharacterLimitCountsCodePoints) {
    field->characterLimit = 3;
    tap({200, 120});
    type("ÁÉ");
    // One letter still fits, so the input is cut and not refused as a whole: Í is kept and Ó
    // dropped. The next letter finds the field full, and as the text does not change, no event
    // follows.
    type("ÍÓ");
    EXPECT_EQ(field->text, "ÁÉÍ");  // six bytes, three letters
    type("U");
    EXPECT_EQ(field->text, "ÁÉÍ");
    EXPECT_EQ(changes, (std::vector<std::string>{"ÁÉ", "ÁÉÍ"}));
    // Text set by code is held to the same limit and cut between code points, so the two bytes of
    // ã stay together.
    field->setText("João Silva");
    EXPECT_EQ(field->text, "Joã");
}

TEST_F(InputFieldTest, ClickElsewhereAndReturnUnfocus) {
    // typing() follows the focus: a page opens and closes a phone's keyboard by it.
    EXPECT_FALSE(engine.ui().typing());
    tap({200, 120});
    EXPECT_TRUE(engine.ui().typing());
    // Nothing lies at this point, and a press on nothing takes the focus away just like one on
    // another widget.
    tap({800, 600});
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(engine.ui().typing());
    tap({200, 120});
    type("Ana");
    std::vector<std::string> sent;
    field->addSubmitListener(*field, [&](const std::string& text) { sent.push_back(text); });
    // The submit listener receives the text and the field then gives up the focus, so the "!"
    // typed afterwards goes nowhere.
    key("Return");
    EXPECT_EQ(sent, std::vector<std::string>{"Ana"});  // Return hands the typing on
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(engine.ui().typing());
    type("!");
    EXPECT_EQ(field->text, "Ana");
    // A focused field hidden with its panel no longer has the keyboard.
    tap({200, 120});
    // No frame runs between hiding and asking, so typing() has to check that the field is active
    // and cannot rely on the focus flag alone.
    field->object().setActive(false);
    EXPECT_FALSE(engine.ui().typing());
}

TEST_F(InputFieldTest, FieldInANonInteractableGroupDoesNotFocus) {
    field->object().add<Group>().interactable = false;
    tap({200, 120});
    EXPECT_FALSE(field->focused);
}

// What a page is told before the tap reaches the game agrees with what the tap does.
struct FieldUnderCase {
    const char* name;
    Vec2 at;
    // A plain function pointer, so the cases must use lambdas without captures. The second
    // argument is the empty box that the test places in front of the field.
    void (*setUp)(InputField& field, Object& root);
    bool focuses;
};

class FieldUnderTest : public InputFieldTest, public ::testing::WithParamInterface<FieldUnderCase> {};

TEST_P(FieldUnderTest, TheFieldUnderAPointIsTheOneATapThereFocuses) {
    const FieldUnderCase& c = GetParam();
    // The spare box is made after the field and so lies in front of it, but with no size and no
    // image it blocks nothing until a case changes that.
    c.setUp(*field, box("spare", {0, 0, 0, 0}, nullptr, false));
    engine.frame();
    // The first check ties the answer to this very field, the second makes sure that the answer is
    // null otherwise. Both come before the tap, because the answer is needed as a forecast; the
    // tap then shows whether it was right.
    EXPECT_EQ(engine.ui().fieldUnder(c.at) == field, c.focuses);
    EXPECT_EQ(engine.ui().fieldUnder(c.at) != nullptr, c.focuses);
    tap(c.at);
    EXPECT_EQ(field->focused, c.focuses);
}

INSTANTIATE_TEST_SUITE_P(
    Ui, FieldUnderTest,
    ::testing::Values(
        FieldUnderCase{"OnTheField", {200, 120}, [](InputField&, Object&) {}, true},
        FieldUnderCase{"BesideIt", {800, 600}, [](InputField&, Object&) {}, false},
        // A panel drawn in front of the field takes the press.
        FieldUnderCase{"UnderAPanel", {200, 120},
                       [](InputField&, Object& spare) {
                           // The box is anchored with its pivot at the top left corner, so this
                           // size covers the whole screen. It takes the image added next to make
                           // it a hit target.
                           spare.get<RectTransform>()->sizeDelta = {1280, 720};
                           spare.add<UiImage>();
                       },
                       false},
        FieldUnderCase{"NotInteractable", {200, 120}, [](InputField& f, Object&) { f.interactable = false; }, false},
        FieldUnderCase{"GroupForbidsIt", {200, 120},
                       [](InputField& f, Object&) { f.object().add<Group>().interactable = false; }, false},
        FieldUnderCase{"Disabled", {200, 120}, [](InputField& f, Object&) { f.setEnabled(false); }, false}),
    [](const ::testing::TestParamInfo<FieldUnderCase>& i) { return std::string(i.param.name); });

// setText() reports and updates the label at once, without a frame. A direct write to text is
// found by comparison in the next frame, so code that writes the member must not expect the event
// immediately.
TEST_F(InputFieldTest, SetTextAndOutsideWritesReportValueChanged) {
    field->setText("Zé");
    EXPECT_EQ(changes, std::vector<std::string>{"Zé"});
    EXPECT_EQ(label->text, "Zé");
    field->setText("Zé");  // no change, no event
    EXPECT_EQ(changes.size(), 1u);
    field->text = "Bia";  // a plain write is noticed in the next frame
    engine.frame();
    EXPECT_EQ(changes, (std::vector<std::string>{"Zé", "Bia"}));
    EXPECT_EQ(label->text, "Bia");
}

TEST_F(InputFieldTest, BrokenBytesAndControlCharactersAreNotTyped) {
    tap({200, 120});
    // Holds a lead byte without its continuation, a control character and a byte that UTF-8 does
    // not use, between valid letters; only the valid ones remain. The literals are split on
    // purpose: a hex escape takes in all hex digits that follow, so "\xFF" directly followed by b
    // would be read as one number.
    type(std::string("a\xC3") + "\x01" + "\xFF" + "b\xE2\x82\xAC");
    EXPECT_EQ(field->text, "ab€");
}

// ---------------------------------------------------------------------------------
// Vertical layout

TEST_F(UiTest, VerticalLayoutStacksActiveChildrenTopToBottom) {
    Object& list = box("list", {100, 50, 300, 400});
    auto& layout = list.add<VerticalLayout>();
    layout.paddingLeft = 10;
    layout.paddingRight = 20;
    layout.paddingTop = 5;
    layout.spacing = 4;
    // The centred anchors here, and the other pivot of "c", would place the children elsewhere;
    // the layout has to override both.
    Object& a = widget("a", &list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    Object& b = widget("b", &list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 30});
    Object& c = widget("c", &list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {50, 40});
    b.setActive(false);
    // Left is 100 + 10 = 110, width 300 - 10 - 20 = 270 and top 50 + 5 = 55. "c" follows at 55 +
    // 50 + 4 = 109, so the inactive "b" takes up neither height nor spacing.
    expectRect(a.get<RectTransform>()->screenRect(), {110, 55, 270, 50});
    expectRect(c.get<RectTransform>()->screenRect(), {110, 109, 270, 40});

    b.setActive(true);  // shown in the same frame: the next one moves down at once
    expectRect(b.get<RectTransform>()->screenRect(), {110, 109, 270, 30});
    expectRect(c.get<RectTransform>()->screenRect(), {110, 143, 270, 40});

    // Now the child keeps its own width from sizeDelta, while the layout still sets its position.
    layout.controlChildWidth = false;
    a.get<RectTransform>()->sizeDelta.x = 80;
    expectRect(a.get<RectTransform>()->screenRect(), {110, 55, 80, 50});
}

// ---------------------------------------------------------------------------------
// Reflection

TEST_F(UiTest, WidgetsAreKnownByTheirTypeNamesAndFields) {
    Object& o = box("bar", {0, 0, 100, 10});
    // The field stores the value as written, and only fill() limits it to 1. Reflection reads the
    // stored 1.5, so the two results below differ.
    o.get<UiImage>()->fillAmount = 1.5f;
    Component* image = o.componentByTypeName("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::get<float>(*getField(*image, "fillAmount")), 1.5f);
    EXPECT_EQ(o.get<UiImage>()->fill(), 1.0f);
    EXPECT_EQ(setField(*image, "color", Color{1, 0, 0, 1}), "");
    EXPECT_EQ(o.get<UiImage>()->color, (Color{1, 0, 0, 1}));
    // Scene values may come as a Vec3 for a Vec2 field; x and y are taken. An empty string means
    // that the field was set.
    EXPECT_EQ(setField(*o.get<RectTransform>(), "sizeDelta", Vec3{30, 40, 0}), "");
    expectRect(o.get<RectTransform>()->screenRect(), {0, 0, 30, 40});
    for (const char* name : {"Canvas", "RectTransform", "Image", "Text", "Button", "InputField", "Group",
                             "VerticalLayout", "HitTester"})
        EXPECT_NE(findType(name), nullptr) << name;
}

}  // namespace

namespace {

// A life bar hangs over its unit: a world-space canvas follows its object and the camera.
TEST(WorldCanvasTest, RectFollowsItsObjectThroughTheCamera) {
    engine::EngineOptions o;
    o.echoLog = false;
    engine::Engine e(o);
    engine::Object& cam = e.scene().create("Main Camera");
    // The size is half the visible height: 9 units over 720 px give the 80 px.
    cam.add<engine::Camera>().orthographicSize = 4.5f;  // 80 px per unit at 1280x720
    engine::Object& unit = e.scene().create("unit");
    unit.transform().setPosition({2, 1, 0});
    engine::Object& bar = e.scene().create("bar", &unit);
    auto& canvas = bar.add<engine::Canvas>();
    canvas.worldSpace = true;
    canvas.referenceResolution = {50, 10};
    // The canvas measures 50 * 0.02 = 1 by 10 * 0.02 = 0.2 units, which the camera shows as 80 x
    // 16 px.
    canvas.worldUnitsPerPixel = 0.02f;  // 1 x 0.2 world units
    bar.add<engine::RectTransform>().sizeDelta = {50, 10};
    engine::Object& fill = e.scene().create("fill", &bar);
    fill.add<engine::RectTransform>().stretch();

    engine::Rect r = fill.get<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(r.w, 80.0f, 1e-3f);
    EXPECT_NEAR(r.h, 16.0f, 1e-3f);
    EXPECT_NEAR(r.centre().x, 640.0f + 2 * 80.0f, 1e-3f);
    // World y grows upwards and screen y downwards, so one unit up moves the bar 80 px towards the
    // top.
    EXPECT_NEAR(r.centre().y, 360.0f - 1 * 80.0f, 1e-3f);
    // Moving only the unit must move the bar and its fill, again without a frame in between.
    unit.transform().setPosition({-1, 0, 0});
    EXPECT_NEAR(fill.get<engine::RectTransform>()->screenRect().centre().x, 640.0f - 80.0f, 1e-3f);
}

// ---------------------------------------------------------------------------------
// Long press, right click and the slider

class LongPressTest : public UiTest {
protected:
    // The long press sits on the same object as a button, so the tests can check that one press
    // leads to one of the two and not to both.
    LongPressTest() {
        Button& b = button("Sound", {100, 100, 100, 100});
        press = &b.object().add<LongPress>();
        press->addListener(nullptr, [this] { ++opened; });
    }
    // Runs no frame, so that the test alone decides how many frames the button is held.
    void down() { engine.input().pointerDown({150, 150}); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }
    void release() {
        engine.input().pointerUp({150, 150});
        engine.frame();
    }
    LongPress* press = nullptr;
    int opened = 0;
};

TEST_F(LongPressTest, AShortPressOnlyClicks) {
    down();
    frames(10);
    release();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(clicks, std::vector<std::string>{"Sound"});
}

TEST_F(LongPressTest, HeldHalfASecondFiresOnceAndTheReleaseDoesNotClick) {
    down();
    // Stays clear of the 30th frame, where summed frame times could fall on either side of half a
    // second.
    frames(29);
    EXPECT_EQ(opened, 0);
    frames(2);  // 31 frames down: past 0.5 s
    EXPECT_EQ(opened, 1);
    // Holding on for another second must not fire again, and the release must not turn the press
    // into a click after all.
    frames(60);
    release();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(clicks.empty());
    // The next plain press clicks again.
    tap({150, 150});
    EXPECT_EQ(clicks, std::vector<std::string>{"Sound"});
}

TEST_F(LongPressTest, ADragIsNoHold) {
    engine.input().pointerDown({150, 150});
    engine.frame();
    // Moves 150 px, well past the drag threshold and off the widget. The 60 frames after it are
    // longer than the hold needs, so only the drag can have cancelled it.
    engine.input().pointerMove({300, 150});
    for (int i = 0; i < 60; ++i) engine.frame();
    engine.input().pointerUp({300, 150});
    engine.frame();
    EXPECT_EQ(opened, 0);
}

TEST_F(LongPressTest, ARightClickFiresWithoutPressingOrClicking) {
    engine.input().secondaryClick({150, 150});
    engine.frame();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(clicks.empty());
    // A right click leaves no pointer held, so it cannot start a drag or block a later press.
    EXPECT_FALSE(engine.input().pointerHeld());
    // Off the widget it reaches nothing.
    engine.input().secondaryClick({600, 600});
    engine.frame();
    EXPECT_EQ(opened, 1);
}

TEST_F(UiTest, ARightClickGoesToTheTopmostHandlerOnly) {
    Object& back = box("back", {0, 0, 1280, 720});
    Object& front = box("front", {100, 100, 100, 100});
    struct Secondary final : public Component, public PointerHandler {
        // Must be set before the first event, as the handler counts through it without a check.
        int* count = nullptr;
        void onPointerSecondary(const PointerEventData&) override { ++*count; }
    };
    int backCount = 0, frontCount = 0;
    back.add<Secondary>().count = &backCount;
    front.add<Secondary>().count = &frontCount;
    engine.input().secondaryClick({150, 150});
    engine.frame();
    EXPECT_EQ(frontCount, 1);
    EXPECT_EQ(backCount, 0);
}

class SliderTest : public UiTest {
protected:
    // The fill is a child image that lies over the whole track. It handles no presses itself, so
    // they climb to the slider on the track.
    SliderTest() {
        Object& track = box("Track", {100, 100, 400, 40});
        Object& level = box("Fill", {100, 100, 400, 40}, &track);
        slider = &track.add<Slider>();
        slider->fill = *level.get<UiImage>();
        slider->addListener(nullptr, [this](float v) { heard.push_back(v); });
        engine.frame();
    }
    Slider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderTest, APressSetsTheValueWhereItLandsAndTheFillShowsIt) {
    // The track runs from x 100 to 500, so (200 - 100) / 400 = 0.25. Down and up at the same point
    // report the value only once.
    tap({200, 120});  // a quarter along
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_FLOAT_EQ(slider->fill->fillAmount, 0.25f);
    EXPECT_EQ(heard, std::vector<float>{0.25f});
}

TEST_F(SliderTest, ADragFollowsThePointerAndStopsAtTheEnds) {
    engine.input().pointerDown({300, 120});
    engine.frame();
    engine.input().pointerMove({900, 120});  // far past the right end
    engine.frame();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    engine.input().pointerMove({0, 120});  // past the left end
    // Move and release come in the same frame at the same point, so the value 0 is reported once.
    // Positions beyond the ends are clamped, and the listener hears 0.5, 1 and 0.
    engine.input().pointerUp({0, 120});
    engine.frame();
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

TEST_F(SliderTest, StepsSnapAndAnUnchangedValueTellsNoOne) {
    slider->step = 0.05f;
    // 0.33 / 0.05 = 6.6 rounds to step 7, which is 0.35; 0.34 gives 6.8 and the same step, so no
    // second event follows.
    slider->setValue(0.33f);
    EXPECT_NEAR(slider->value, 0.35f, 1e-6f);
    slider->setValue(0.34f);  // snaps to the same step
    // NaN has to be refused before it is stored: it is unequal even to itself, so a plain test for
    // a changed value would let it through.
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(slider->value, 0.35f, 1e-6f);
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
