// SPDX-License-Identifier: MIT
// The life bar: clamping, fill and alert colour, when it redraws; the round variant
// and the keypad rig.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/enemies/enemy_scene.h"

using namespace engine;
using enemies::ProgressBar;

namespace {

// Tests the life bars by writing values and reading back the fill, colours and text of their UI
// images. SetBarValue clamps, stores and redraws at once, so many checks need no engine frame
// after it, while SetTotalValue only stores the divisor for the next redraw. The total therefore
// has to be set before the value. Fill, alert and background colours differ, so a comparison shows
// which one was applied.
const Color kFill{0, 1, 0, 1};
const Color kAlert{1, 0, 0, 1};
const Color kBack{0.2f, 0.2f, 0.2f, 1};

class LifeBarTest : public ::testing::Test {
protected:
    Engine engine{zbtest::quiet()};
    ProgressBar* bar = nullptr;
    UiImage* fill = nullptr;
    UiImage* back = nullptr;
    std::shared_ptr<const Sprite> backSprite = zbtest::sprite("back");

    // The bar is never handed its two images and has to find them among its children. They are
    // created, and the colours set, before endBuild and the first frame, so everything is in place
    // when the bar activates.
    void SetUp() override {
        Scene& s = engine.scene();
        s.beginBuild();
        Object& root = s.create("LifeBar");
        bar = &root.add<ProgressBar>();
        bar->BarColor = kFill;
        bar->BarAlertColor = kAlert;
        bar->BarBackGroundColor = kBack;
        bar->BarBackGroundSprite = backSprite;
        fill = &s.create("Bar", &root).add<UiImage>();
        back = &s.create("BarBackground", &root).add<UiImage>();
        s.endBuild();
        engine.frame();
    }
};

TEST_F(LifeBarTest, FirstActivationAppliesColoursAndSprite) {
    EXPECT_EQ(back->color, kBack);
    EXPECT_EQ(back->sprite, backSprite);
    // Value 0 is at or below the alert threshold.
    EXPECT_EQ(fill->color, kAlert);
}

struct ClampCase {
    float written;
    float stored;
};

// NaN is the row to watch: each ordered comparison with it is false, so a plain range check could
// let it through. It must be stored as 0.
TEST_F(LifeBarTest, BothValuesClampToZeroToHundred) {
    const ClampCase cases[] = {{150, 100}, {-5, 0}, {100, 100}, {0, 0}, {42.5f, 42.5f},
                               {std::numeric_limits<float>::quiet_NaN(), 0},
                               {std::numeric_limits<float>::infinity(), 100}};
    for (const ClampCase& c : cases) {
        bar->SetBarValue(c.written);
        EXPECT_EQ(bar->BarValue(), c.stored) << c.written;
        bar->SetTotalValue(c.written);
        EXPECT_EQ(bar->TotalValue(), c.stored) << c.written;
    }
}

// The threshold of 20 belongs to the alert range, so 20 is red and 21 is not.
TEST_F(LifeBarTest, FillAndAlertColourAtTheThreshold) {
    bar->SetTotalValue(100);
    bar->SetBarValue(20);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.2f);
    EXPECT_EQ(fill->color, kAlert);
    bar->SetBarValue(21);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.21f);
    EXPECT_EQ(fill->color, kFill);
}

// 20 of 40 fills half the bar and is still red, because the value itself is compared with 20, not
// its share of the total.
TEST_F(LifeBarTest, AlertThresholdIsInBarUnitsNotAShareOfTheTotal) {
    bar->SetTotalValue(40);
    bar->SetBarValue(20);  // half the total, still at the threshold
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
    EXPECT_EQ(fill->color, kAlert);
}

// Being full is checked besides the threshold: 19 of 19 is below 20 yet keeps the normal colour,
// and 18 of 19 turns red.
TEST_F(LifeBarTest, AFullBarIsNeverInAlertEvenForAWeakEnemy) {
    // A round-1 soldier starts at 19 life: full, so not red; hit, it is.
    bar->SetTotalValue(19);
    bar->SetBarValue(19);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    EXPECT_EQ(fill->color, kFill);
    bar->SetBarValue(18);
    EXPECT_EQ(fill->color, kAlert);
}

TEST_F(LifeBarTest, TotalValueAloneDoesNotRedraw) {
    bar->SetTotalValue(100);
    bar->SetBarValue(50);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
    bar->SetTotalValue(50);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
    // Writing the same value again must still redraw. Skipping unchanged values would leave the
    // bar at 0.5 instead of 50/50 = 1.
    bar->SetBarValue(50);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
}

