// SPDX-License-Identifier: MIT
// Fitting the camera to the screen's width, on creation and when a window is resized;
// moving an object by the first finger's drag.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "menu/move_control.h"
#include "menu/scale_camera.h"
#include "tests/support/quiet_engine.h"

using namespace engine;
using menu::MoveControl;
using menu::ScaleCamera;

namespace {

// A camera with a ScaleCamera, built as a scene builds it: fields first, then onCreate.
ScaleCamera& fittedCamera(Engine& e, Vec2 native = {800, 600}) {
    // Components added between beginBuild and endBuild get their onCreate only at the end, so
    // nativeResolution is in place when the fit is first computed. The returned reference belongs
    // to the scene and is good only while its object lives.
    e.scene().beginBuild();
    Object& o = e.scene().create("Main Camera");
    o.add<Camera>();
    auto& fit = o.add<ScaleCamera>();
    fit.nativeResolution = native;
    e.scene().endBuild();
    return fit;
}

// The expected numbers follow from the width first: scale is width / 800, pixelToUnit is 100 *
// scale, and orthographicSize is height / 2 / pixelToUnit. For 1920x1080 that gives 2.4, then 240,
// then 540 / 240 = 2.25.
struct CameraCase {
    const char* name;
    int width, height;
    float orthographicSize, pixelToUnit, scale;
};

class ScaleCameraSizes : public ::testing::TestWithParam<CameraCase> {};

TEST_P(ScaleCameraSizes, KeepTheNativeWorldWidth) {
    const CameraCase& c = GetParam();
    Engine e{quiet()};
    // Set before the camera is built: no frame runs in this test, so the checked values come from
    // the fit made on creation alone.
    e.platform().setScreenSize(c.width, c.height);
    ScaleCamera& fit = fittedCamera(e);
    Camera& cam = *fit.get<Camera>();
    EXPECT_NEAR(cam.orthographicSize, c.orthographicSize, 1e-3f);
    EXPECT_NEAR(fit.currentPixelToUnit(), c.pixelToUnit, 1e-3f);
    EXPECT_NEAR(fit.currentScale(), c.scale, 1e-5f);
    // The visible width is twice orthographicSize times the aspect ratio, for FullHd 2 * 2.25 *
    // 1920 / 1080 = 8. A new case must give 8 here too, whatever its shape.
    EXPECT_NEAR(cam.visibleSize().x, 8.0f, 1e-3f);  // 800 native pixels at 100 a unit
}

// TwiceAsWide keeps the native height, so doubling the pixels per unit halves the size: 300 / 200
// = 1.5 against 3. Each name becomes part of a test's name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScaleCameraSizes,
    ::testing::Values(CameraCase{"Native", 800, 600, 3.0f, 100.0f, 1.0f},
                      CameraCase{"FullHd", 1920, 1080, 2.25f, 240.0f, 2.4f},
                      CameraCase{"Portrait", 1080, 1920, 1920.0f * 0.5f / 135.0f, 135.0f, 1.35f},
                      CameraCase{"TwiceAsWide", 1600, 600, 1.5f, 200.0f, 2.0f},
                      CameraCase{"Ultrawide", 2560, 1080, 1.6875f, 320.0f, 3.2f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScaleCamera, PortraitSeesMoreHeightThanLandscapeOfTheSameWidth) {
    Engine landscape{quiet()}, portrait{quiet()};
    // Equal widths give both screens 135 pixels a unit, so only the heights tell them apart: 304 /
    // 135 is about 2.25, 960 / 135 about 7.11.
    landscape.platform().setScreenSize(1080, 608);
    portrait.platform().setScreenSize(1080, 1920);
    float wide = fittedCamera(landscape).get<Camera>()->orthographicSize;
    float tall = fittedCamera(portrait).get<Camera>()->orthographicSize;
    EXPECT_GT(tall, wide);
    EXPECT_NEAR(tall, 7.111f, 1e-3f);
}

TEST(ScaleCamera, BattleNativeWidthShowsTheWholeMapOnEveryShape) {
    for (auto [w, h] : {std::pair{1280, 720}, {800, 600}, {2560, 1080}, {640, 360}, {720, 1280}, {900, 900}}) {
        Engine e{quiet()};
        e.platform().setScreenSize(w, h);
        // A native width of 1600 at 100 pixels a unit is 16 units. On 1280x720 that means 80
        // pixels a unit, a size of 360 / 80 = 4.5 and a width of 9 * 16 / 9 = 16.
        Camera& cam = *fittedCamera(e, {1600, 900}).get<Camera>();
        EXPECT_NEAR(cam.visibleSize().x, 16.0f, 1e-3f) << w << "x" << h;
    }
}

TEST(ScaleCamera, AResizedScreenGetsTheSameComputationAgain) {
    Engine e{quiet()};
    e.platform().setScreenSize(800, 600);
    ScaleCamera& fit = fittedCamera(e);
    Camera& cam = *fit.get<Camera>();
    e.frame();
    ASSERT_NEAR(cam.orthographicSize, 3.0f, 1e-4f);

    // From the starting pixelToUnit each time, never compounding.
    e.platform().setScreenSize(1920, 1080);
    // The new size is checked only after a frame has run, since the resize reaches the camera
    // through the engine and not through a call made here.
    e.frame();
    EXPECT_NEAR(cam.orthographicSize, 2.25f, 1e-4f);
    EXPECT_NEAR(fit.currentPixelToUnit(), 240.0f, 1e-3f);
    // 900 / 800 * 100 = 112.5 and 450 / 112.5 = 4. Scaling the previous 240 instead would give 270
    // and a size of about 1.67.
    e.platform().setScreenSize(900, 900);
    e.frame();
    EXPECT_NEAR(cam.orthographicSize, 4.0f, 1e-4f);
    EXPECT_NEAR(fit.currentPixelToUnit(), 112.5f, 1e-3f);
    // Back at the first size, the first values must return exactly; a factor carried over from the
    // two resizes before would show here.
    e.platform().setScreenSize(800, 600);
    e.frame();
    EXPECT_NEAR(cam.orthographicSize, 3.0f, 1e-4f);
    EXPECT_NEAR(fit.currentPixelToUnit(), 100.0f, 1e-3f);
}

TEST(ScaleCamera, AGoneCameraHearsNoMoreResizes) {
    Engine e{quiet()};
    e.platform().setScreenSize(800, 600);
    ScaleCamera& fit = fittedCamera(e);
    e.scene().destroy(fit.object());
    // This frame gives the removal time to take effect before the screen changes, so the resize
    // below meets a camera that is already gone.
    e.frame();
    e.platform().setScreenSize(1000, 500);
    e.frame();  // would reach freed memory if the listener outlived its camera
    SUCCEED();
}

// Dividing the screen's width by a native width of zero has no usable result, so the fit must be
// skipped: the camera keeps its default size and pixelToUnit its starting 100.
TEST(ScaleCamera, ANativeWidthOfZeroLeavesTheCameraAsItWas) {
    Engine e{quiet()};
    e.platform().setScreenSize(800, 600);
    ScaleCamera& fit = fittedCamera(e, {0, 0});
    EXPECT_FLOAT_EQ(fit.get<Camera>()->orthographicSize, Camera{}.orthographicSize);
    EXPECT_FLOAT_EQ(fit.currentPixelToUnit(), 100.0f);
}

// ---- MoveControl ------------------------------------------------------------------

class MoveControlTest : public ::testing::Test {
protected:
    // The engine is a member with an initializer, so it exists before this body runs. The frame at
    // the end gets the mover started before a test sends input, and z = 5 lets a test see that a
    // drag leaves the depth alone.
    MoveControlTest() {
        Object& o = engine.scene().create("Mover");
        o.transform().setPosition({1, 2, 5});
        mover = &o.add<MoveControl>();
        engine.frame();
    }
    Vec3 position() const { return mover->transform().position(); }
    Engine engine{quiet()};
    MoveControl* mover = nullptr;
};

TEST_F(MoveControlTest, FollowsTheFingerBySpeedTimesDtPerPixel) {
    engine.input().touchDown(1, {100, 100});
    engine.frame();
    EXPECT_EQ(position(), (Vec3{1, 2, 5}));  // a finger that just came down has not moved
    // Screen y grows downwards and world y upwards, so going from 100 to 94 counts as +6. Each
    // pixel is worth speed * dt, with 3 as the speed the component has when nobody sets it.
    engine.input().touchMove(1, {110, 94});  // right and up on the screen
    engine.frame();
    float dt = kFrameSeconds;
    EXPECT_NEAR(position().x, 1.0f + 10.0f * 3.0f * dt, 1e-5f);
    EXPECT_NEAR(position().y, 2.0f + 6.0f * 3.0f * dt, 1e-5f);
    EXPECT_FLOAT_EQ(position().z, 5.0f);
}

TEST_F(MoveControlTest, AFingerHeldStillGivesNothing) {
    engine.input().touchDown(1, {100, 100});
    engine.frame();
    engine.input().touchMove(1, {100, 100});  // reported, but no movement
    engine.frame();
    // Starting at 9 shows that GetMobile writes zeros itself; outputs left untouched would fail
    // the checks.
    float h = 9, v = 9;
    mover->GetMobile(h, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(v, 0.0f);
    engine.frame();  // no event at all: stationary
    mover->GetMobile(h, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(position(), (Vec3{1, 2, 5}));
}

TEST_F(MoveControlTest, StandsStillAtTimeScaleZero) {
    engine.setTimeScale(0.0f);
    engine.input().touchDown(1, {100, 100});
    engine.frame();
    engine.input().touchMove(1, {300, 20});
    engine.frame();
    float h = 0, v = 0;
    mover->GetMobile(h, v);
    // GetMobile gives raw pixels, 300 - 100 and 100 - 20, with neither speed nor time in them. The
    // frame step multiplies those in, and a dt of zero cancels the whole move.
    EXPECT_EQ(h, 200.0f);  // the drag is seen...
    EXPECT_EQ(v, 80.0f);
    EXPECT_EQ(position(), (Vec3{1, 2, 5}));  // ...but scaled time does not pass
}

TEST_F(MoveControlTest, TwiceTheSpeedAtFastForward) {
    engine.setTimeScale(2.0f);
    engine.input().touchDown(1, {100, 100});
    engine.frame();
    engine.input().touchMove(1, {104, 100});
    engine.frame();
    EXPECT_NEAR(position().x, 1.0f + 4.0f * 3.0f * 2.0f * kFrameSeconds, 1e-5f);
}

TEST_F(MoveControlTest, OnlyTheFirstFingerCounts) {
    engine.input().touchDown(1, {100, 100});
    engine.input().touchDown(2, {400, 100});
    engine.frame();
    // If the fingers were added up, or the last one to move were followed, these 100 pixels would
    // push x by 100 * 3 * dt.
    engine.input().touchMove(2, {500, 100});  // the second finger moves, the first rests
    engine.frame();
    EXPECT_EQ(position(), (Vec3{1, 2, 5}));
}

TEST_F(MoveControlTest, DesktopAxesFromTheKeys) {
    // One arrow and one letter are held together, so both sets of keys must feed the same pair of
    // axes: left is -1, up is +1.
    engine.input().keyDown("Left");
    engine.input().keyDown("W");
    engine.frame();
    float h = 0, v = 0;
    mover->GetDesktop(h, v);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(position(), (Vec3{1, 2, 5}));  // the frame step reads the touch source only
}

}  // namespace
