// SPDX-License-Identifier: MIT
// What a screen-shaped layout stands on: the shorter-side canvas scale, the screen
// size event, labels that shrink to fit their rect, and the rects the HUD covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/script.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"

using namespace engine;

namespace {

// The canvas most tests here stand on. The numbers they expect follow from its 640 x 360
// reference: on a 1280 x 720 screen the shorter side gives 720 / 360, or 2 pixels a unit.
Object& makeCanvas(Engine& e, CanvasScale rule) {
    Object& o = e.scene().create("Canvas");
    Canvas& c = o.add<Canvas>();
    c.referenceResolution = {640, 360};
    c.scaleRule = rule;
    o.add<HitTester>();
    return o;
}

// Both anchors and the pivot are the same point, so size is the widget's real size and pos is the
// offset from that point of the parent to the same point of the widget. Anchor {1, 0} with pos
// {-8, 8} puts the bottom-right corner 8 units in from the parent's. Canvas y grows upwards, while
// screen rects count y downwards.
Object& widget(Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    Object& o = parent.scene().create(name, &parent);
    auto& rt = o.add<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
}

// ---- the shorter side ---------------------------------------------------------------

struct ShortSideCase {
    // Also becomes the end of the test's name, so it has to be letters, digits and underscores.
    const char* name;
    int w, h;
    float scale;
    Vec2 size;  // the screen in canvas units
};

class ShorterSideScale : public ::testing::TestWithParam<ShortSideCase> {};

// The scale is the shorter side over 360, and the size is the screen over the scale. For 800 x 600
// that is 600 / 360 = 1.667, and 800 / 1.667 = 480 units across. In portrait the width is the
// shorter side: 720 / 360 = 2 gives 360 x 640.
TEST_P(ShorterSideScale, OneUnitIsTheSameShareOfTheShortEdge) {
    const ShortSideCase& c = GetParam();
    Engine e{quiet()};
    e.platform().setScreenSize(c.w, c.h);
    Canvas& canvas = *makeCanvas(e, CanvasScale::ShorterSide).get<Canvas>();
    EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(canvas.size().x, c.size.x, 1e-2f);
    EXPECT_NEAR(canvas.size().y, c.size.y, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Screens, ShorterSideScale,
                         ::testing::Values(ShortSideCase{"Reference", 640, 360, 1.0f, {640, 360}},
                                           ShortSideCase{"Hd", 1280, 720, 2.0f, {640, 360}},
                                           ShortSideCase{"FourByThree", 800, 600, 600.0f / 360.0f, {480, 360}},
                                           ShortSideCase{"Ultrawide", 2560, 1080, 3.0f, {853.333f, 360}},
                                           ShortSideCase{"Portrait", 720, 1280, 2.0f, {360, 640}},
                                           ShortSideCase{"Square", 900, 900, 2.5f, {360, 360}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ShorterSideScaleTest, AControlKeepsItsPixelsWhenThePhoneTurns) {
    Engine e{quiet()};
    Object& root = makeCanvas(e, CanvasScale::ShorterSide);
    Object& b = widget(root, "b", {1, 0}, {-8, 8}, {48, 48});
    e.platform().setScreenSize(1280, 720);
    // No frame runs between the resize and this call, so the rect is worked out from the current
    // screen size when asked for.
    Rect landscape = b.get<RectTransform>()->screenRect();
    e.platform().setScreenSize(720, 1280);
    Rect portrait = b.get<RectTransform>()->screenRect();
    // Both screens have a shorter side of 720, so the scale is 2 either way: 48 units are 96 px,
    // and the margin of 8 units is 16 px.
    EXPECT_FLOAT_EQ(landscape.w, 96.0f);
    EXPECT_FLOAT_EQ(portrait.w, 96.0f);
    // Anchored to the bottom-right corner either way.
    EXPECT_FLOAT_EQ(portrait.x + portrait.w, 720.0f - 16.0f);
    EXPECT_FLOAT_EQ(portrait.y + portrait.h, 1280.0f - 16.0f);
}

TEST(ShorterSideScaleTest, TheOldBlendStaysTheDefault) {
    Engine e{quiet()};
    e.platform().setScreenSize(2560, 1080);
    // Built by hand because makeCanvas() sets the reference and the rule, and it is the defaults
    // that are under test.
    Object& o = e.scene().create("Canvas");
    Canvas& c = o.add<Canvas>();
    EXPECT_EQ(c.scaleRule, CanvasScale::WidthOrHeight);
    EXPECT_NEAR(c.scaleFactor(), std::sqrt(3.0f), 1e-4f);
}

// ---- screen size events -------------------------------------------------------------

class Listener final : public Component {
    ZB_COMPONENT(Listener)
public:
    std::vector<std::pair<int, int>> heard;
    std::vector<Rect> rectsSeen;  // the probe widget's rect when the event came
    Ref<RectTransform> probe;

private:
    // Registers with itself as the owner. The callback holds a bare this, which is sound because
    // the engine drops a listener whose owner is gone.
    void onCreate() override {
        engine().addScreenSizeListener(Ref<Component>(*this), [this](int w, int h) {
            heard.emplace_back(w, h);
            if (probe) rectsSeen.push_back(probe->screenRect());
        });
    }
};
ZB_DESCRIBE(Listener, Component) {}

TEST(ScreenSizeEvents, HeardOnceInTheFrameAfterAChangeAndNotForTheStartSize) {
    Engine e{quiet()};
    Listener& l = e.scene().create("l").add<Listener>();
    // The size the engine starts with is no change, so these frames must bring no event.
    e.frames(2);
    EXPECT_TRUE(l.heard.empty());
    e.platform().setScreenSize(900, 900);
    EXPECT_TRUE(l.heard.empty());  // not before the next frame
    e.frame();
    // A second frame with the same size must not tell it again.
    e.frame();
    ASSERT_EQ(l.heard.size(), 1u);
    EXPECT_EQ(l.heard[0], (std::pair{900, 900}));
    // A resize back and forth between two frames is no change at all.
    e.platform().setScreenSize(1000, 700);
    e.platform().setScreenSize(900, 900);
    // The frame looks at the size as it is now against the last one it told, so the visit to 1000
    // x 700 goes unheard.
    e.frame();
    EXPECT_EQ(l.heard.size(), 1u);
}

TEST(ScreenSizeEvents, ComeBeforeTheFramesTapsAreHitTested) {
    Engine e{quiet()};
    Object& root = makeCanvas(e, CanvasScale::ShorterSide);
    Object& target = widget(root, "target", {0, 0}, {0, 0}, {100, 100});
    target.add<UiImage>();
    struct Clicks {
        int n = 0;
    } clicks;
    Button& b = target.add<Button>();
    b.addListener(nullptr, [&clicks] { ++clicks.n; });
    // The listener moves the button to wherever the new shape wants it.
    Listener& l = e.scene().create("l").add<Listener>();
    // A second listener with the same owner; the component has already registered its own in
    // onCreate().
    e.addScreenSizeListener(Ref<Component>(l), [&target](int w, int) {
        target.get<RectTransform>()->anchoredPosition = {w > 1000 ? 400.0f : 0.0f, 0};
    });
    e.platform().setScreenSize(640, 360);
    e.frame();
    e.platform().setScreenSize(1280, 720);  // 2 px a unit: the button now sits at x 800..1000
    // Pressed and released before the frame that first sees the new size. The button's old place
    // would cover x 0..200 and the tap would miss, so a click proves that the listener moved it
    // first. In height the button covers y 520..720, which takes in 650.
    e.input().pointerDown({900, 650});
    e.input().pointerUp({900, 650});
    e.frame();
    EXPECT_EQ(clicks.n, 1);
}

TEST(ScreenSizeEvents, AListenerWhoseOwnerIsGoneIsDropped) {
    Engine e{quiet()};
    Listener& l = e.scene().create("l").add<Listener>();
    int calls = 0;
    e.addScreenSizeListener(Ref<Component>(l), [&calls](int, int) { ++calls; });
    e.scene().destroy(l.object());
    // The owner is gone for a whole frame before the size changes, so this covers a listener left
    // over from earlier and not one destroyed in the frame of the change.
    e.frame();
    e.platform().setScreenSize(500, 500);
    e.frame();
    EXPECT_EQ(calls, 0);
}

TEST(ScreenSizeEvents, AScriptResizesTheScreen) {
    Engine e{quiet()};
    e.registerScene("S", [](Engine& en) { en.scene().create("l").add<Listener>(); });
    e.loadSceneNow("S");
    // The first line is good and would set the width to 900. That the width is still 1280 after
    // the run shows that the script is checked to its end before its first command runs.
    std::istringstream script("screen 900 900\nexpect l/Listener.name == \"l\"\nscreen 0 4\n");
    ScriptRunner runner(e);
    std::ostringstream out;
    runner.setOutput(out);
    ScriptResult r = runner.run(script, "resize.zbs");
    EXPECT_EQ(r.exitCode, 2);  // the last line is malformed: nothing runs
    EXPECT_NE(r.message.find("bad screen size '0'"), std::string::npos) << r.message;
    EXPECT_EQ(e.platform().screenWidth(), 1280);

    std::istringstream good("screen 900 700\n");
    // The same runner is used again: a script that was turned down leaves it fit for the next one.
    r = runner.run(good, "resize.zbs");
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(e.platform().screenWidth(), 900);
    EXPECT_EQ(e.platform().screenHeight(), 700);
    auto* l = e.scene().findFirst<Listener>();
    ASSERT_NE(l, nullptr);
    ASSERT_FALSE(l->heard.empty());
    // The last event is the one that counts here, whatever came before it.
    EXPECT_EQ(l->heard.back(), (std::pair{900, 700}));
}

// ---- labels that shrink to fit -------------------------------------------------------

class BestFitTest : public ::testing::Test {
protected:
    // The engine member is already built when this body runs, so the canvas can be made in it.
    BestFitTest() { root = &makeCanvas(engine, CanvasScale::ShorterSide); }
    // Adds a label in the middle of the canvas, with its size and font size in canvas units.
    // Wrapping is off, so a long text has to shrink and cannot break into lines; the wrapping test
    // turns it back on.
    Text& label(const std::string& s, Vec2 size, int fontSize, bool fit) {
        Object& o = widget(*root, "label", {0.5f, 0.5f}, {0, 0}, size);
        Text& t = o.add<Text>();
        t.text = s;
        t.fontSize = fontSize;
        t.bestFit = fit;
        t.wrap = false;
        return t;
    }
    Engine engine{quiet()};
    Object* root = nullptr;
};

TEST_F(BestFitTest, AGrowingNumberShrinksInsteadOfSpilling) {
    Text& t = label("600", {80, 24}, 20, true);
    Rect r = t.get<RectTransform>()->screenRect();  // 160 x 48 px at 1280x720
    // The 2.0f is the canvas scale on the 1280 x 720 screen, and 20 units at that scale are 40 px.
    EXPECT_EQ(t.drawnPixelSize(r, 2.0f), 40);       // room to spare: the full size
    std::vector<int> sizes;
    for (const char* s : {"9876", "98765", "987654", "2147483647"}) {
        t.text = s;
        int px = t.drawnPixelSize(r, 2.0f);
        sizes.push_back(px);
        Vec2 drawn = t.drawnSize(r, 2.0f);
        EXPECT_LE(drawn.x, r.w) << s;
        EXPECT_LE(drawn.y, r.h) << s;
        // And it is the largest that fits: one pixel more would not.
        if (px < 40) {
            EXPECT_GT(engine.platform().measureText(s, px + 1, false, 0).x, r.w) << s;
        }
    }
    // Read backwards the sizes must not fall, which means that a longer number is never drawn
    // larger. Equal neighbours are allowed, so the next line asks for a real drop from first to
    // last.
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
    EXPECT_LT(sizes.back(), sizes.front());
}

TEST_F(BestFitTest, NeverBelowTheMinimumAndOffMeansTheSetSize) {
    Text& t = label("A VERY LONG NAME INDEED", {40, 24}, 20, true);
    t.minFontSize = 12;
    Rect r = t.get<RectTransform>()->screenRect();
    // A minimum of 12 units is 24 px at scale 2. Shrinking stops there, even if the text is then
    // wider than its 80 px rect.
    EXPECT_EQ(t.drawnPixelSize(r, 2.0f), 24);
    t.bestFit = false;
    EXPECT_EQ(t.drawnPixelSize(r, 2.0f), 40);
}

TEST_F(BestFitTest, WrappedTextFitsItsLinesIntoTheHeight) {
    Text& t = label("ARRASTE UMA ARMA DA BARRA PARA O CAMPO", {200, 40}, 20, true);
    t.wrap = true;
    // Low enough, at 12 px, to leave the search room to find a size that fits the rect of 400 x 80
    // px.
    t.minFontSize = 6;
    Rect r = t.get<RectTransform>()->screenRect();
    Vec2 drawn = t.drawnSize(r, 2.0f);
    EXPECT_LE(drawn.y, r.h);
    EXPECT_LE(drawn.x, r.w);
}

TEST(MeasureTextTest, TheEstimateGrowsWithTextSizeAndLines) {
    Platform p;
    // The last argument is the width to wrap at, with 0 for no wrapping. The height of this single
    // line is the measure for the line counts below.
    Vec2 one = p.measureText("1234", 20, false, 0);
    EXPECT_GT(one.x, 0.0f);
    EXPECT_GT(p.measureText("12345678", 20, false, 0).x, one.x);
    EXPECT_GT(p.measureText("1234", 40, false, 0).x, one.x);
    EXPECT_GE(p.measureText("1234", 20, true, 0).x, one.x);
    EXPECT_FLOAT_EQ(p.measureText("ab\ncd", 20, false, 0).y, 2 * one.y);
    Vec2 wrapped = p.measureText("AAAA BBBB CCCC", 20, false, 60);
    EXPECT_LE(wrapped.x, 60.0f);
    // Two of the words do not fit side by side in 60 px, so each takes a line of its own.
    EXPECT_FLOAT_EQ(wrapped.y, 3 * one.y);
    // An empty text has no height either, not that of one line.
    EXPECT_EQ(p.measureText("", 20, false, 0), (Vec2{0, 0}));
    // Multi-byte letters count once: "MÁXIMO" is six letters, like "MAXIMO".
    EXPECT_FLOAT_EQ(p.measureText("MÁXIMO", 20, false, 0).x, p.measureText("MAXIMO", 20, false, 0).x);
}

// ---- covered rects ------------------------------------------------------------------

TEST(CoveredRectsTest, ListsVisibleCoversOnly) {
    Engine e{quiet()};
    Object& root = makeCanvas(e, CanvasScale::ShorterSide);
    Object& top = widget(root, "top", {0.5f, 1}, {0, 0}, {640, 30});
    top.add<Cover>();
    Object& bottom = widget(root, "bottom", {0.5f, 0}, {0, 0}, {640, 60});
    bottom.add<Cover>();
    Object& hidden = widget(root, "hidden", {0.5f, 0.5f}, {0, 0}, {100, 100});
    hidden.add<Cover>();
    // Four widgets must stay off the list for reasons of their own: this one is inactive, the next
    // is scaled to nothing, the third sits in a group with alpha 0, and the last is plainly
    // visible but has no Cover.
    hidden.setActive(false);
    Object& collapsed = widget(root, "collapsed", {0.5f, 0.5f}, {0, 0}, {100, 100});
    collapsed.add<Cover>();
    collapsed.transform().setLocalScale({0, 0, 0});
    Object& faded = widget(root, "faded", {0.5f, 0.5f}, {0, 0}, {100, 100});
    faded.add<Cover>();
    faded.add<Group>().alpha = 0.0f;
    widget(root, "plain", {0.5f, 0.5f}, {0, 0}, {100, 100}).add<UiImage>();

    // Asked for without running a frame, so the list comes from the widgets as they stand now.
    std::vector<Rect> rects = e.ui().coveredRects();
    ASSERT_EQ(rects.size(), 2u);
    // At scale 2 the top bar of 640 x 30 units is 1280 x 60 px. The bottom bar is 120 px high and
    // so starts at 720 - 120 = 600.
    EXPECT_EQ(rects[0], (Rect{0, 0, 1280, 60}));
    EXPECT_EQ(rects[1], (Rect{0, 600, 1280, 120}));
    // They follow the screen.
    e.platform().setScreenSize(720, 1280);
    rects = e.ui().coveredRects();
    ASSERT_EQ(rects.size(), 2u);
    // The scale is still 2, so the bar keeps its 1280 px on a screen 720 wide. Centred, it starts
    // at (720 - 1280) / 2 = -280: covered rects are not clipped to the screen.
    EXPECT_EQ(rects[1], (Rect{-280, 1160, 1280, 120}));
}

}  // namespace

namespace {

// ---- hit areas larger than the picture ---------------------------------------------

TEST(RaycastPaddingTest, NegativePaddingReachesBeyondTheDrawnRect) {
    Engine e{quiet()};
    e.platform().setScreenSize(640, 360);
    Object& root = makeCanvas(e, CanvasScale::ShorterSide);
    Object& pic = widget(root, "pic", {0, 1}, {100, -100}, {40, 30});  // x 100..140, y 100..130
    UiImage& image = pic.add<UiImage>();
    // With no padding set the hit area is the picture itself, so the point at y 140 below it hits
    // nothing.
    EXPECT_EQ(hitRect(pic), (Rect{100, 100, 40, 30}));
    EXPECT_TRUE(e.ui().raycastAll({120, 140}).empty());
    image.raycastPaddingBottom = -20;  // down to y 150
    image.raycastPaddingLeft = 5;      // and in from the left
    // The bottom edge moves from 130 to 150, making the height 50, and the left edge moves from
    // 100 to 105, making the width 35. Negative padding grows the area and positive padding
    // shrinks it.
    EXPECT_EQ(hitRect(pic), (Rect{105, 100, 35, 50}));
    ASSERT_EQ(e.ui().raycastAll({120, 140}).size(), 1u);
    // x 102 is still on the picture but left of the hit area, which begins at 105.
    EXPECT_TRUE(e.ui().raycastAll({102, 110}).empty());
    // The padding is in canvas units: twice the pixels on a screen twice as large.
    e.platform().setScreenSize(1280, 720);
    EXPECT_EQ(hitRect(pic), (Rect{210, 200, 70, 100}));
    // An image that takes no hits has an empty hit rect, whatever its padding.
    image.raycastTarget = false;
    EXPECT_TRUE(hitRect(pic).empty());
}

TEST(ScriptDragTest, EitherEndMayBeAWidget) {
    Engine e{quiet()};
    e.registerScene("S", [](Engine& en) {
        Object& root = makeCanvas(en, CanvasScale::ShorterSide);
        // These names are what the scripts below refer to: in "drag from to", from and to are the
        // two widgets and not words of the command.
        widget(root, "from", {0, 1}, {10, -10}, {50, 50}).add<UiImage>();
        widget(root, "to", {1, 0}, {-10, 10}, {50, 50}).add<UiImage>();
    });
    e.loadSceneNow("S");
    ScriptRunner runner(e);
    std::ostringstream out;
    runner.setOutput(out);
    // A drag with one end is malformed, which gives exit code 2 like the bad screen size above.
    std::istringstream bad("drag from\n");
    EXPECT_EQ(runner.run(bad, "d.zbs").exitCode, 2);
    // Widget to widget, widget to point and point to widget. A point takes two numbers where a
    // widget takes one name, so the parser has to tell the ends apart by what they hold.
    std::istringstream good("drag from to 2\ndrag from 300 300\ndrag 5 5 to\n");
    ScriptResult r = runner.run(good, "d.zbs");
    EXPECT_EQ(r.exitCode, 0) << r.message;
}

}  // namespace