// 30/0 would be infinity in floating point, so a total of 0 is handled apart and shows an empty
// bar.
TEST_F(LifeBarTest, ZeroTotalShowsEmptyInsteadOfAQuotientOfZero) {
    bar->SetTotalValue(0);
    bar->SetBarValue(30);
    EXPECT_EQ(fill->fillAmount, 0.0f);
}

// An enemy above 100 life reads full until it drops below 100, then life / 100.
TEST(LifeBarOnEnemy, BigLifeReadsFullUntilBelowHundred) {
    Engine engine{zbtest::quiet()};
    enemies::Enemy& e = zbtest::spawnEnemy(engine, {0, 0, 0}, 1, 250);
    engine.frame();
    UiImage* fill = e.object().findChild("LifeBar/Bar")->get<UiImage>();
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    // Value and total are both held to 100, so 150 of 250 shows as 100/100. The enemy passes its
    // life on in its own frame step, which is why a frame runs before each check.
    e.enemyLifeCount = 150;
    engine.frame();
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    e.enemyLifeCount = 60;
    engine.frame();
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.6f);
}

TEST(LifeBarCircle, FillTitleAlertBackgroundAndRepeatedWarning) {
    Engine engine{zbtest::quiet()};
    Scene& s = engine.scene();
    s.beginBuild();
    Object& root = s.create("Circle");
    auto& circle = root.add<enemies::ProgressBarCircle>();
    // The trailing space matters, as the title is joined directly to the number.
    circle.Title = "Vida ";
    circle.BarBackGroundColor = kBack;
    circle.BarAlertColor = kAlert;
    circle.RepearRate = 1.0f;
    circle.sound = std::make_shared<AudioClip>(AudioClip{"beep", 8000, std::vector<std::int16_t>(80)});
    root.add<AudioSource>();
    auto& text = s.create("Text", &root).add<Text>();
    auto& bg = s.create("BarBackgroundCircle", &root).add<UiImage>();
    auto& ring = s.create("BarCircle", &root).add<UiImage>();
    s.create("Mask", &root).add<UiImage>();
    s.endBuild();
    // The ring is filled by the missing part, the reverse of the straight bar: 1 - 75/100 = 0.25.
    circle.SetBarValue(75);
    engine.frame();
    EXPECT_FLOAT_EQ(ring.fillAmount, 0.25f);
    EXPECT_EQ(text.text, "Vida 75%");
    EXPECT_EQ(bg.color, kBack);
    EXPECT_EQ(engine.audio().playCount("beep"), 0);

    circle.SetBarValue(10);
    // The circle shows its alert on the background image, and at once, before another frame has
    // run.
    EXPECT_EQ(bg.color, kAlert);
    engine.frames(150);  // 2.5 s below the threshold: warnings at about 0, 1 and 2 s
    EXPECT_EQ(engine.audio().playCount("beep"), 3);
}

TEST(LifeBarDemo, KeypadMovesBothBarsOneStepPerFrame) {
    Engine engine{zbtest::quiet()};
    Scene& s = engine.scene();
    s.beginBuild();
    Object& root = s.create("Bars");
    auto& bar = root.add<ProgressBar>();
    auto& circle = root.add<enemies::ProgressBarCircle>();
    auto& demo = root.add<enemies::Demo>();
    demo.Pb = bar;
    demo.PbC = circle;
    s.endBuild();
    engine.frame();
    // The rig itself puts the bar at 50 on its first frame, before any key is pressed.
    EXPECT_EQ(bar.BarValue(), 50.0f);
    engine.input().keyDown("KeypadPlus");
    // A held key moves both bars by 1 on each frame, so three frames take 50 to 53.
    engine.frames(3);
    EXPECT_EQ(bar.BarValue(), 53.0f);
    EXPECT_EQ(circle.BarValue(), 53.0f);
    // Plus is released first so that it no longer counts while minus is held: 53 - 5 = 48.
    engine.input().keyUp("KeypadPlus");
    engine.input().keyDown("KeypadMinus");
    engine.frames(5);
    EXPECT_EQ(bar.BarValue(), 48.0f);
    // The minus key is still down, so it is the stopped time, not the lack of a key, that holds
    // the value.
    engine.setTimeScale(0.0f);
    engine.frames(5);  // the simulation step stands still while paused
    EXPECT_EQ(bar.BarValue(), 48.0f);
}

}  // namespace
