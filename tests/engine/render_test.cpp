// SPDX-License-Identifier: MIT
// The back ends drawn and heard for real: the renderer's pixels (world and UI) through
// the headless platform (software renderer, exact pixels), PNG round trips, the window platform's
// event handling on SDL's dummy video driver, and the mixer on the dummy sound driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/quiet_engine.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/image_io.h"
#include "engine/platform/platforms.h"
#include "engine/platform/renderer.h"
#include "engine/platform/turned_picture.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"

using namespace engine;
namespace ep = engine::platform;

namespace {

// Alpha is left out, so two pixels compare equal by colour alone. The channels are ints so that
// sums and differences in the tests do not wrap as bytes would.
struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

// GoogleTest uses this operator to print the colours when an expectation fails.
std::ostream& operator<<(std::ostream& os, Rgb c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// Rows are packed without padding, four bytes a pixel, top row first. In a 320 wide picture (1, 1)
// starts at byte (320 + 1) * 4 = 1284. Nothing checks the bounds, so the caller keeps x and y
// inside the picture.
Rgb at(const Image& img, int x, int y) {
    auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4u;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

// Each call makes a new, fully opaque image, so a test may change its bytes without touching
// another's. The channels are cut to bytes and must lie in 0..255.
std::shared_ptr<Image> solidImage(int w, int h, Rgb c) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
        img->rgba[i] = static_cast<std::uint8_t>(c.r);
        img->rgba[i + 1] = static_cast<std::uint8_t>(c.g);
        img->rgba[i + 2] = static_cast<std::uint8_t>(c.b);
        img->rgba[i + 3] = 255;
    }
    return img;
}

// The sprite's size in the world is its pixels divided by ppu: 20 pixels at 20 a unit make one
// unit. The pivot keeps the Sprite's default, which the position tests count on being the centre.
std::shared_ptr<Sprite> spriteOf(std::shared_ptr<Image> img, float ppu, std::string name = "s") {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->image = std::move(img);
    s->pixelsPerUnit = ppu;
    return s;
}

// Parameterised cases are named by their `name` field.
template <class P>
std::string caseName(const ::testing::TestParamInfo<P>& param) {
    // Works for a parameter type that has a name field. GoogleTest wants these names unique within
    // a suite and made of letters and digits, so a new case needs a name without spaces or dashes.
    return param.param.name;
}

// The helpers take a pixel unlike this colour as drawn, so a test picture must not use it for
// something it wants counted.
constexpr Rgb kBackground{10, 20, 30};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kNose{255, 255, 0};
constexpr Rgb kBody{0, 80, 0};


// A 320x180 headless screen looking at the origin with 20 pixels per world unit.
class RenderTest : public ::testing::Test {
protected:
    // At 20 pixels a unit the screen shows 320 / 20 = 16 by 180 / 20 = 9 world units, with the
    // origin at pixel (160, 90).
    static constexpr int kW = 320, kH = 180;
    Log log;  // outlives the engine and its platform, which write to it
    Engine engine{quiet(), ep::makeHeadlessPlatform(kW, kH, log)};
    // Points at the component made in SetUp and held by the engine's scene. It is not owned here.
    Camera* camera = nullptr;

    void SetUp() override {
        log.setEcho(false);
        Object& cam = engine.scene().create("Camera");
        camera = &cam.add<Camera>();
        // This is half the height seen, in world units: 180 pixels / (2 * 4.5) gives the 20 pixels
        // a unit that the expected coordinates rest on.
        camera->orthographicSize = 4.5f;
        camera->background = Color::rgba8(kBackground.r, kBackground.g, kBackground.b);
    }

    // Makes an object whose solid image has 20 texels a unit, so under the starting camera and at
    // scale 1 a texel covers one screen pixel. The returned reference lets the test change the
    // renderer before the picture is taken.
    SpriteRenderer& put(const std::string& name, Rgb color, Vec2 worldSize, Vec3 position) {
        Object& o = engine.scene().create(name);
        o.transform().setPosition(position);
        auto& r = o.add<SpriteRenderer>();
        int w = static_cast<int>(worldSize.x * 20), h = static_cast<int>(worldSize.y * 20);
        r.sprite = spriteOf(solidImage(w, h, color), 20.0f, name);
        return r;
    }

    // The wish has to come before the frame, since the headless platform does not draw without it.
    // Each call runs one more engine frame. The check is an EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    Image picture() {
        engine.platform().setPictureWanted(true);
        engine.frame();
        Image img;
        EXPECT_TRUE(engine.platform().capture(img));
        return img;
    }

    // Bounding box of the pixels that are not background.
    struct Box {
        // The corners start inside out, so the first pixel found sets all four. With nothing
        // drawn, count is 0 and the width and height are meaningless, so a test checks the count
        // where that can happen.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        int count = 0;
        // Both corners are inside the box, hence the added one: columns 170 to 189 are 20 wide.
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };
    // A blended edge pixel counts as drawn as soon as one channel differs from the background, so
    // boxes include soft edges.
    static Box drawn(const Image& img) {
        Box b;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (at(img, x, y) != kBackground) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }
};

TEST_F(RenderTest, ClearsWithTheCameraBackground) {
    Image img = picture();
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    EXPECT_EQ(at(img, 0, 0), kBackground);
    EXPECT_EQ(at(img, kW - 1, kH - 1), kBackground);
    // The colour helper drops alpha, so the first pixel's alpha byte is read directly: the picture
    // comes back opaque.
    EXPECT_EQ(img.rgba[3], 255);
}

TEST_F(RenderTest, SpriteLandsOnItsScreenPixels) {
    // 1x1 unit at (1, 1): centre (180, 70) on screen, 20 pixels square.
    put("box", kRed, {1, 1}, {1, 1, 0});
    Image img = picture();
    EXPECT_EQ(at(img, 170, 60), kRed);
    // The square reaches 10 pixels either side of its centre, columns 170 to 189 and rows 60 to
    // 79. The pixels just outside those edges must still be background.
    EXPECT_EQ(at(img, 189, 79), kRed);
    EXPECT_EQ(at(img, 169, 60), kBackground);
    EXPECT_EQ(at(img, 190, 79), kBackground);
    EXPECT_EQ(at(img, 170, 59), kBackground);
    EXPECT_EQ(at(img, 189, 80), kBackground);
    // 20 x 20 pixels and not one more anywhere on the screen.
    EXPECT_EQ(drawn(img).count, 400);
}

TEST_F(RenderTest, CameraPositionAndSizeMoveTheWorld) {
    // The box sits where the camera looks, so it must land mid-screen. Its 2 units now take 20
    // pixels: columns 150 to 169 and rows 80 to 99.
    camera->transform().setPosition({2, -1, -10});
    camera->orthographicSize = 9.0f;  // 10 pixels per unit now
    put("box", kRed, {2, 2}, {2, -1, 0});
    Box b = drawn(picture());
    EXPECT_EQ(b.x0, 150);
    EXPECT_EQ(b.y0, 80);
    EXPECT_EQ(b.width(), 20);
    EXPECT_EQ(b.height(), 20);
}

TEST_F(RenderTest, PivotAndScaleShapeTheRect) {
    SpriteRenderer& r = put("box", kRed, {1, 1}, {0, 0, 0});
    // The renderer holds its sprite as const, so the test gives it a copy and writes through a
    // cast. That is defined because the copy was created as a non-const Sprite. The copy still
    // shares the image.
    r.sprite = std::make_shared<Sprite>(*r.sprite);
    std::const_pointer_cast<Sprite>(r.sprite)->pivot = {0, 0};  // bottom-left at the position
    // From its bottom-left corner at (160, 90) the sprite grows right and up: 3 units are 60
    // pixels, columns 160 to 219, and 2 units are 40 pixels, rows 50 to 89.
    r.object().transform().setLocalScale({3, 2, 1});
    Box b = drawn(picture());
    EXPECT_EQ(b.x0, 160);
    EXPECT_EQ(b.y1, 89);
    EXPECT_EQ(b.width(), 60);
    EXPECT_EQ(b.height(), 40);
}

TEST_F(RenderTest, ColourAndAlphaModulateTheSprite) {
    // On a white sprite the result is the tint itself. Half of 255 is 127.5, which may round
    // either way, hence the tolerance of one.
    SpriteRenderer& r = put("box", {255, 255, 255}, {1, 1}, {0, 0, 0});
    r.color = {1.0f, 0.5f, 0.0f, 1.0f};
    Image img = picture();
    Rgb c = at(img, 160, 90);
    EXPECT_EQ(c.r, 255);
    EXPECT_NEAR(c.g, 128, 1);
    EXPECT_EQ(c.b, 0);

    // Half alpha lands midway between white and the background: (255 + 10) / 2 = 132 in red and
    // (255 + 30) / 2 = 142 in blue.
    r.color = {1.0f, 1.0f, 1.0f, 0.5f};
    c = at(picture(), 160, 90);
    EXPECT_NEAR(c.r, (255 + kBackground.r) / 2, 2);
    EXPECT_NEAR(c.b, (255 + kBackground.b) / 2, 2);
}

TEST_F(RenderTest, HiddenSpritesAreNotDrawn) {
    // Four ways to be hidden, each on its own object: a disabled component, an inactive object, a
    // scale of zero on one axis and a missing sprite. The first three have a sprite, so the single
    // message comes from the last.
    put("off", kRed, {1, 1}, {0, 0, 0}).setEnabled(false);
    put("inactive", kRed, {1, 1}, {2, 0, 0}).object().setActive(false);
    put("flat", kRed, {1, 1}, {-2, 0, 0}).object().transform().setLocalScale({0, 1, 1});
    put("empty", kRed, {1, 1}, {-3, 0, 0}).sprite = nullptr;
    EXPECT_EQ(drawn(picture()).count, 0);
    EXPECT_EQ(log.countContaining("no sprite"), 1);
    // A second frame meets the same missing sprite again and must not add a message.
    picture();
    EXPECT_EQ(log.countContaining("no sprite"), 1) << "a missing sprite is reported once";
}

// Two overlapping squares that differ in sorting order and height, with the colour expected where
// they overlap.
struct OrderCase {
    const char* name;
    int orderA;
    float yA;
    int orderB;
    float yB;
    Rgb front;  // A is red and made first, B is blue
};
// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }


// TEST_P needs the parameter interface beside the fixture, so the screen helpers and GetParam are
// both at hand.
class SortingTest : public RenderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SortingTest, FrontSpriteCoversTheOverlap) {
    const OrderCase& c = GetParam();
    put("A", kRed, {2, 2}, {0, c.yA, 0}).sortingOrder = c.orderA;
    put("B", kBlue, {2, 2}, {0, c.yB, 0}).sortingOrder = c.orderB;
    // Both squares are 40 pixels high, and row 88 lies inside them at each height used: rows 60 to
    // 99 at y = 0.5, 70 to 109 at y = 0 and 80 to 119 at y = -0.5.
    EXPECT_EQ(at(picture(), 160, 88), c.front);
}

// The cases fix the drawing rule in its order of weight: the higher sorting order wins, then the
// lower position on the map, then the one made later. In OrderBeatsHeight red is lower, yet blue's
// order puts it in front.
INSTANTIATE_TEST_SUITE_P(Render, SortingTest,
                         ::testing::Values(OrderCase{"HigherOrderOnTopThoughMadeFirst", 1, 0.0f, 0, 0.0f, kRed},
                                           OrderCase{"OrderBeatsHeight", 0, -0.5f, 1, 0.5f, kBlue},
                                           OrderCase{"LowerOnTheMapInFront", 0, 0.0f, 0, 0.25f, kRed},
                                           OrderCase{"LowerOnTheMapInFrontMadeLater", 0, 0.25f, 0, 0.0f, kBlue},
                                           OrderCase{"SameHeightLaterInFront", 0, 0.0f, 0, 0.0f, kBlue}),
                         caseName<OrderCase>);

// A top-down figure 2 x 1 units, nose (yellow) along +x in its last quarter.
std::shared_ptr<Image> figureImage() {
    // Alpha stays 255 throughout. The body keeps 30 of the 40 columns, 600 texels against the
    // nose's 200, so a test can tell the two apart by colour and by amount.
    auto img = solidImage(40, 20, kBody);
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 40; ++x) {
            auto i = static_cast<std::size_t>((y * 40 + x) * 4);
            img->rgba[i] = static_cast<std::uint8_t>(kNose.r);
            img->rgba[i + 1] = static_cast<std::uint8_t>(kNose.g);
            img->rgba[i + 2] = static_cast<std::uint8_t>(kNose.b);
        }
    return img;
}

// The expected direction is given in signs of screen offsets, where rows count downwards, so
// noseDy = 1 means the figure faces down the screen.
struct FigureCase {
    const char* name;
    Vec3 euler;
    int noseDx, noseDy;  // sign of the nose's offset from the centre on screen
};
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }


class FigureTest : public RenderTest, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(FigureTest, NoseShowsTheHeading) {
    const FigureCase& c = GetParam();
    Object& o = engine.scene().create("soldier");
    o.transform().setEulerAngles(c.euler);
    auto& r = o.add<SpriteRenderer>();
    // A figure is turned on the screen to the heading its rotation gives. The first case, 90
    // degrees about Y, would show a plain sprite edge-on, yet here the nose must be seen whole.
    r.figure = true;
    r.sprite = spriteOf(figureImage(), 20.0f);
    Image img = picture();

    // The nose's pixels are summed as offsets from the screen's centre, where the object stands.
    // Pixels blended at a turned edge match neither colour and are left out.
    double sx = 0, sy = 0;
    int nose = 0, body = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb p = at(img, x, y);
            if (p == kNose) {
                sx += x - 160;
                sy += y - 90;
                ++nose;
            } else if (p == kBody) {
                ++body;
            }
        }
    // This check must stop the test, since the sums are divided by nose below. At full size the
    // nose has 200 pixels and the body 600, so the limits leave room for blended edges.
    ASSERT_GT(nose, 100) << "the nose is seen whole, not edge-on";
    EXPECT_GT(body, 400);
    // The nose's middle lies 15 pixels from the centre, so an offset within 2 pixels is taken as
    // noise on the axis the figure does not face along.
    auto sign = [](double v) { return v > 2.0 ? 1 : v < -2.0 ? -1 : 0; };
    EXPECT_EQ(sign(sx / nose), c.noseDx);
    EXPECT_EQ(sign(sy / nose), c.noseDy);
}

// The nose lies along +x in the picture, but a figure with no rotation faces down the screen, so
// the heading is more than the picture's own rotation about Z.
INSTANTIATE_TEST_SUITE_P(Render, FigureTest,
                         ::testing::Values(FigureCase{"TurnedRightAboutY", {0, 90, -30}, 1, 0},
                                           FigureCase{"FacingLeft", {-5, -100, 15}, -1, 0},
                                           FigureCase{"AtRestFacesDown", {0, 0, 0}, 0, 1},
                                           FigureCase{"TiltedBackFacesUp", {-90, 0, 0}, 0, -1}),
                         caseName<FigureCase>);

struct TurnCase {
    const char* name;
    Vec3 euler;
    int width, height;  // screen pixels covered, +-1
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }


class TurnTest : public RenderTest, public ::testing::WithParamInterface<TurnCase> {};

// A 2 x 1 unit plain sprite (40 x 20 pixels) turned in 3D keeps its projected shape,
// never below 35% of each side, so edge-on it still shows a strip.
TEST_P(TurnTest, ProjectedShapeStaysVisible) {
    // The plate's corner pixels are what the box measures, so a slanted outline would show as a
    // larger box with less of it filled.
    const TurnCase& c = GetParam();
    put("plate", kRed, {2, 1}, {0, 0, 0}).object().transform().setEulerAngles(c.euler);
    Box b = drawn(picture());
    ASSERT_GT(b.count, 0);
    EXPECT_NEAR(b.width(), c.width, 1);
    EXPECT_NEAR(b.height(), c.height, 1);
    // At least four fifths of the box must be covered: the 14 x 20 strip needs more than 224 of
    // its 280 pixels.
    EXPECT_GT(b.count, b.width() * b.height() * 8 / 10) << "filled, not a thin outline";
}

// The floor of 35% gives 40 * 0.35 = 14 and 20 * 0.35 = 7 pixels for the edge-on cases. The 60
// degree tilt stays above it and is projected as is: 20 * cos 60 = 10.
INSTANTIATE_TEST_SUITE_P(Render, TurnTest,
                         ::testing::Values(TurnCase{"Unturned", {0, 0, 0}, 40, 20},
                                           TurnCase{"QuarterTurnAboutZIsExact", {0, 0, 90}, 20, 40},
                                           TurnCase{"EdgeOnAboutYKeepsAStrip", {0, 90, 0}, 14, 20},
                                           TurnCase{"HalfTiltAboutXProjects", {60, 0, 0}, 40, 10},
                                           TurnCase{"EdgeOnAboutXKeepsAStrip", {90, 0, 0}, 40, 7}),
                         caseName<TurnCase>);

TEST_F(RenderTest, HeadlessDrawsOnlyWhenAPictureIsWanted) {
    engine.frame();
    Image img;
    EXPECT_FALSE(engine.platform().capture(img)) << "nothing drawn yet";

    picture();
    // The new background would show at once if the next frame were drawn. The capture still
    // succeeds and hands back the last picture made, with the old colour.
    camera->background = Color::rgba8(200, 0, 0);
    engine.platform().setPictureWanted(false);
    engine.frame();
    ASSERT_TRUE(engine.platform().capture(img));
    EXPECT_EQ(at(img, 5, 5), kBackground) << "the frame after the wish was not drawn";
}

TEST_F(RenderTest, ScreenSizeChangeResizesThePicture) {
    // The size set on the platform takes effect with the next frame, and the captured picture
    // follows it.
    engine.platform().setScreenSize(200, 100);
    Image img = picture();
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 100);
}

TEST_F(RenderTest, ReplacedPicturesAreDrawnAnew) {
    SpriteRenderer& r = put("box", kRed, {1, 1}, {0, 0, 0});
    EXPECT_EQ(at(picture(), 160, 90), kRed);
    // Both images have the same size and the renderer component is the same, so the colour is what
    // shows whether the old image's texture is still in use.
    r.sprite = spriteOf(solidImage(20, 20, kBlue), 20.0f);  // the red image dies here
    EXPECT_EQ(at(picture(), 160, 90), kBlue);
}

TEST_F(RenderTest, CaptureSavesAsRgbPng) {
    put("box", kRed, {1, 1}, {0, 0, 0});
    Image img = picture();
    // The process id in the name keeps test processes running side by side from writing the same
    // file.
    auto path = (std::filesystem::temp_directory_path() / ("zb_render_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(writePng(img, path, false));
    int w = 0, h = 0, n = 0;
    // A zero for the wanted channels keeps what the file holds, so n tells whether alpha was
    // really left out.
    unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 0);
    // Removed before the checks, so that a failing ASSERT does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(n, 3);
    auto px = [&](int x, int y) {
        // The picture read back has three bytes a pixel, so the four-byte colour helper cannot be
        // used on it.
        const unsigned char* p = back + (y * w + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(160, 90), kRed);
    EXPECT_EQ(px(0, 0), kBackground);
    stbi_image_free(back);
}

TEST(ImageIo, EncodesWithAlphaAndRejectsBadInput) {
    auto img = solidImage(3, 2, kBlue);
    // An alpha of 7 in the first pixel shows whether the encoder keeps alpha. The pixel's blue
    // must come back as 255, not scaled down by it.
    img->rgba[3] = 7;
    std::vector<std::uint8_t> png = encodePng(*img, true);
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back[3], 7);
    EXPECT_EQ(back[2], 255);
    stbi_image_free(back);

    EXPECT_TRUE(encodePng(Image{}, false).empty());
    // A 4 x 4 picture needs 64 bytes and has 10. The encoder has to refuse it, since trusting the
    // size would read past the end of the data.
    Image shortData;
    shortData.width = 4;
    shortData.height = 4;
    shortData.rgba.resize(10);
    EXPECT_TRUE(encodePng(shortData, true).empty());
    // A folder that does not exist must give false from the writer, not a crash or an exception.
    EXPECT_FALSE(writePng(*img, "/nonexistent-dir/x.png", false));
}

// --- figures turned beforehand ----------------------------------------------

// Where the picture's opaque texels land in a turned copy, relative to the pivot.
struct Spread {
    double cx = 0, cy = 0;  // centre of the nose's pixels
    int nose = 0, body = 0;
};
// Walks the turned copy and averages where the nose's pixels lie. The result is in screen pixels
// from the pivot with y downwards, so it can be compared whatever size the copy was cut to.
Spread spreadOf(const ep::TurnedPicture& t) {
    Spread s;
    for (int y = 0; y < t.image.height; ++y)
        for (int x = 0; x < t.image.width; ++x) {
            const std::uint8_t* p = t.image.rgba.data() + (static_cast<std::size_t>(y * t.image.width + x)) * 4u;
            // Faded edge pixels are skipped, so the averages rest on nearly opaque ones.
            if (p[3] < 250) continue;
            Rgb c{p[0], p[1], p[2]};
            if (c == kNose) {
                // The half takes the pixel's middle. Unturned, columns 30 to 39 have their mean
                // centre at 35, and with the pivot at 20 that gives 15.
                s.cx += x + 0.5 - t.pivotX;
                s.cy += y + 0.5 - t.pivotY;
                ++s.nose;
            } else if (c == kBody) {
                ++s.body;
            }
        }
    // Without a nose pixel the centre stays at (0, 0) and nothing is divided by zero, so callers
    // check nose first.
    if (s.nose) {
        s.cx /= s.nose;
        s.cy /= s.nose;
    }
    return s;
}

struct TurnPictureCase {
    const char* name;
    float degrees, scaleX, scaleY;
    int width, height;     // of the copy, +-1
    double noseX, noseY;   // centre of the nose from the pivot, screen pixels (y down), +-1
};
void PrintTo(const TurnPictureCase& c, std::ostream* os) { *os << c.name; }

class TurnPictureTest : public ::testing::TestWithParam<TurnPictureCase> {};

// The 40 x 20 figure, nose in its last quarter (texels 30..39), pivot at its centre.
TEST_P(TurnPictureTest, NoseAndSizeFollowTheTurnAndScale) {
    const TurnPictureCase& c = GetParam();
    // Pivot as a fraction of the picture, then the angle in degrees, then the two scales. The
    // angle runs counter-clockwise as seen on the screen, so 90 points the nose up, which is a
    // negative y.
    ep::TurnedPicture t = ep::turnPicture(*figureImage(), {0.5f, 0.5f}, c.degrees, c.scaleX, c.scaleY);
    EXPECT_NEAR(t.image.width, c.width, 1);
    EXPECT_NEAR(t.image.height, c.height, 1);
    Spread s = spreadOf(t);
    ASSERT_GT(s.nose, 0);
    EXPECT_NEAR(s.cx, c.noseX, 1.0);
    EXPECT_NEAR(s.cy, c.noseY, 1.0);
    EXPECT_GT(s.body, s.nose) << "the body is three quarters of the figure";
}

// The diagonal case follows from the picture's size: (40 + 20) * cos 45 = 42.4, so 43 pixels each
// way, and the nose's 15 pixels become 15 * 0.707 = 10.6 on both axes. A negative scale mirrors
// the picture without changing its size.
INSTANTIATE_TEST_SUITE_P(
    Render, TurnPictureTest,
    ::testing::Values(TurnPictureCase{"Unturned", 0, 1, 1, 40, 20, 15, 0},
                      TurnPictureCase{"QuarterTurnPointsUp", 90, 1, 1, 20, 40, 0, -15},
                      TurnPictureCase{"HalfTurnPointsLeft", 180, 1, 1, 40, 20, -15, 0},
                      TurnPictureCase{"DownIsMinusNinety", -90, 1, 1, 20, 40, 0, 15},
                      TurnPictureCase{"DoubleSize", 0, 2, 2, 80, 40, 30, 0},
                      TurnPictureCase{"HalfSize", 0, 0.5f, 0.5f, 20, 10, 7.5, 0},
                      TurnPictureCase{"DiagonalKeepsItsArea", 45, 1, 1, 43, 43, 10.6, -10.6},
                      TurnPictureCase{"MirroredPointsLeft", 0, -1, 1, 40, 20, -15, 0}),
    caseName<TurnPictureCase>);

TEST(TurnPicture, UnturnedAtItsOwnSizeIsThePictureItself) {
    auto img = figureImage();
    ep::TurnedPicture t = ep::turnPicture(*img, {0.5f, 0.5f}, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(t.image.width, 40);
    ASSERT_EQ(t.image.height, 20);
    EXPECT_EQ(t.pivotX, 20);
    EXPECT_EQ(t.pivotY, 10);
    // Compared byte for byte: with no turn and no scaling, not even an edge may be softened by
    // resampling.
    EXPECT_EQ(t.image.rgba, img->rgba);
}

TEST(TurnPicture, CutToWhatShows) {
    // A 40 x 40 picture clear but for a 10 x 10 square in its top-left quarter.
    auto img = solidImage(40, 40, kRed);
    // Clears alpha outside columns and rows 5 to 14 and leaves the red in place, so the cut has to
    // go by alpha and not by colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 5 || x >= 15 || y < 5 || y >= 15) img->rgba[static_cast<std::size_t>((y * 40 + x) * 4 + 3)] = 0;
    ep::TurnedPicture t = ep::turnPicture(*img, {0.5f, 0.5f}, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(t.image.width, 10);
    EXPECT_EQ(t.image.height, 10);
    EXPECT_EQ(t.pivotX, 15) << "the pivot keeps its place: 20 texels in, 5 cut away";
    EXPECT_EQ(t.pivotY, 15);
    auto clear = std::make_shared<Image>(*img);
    for (std::size_t i = 3; i < clear->rgba.size(); i += 4) clear->rgba[i] = 0;
    ep::TurnedPicture none = ep::turnPicture(*clear, {0.5f, 0.5f}, 30.0f, 1.0f, 1.0f);
    // A picture with nothing to show still gives a valid image of one pixel. That keeps it apart
    // from a refused one, whose pixel data is empty.
    EXPECT_EQ(none.image.width, 1) << "nothing shows: one clear pixel";
    EXPECT_EQ(none.image.rgba[3], 0);
}

TEST(TurnPicture, EdgesFadeInTheirOwnColour) {
    // White on clear black, made smaller (several samples a pixel): a turned edge is
    // white at part alpha, never grey.
    auto img = solidImage(40, 40, {255, 255, 255});
    ep::TurnedPicture t = ep::turnPicture(*img, {0.5f, 0.5f}, 30.0f, 0.5f, 0.5f);
    int partial = 0;
    for (std::size_t i = 0; i < t.image.rgba.size(); i += 4) {
        // Fully clear pixels carry no visible colour and opaque ones are the plain inside, so the
        // partly covered edge pixels are the ones examined.
        if (t.image.rgba[i + 3] == 0 || t.image.rgba[i + 3] == 255) continue;
        ++partial;
        // Mixing in the clear surroundings by plain averaging would pull red towards 0. 254
        // instead of 255 leaves room for one step of rounding.
        EXPECT_GE(t.image.rgba[i], 254);
    }
    // Makes sure the loop found enough edge pixels to prove something. With none it would pass
    // without a single check.
    EXPECT_GT(partial, 20);
}

TEST(TurnPicture, RefusesWhatCannotBeDrawn) {
    auto img = figureImage();
    // 4 x 4 pixels need 64 bytes and this has 8, so its size and data disagree.
    Image malformed;
    malformed.width = 4;
    malformed.height = 4;
    malformed.rgba.resize(8);
    const float nan = std::nanf("");
    // The refused inputs are data that does not match its size, an empty picture, a scale of zero,
    // an angle that is not a number, an infinite scale and one that would make a copy 40 million
    // pixels wide. An empty pixel buffer is the sign of refusal.
    for (auto t : {ep::turnPicture(malformed, {0.5f, 0.5f}, 0, 1, 1), ep::turnPicture(Image{}, {0.5f, 0.5f}, 0, 1, 1),
                   ep::turnPicture(*img, {0.5f, 0.5f}, 0, 0, 1), ep::turnPicture(*img, {0.5f, 0.5f}, nan, 1, 1),
                   ep::turnPicture(*img, {0.5f, 0.5f}, 0, 1, INFINITY), ep::turnPicture(*img, {0.5f, 0.5f}, 0, 1e6f, 1)})
        EXPECT_TRUE(t.image.rgba.empty());
}

// --- UI ----------------------------------------------------------------------

// A canvas whose reference resolution is the screen (scale 1), and widgets placed by
// their top-left corner in screen pixels.
class UiTest : public RenderTest {
protected:
    // Both pointers refer to things the scene holds. SetUp fills them in, and panel uses
    // canvasObject when no parent is given.
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    void SetUp() override {
        // The base SetUp has to run as well: it makes the camera whose background the pixel checks
        // compare against, and quiets the log.
        RenderTest::SetUp();
        canvasObject = &engine.scene().create("Canvas");
        canvas = &canvasObject->add<Canvas>();
        canvas->referenceResolution = {kW, kH};
    }

    // Anchors and pivot all sit at the parent's top-left corner, so x and y are the offset from
    // it. The y is negated because the layout counts upwards. With a parent given, the offset is
    // from that parent, not from the screen.
    Object& panel(const std::string& name, Object* parent, float x, float y, float w, float h) {
        Object& o = engine.scene().create(name, parent ? parent : canvasObject);
        auto& rt = o.add<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.pivot = {0, 1};
        rt.anchoredPosition = {x, -y};
        rt.sizeDelta = {w, h};
        return o;
    }
    // No sprite is set, so the widget is a plain rectangle of its colour, and exact pixel
    // comparisons work.
    UiImage& image(const std::string& name, Object* parent, float x, float y, float w, float h, Rgb c) {
        auto& img = panel(name, parent, x, y, w, h).add<UiImage>();
        img.color = Color::rgba8(c.r, c.g, c.b);
        return img;
    }
    // White text of size 24 placed directly on the canvas. The returned reference lets a test
    // change the wording or style between two pictures.
    Text& label(const std::string& s, float x, float y, float w, float h, TextAlign align = TextAlign::MiddleCenter) {
        auto& t = panel("label", nullptr, x, y, w, h).add<Text>();
        t.text = s;
        t.fontSize = 24;
        t.align = align;
        t.color = {1, 1, 1, 1};
        return t;
    }
    // Looks at columns x0 to x1 - 1 and rows y0 to y1 - 1, the end values left out. The box found
    // is still in whole-picture coordinates, and the range must lie inside the picture.
    static Box drawnIn(const Image& img, int x0, int y0, int x1, int y1) {
        Box b;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(img, x, y) != kBackground) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }
    // Exact matches only: pixels blended at a glyph's edge are not counted.
    static int countOf(const Image& img, Rgb c) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += at(img, x, y) == c;
        return n;
    }
};

TEST_F(UiTest, PlainImageFillsItsRectOverTheWorld) {
    // 16 x 9 units at 20 pixels each cover all 320 x 180, so a pixel outside the panel must be
    // blue, and the panel must lie over the world.
    put("world", kBlue, {16, 9}, {0, 0, 0});  // the whole screen
    image("panel", nullptr, 40, 20, 100, 50, kRed);
    Image img = picture();
    EXPECT_EQ(at(img, 40, 20), kRed);
    // The panel covers columns 40 to 139 and rows 20 to 69. This is its last pixel, and the next
    // column and row already show the world.
    EXPECT_EQ(at(img, 139, 69), kRed);
    EXPECT_EQ(at(img, 39, 20), kBlue);
    EXPECT_EQ(at(img, 140, 69), kBlue);
    EXPECT_EQ(at(img, 40, 70), kBlue);
}

TEST_F(UiTest, CanvasScaleMapsReferenceToScreen) {
    // The scale is 320 / 640 = 0.5, so the rectangle (40, 20, 100, 50) lands at (20, 10) with 50 x
    // 25 pixels.
    canvas->referenceResolution = {640, 360};  // half the screen pixels per unit
    image("panel", nullptr, 40, 20, 100, 50, kRed);
    Box b = drawn(picture());
    EXPECT_EQ(b.x0, 20);
    EXPECT_EQ(b.y0, 10);
    EXPECT_EQ(b.width(), 50);
    EXPECT_EQ(b.height(), 25);
}

// A way of filling a bar, how much of it, and probe points with whether each should be filled.
struct FillCase {
    const char* name;
    FillMethod method;
    float amount;
    // Probes in the 100 x 50 rect at (40, 20), relative to its top-left corner.
    std::vector<std::pair<Vec2, bool>> filled;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public UiTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, FillsThePartGiven) {
    const FillCase& c = GetParam();
    UiImage& img = image("bar", nullptr, 40, 20, 100, 50, kRed);
    img.imageType = ImageType::Filled;
    img.fillMethod = c.method;
    img.fillAmount = c.amount;
    Image pic = picture();
    // Filled points must show the bar's red and the rest the bare background, so a part left out
    // is not drawn at all, rather than drawn darker.
    for (auto& [p, on] : c.filled)
        EXPECT_EQ(at(pic, 40 + static_cast<int>(p.x), 20 + static_cast<int>(p.y)), on ? kRed : kBackground)
            << "at " << p.x << "," << p.y;
}

// Half of 100 columns is 0 to 49, so 49 is filled and 50 is not. A vertical fill rises from the
// bottom. A radial fill starts at the top and runs clockwise, so a quarter covers the top right
// and three quarters leave the top left open. Amounts above one act as full.
INSTANTIATE_TEST_SUITE_P(
    Ui, FillTest,
    ::testing::Values(
        FillCase{"HorizontalHalfIsTheLeftHalf", FillMethod::Horizontal, 0.5f,
                 {{{0, 25}, true}, {{49, 0}, true}, {{49, 49}, true}, {{50, 25}, false}, {{99, 25}, false}}},
        FillCase{"VerticalHalfIsTheBottomHalf", FillMethod::Vertical, 0.5f,
                 {{{50, 49}, true}, {{0, 25}, true}, {{99, 25}, true}, {{50, 24}, false}, {{50, 0}, false}}},
        FillCase{"RadialQuarterIsTopRight", FillMethod::Radial360, 0.25f,
                 {{{75, 10}, true}, {{95, 22}, true}, {{25, 10}, false}, {{75, 40}, false}, {{25, 40}, false}}},
        FillCase{"RadialThreeQuartersLeavesTopLeft", FillMethod::Radial360, 0.75f,
                 {{{75, 10}, true}, {{75, 40}, true}, {{25, 40}, true}, {{25, 10}, false}}},
        FillCase{"EmptyDrawsNothing", FillMethod::Horizontal, 0.0f, {{{0, 0}, false}, {{50, 25}, false}}},
        FillCase{"OverfullDrawsAll", FillMethod::Horizontal, 1.5f, {{{0, 0}, true}, {{99, 49}, true}}}),
    caseName<FillCase>);

TEST_F(UiTest, SlicedKeepsBordersAndStretchesTheMiddle) {
    // 30 x 30 picture: a 10-texel blue frame around a red middle.
    auto pic = solidImage(30, 30, kRed);
    // Paints the outer 10 texels on each side blue by changing red and blue. Green is already 0
    // and alpha stays 255.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (x < 10 || x >= 20 || y < 10 || y >= 20) {
                auto i = static_cast<std::size_t>((y * 30 + x) * 4);
                pic->rgba[i] = 0;
                pic->rgba[i + 2] = 255;
            }
    auto sprite = spriteOf(pic, 100.0f, "frame");
    // The four borders are given in the picture's own texels and match the painted frame.
    sprite->sliceLeft = sprite->sliceRight = sprite->sliceTop = sprite->sliceBottom = 10;
    // A white tint leaves the picture's colours as they are.
    UiImage& img = image("frame", nullptr, 40, 20, 200, 100, {255, 255, 255});
    img.sprite = sprite;
    img.imageType = ImageType::Sliced;
    Image sliced = picture();
    // The rectangle covers columns 40 to 239 and rows 20 to 119. Ten-pixel borders put blue in
    // columns 40 to 49 and 230 to 239 and in rows 20 to 29 and 110 to 119, and the probes sit five
    // pixels either side of these edges.
    EXPECT_EQ(at(sliced, 45, 70), kBlue);
    EXPECT_EQ(at(sliced, 55, 70), kRed) << "the border stays 10 pixels wide";
    EXPECT_EQ(at(sliced, 234, 70), kBlue);
    EXPECT_EQ(at(sliced, 225, 70), kRed);
    EXPECT_EQ(at(sliced, 140, 25), kBlue);
    EXPECT_EQ(at(sliced, 140, 35), kRed);
    EXPECT_EQ(at(sliced, 140, 115), kBlue);

    // Stretched whole, the 10-texel border becomes 10 * 200 / 30, about 66 pixels wide, so column
    // 55 turns from red to blue.
    img.imageType = ImageType::Simple;
    EXPECT_EQ(at(picture(), 55, 70), kBlue) << "stretched whole, the border grows";
}

TEST_F(UiTest, GroupAlphaMultipliesDownTheTree) {
    // A panel with no image of its own, there to carry the group's alpha down to its children.
    Object& outer = panel("outer", nullptr, 0, 0, kW, kH);
    outer.add<Group>().alpha = 0.5f;
    image("half", &outer, 0, 0, 100, 50, {255, 255, 255});
    Object& inner = panel("inner", &outer, 150, 0, 100, 50);
    inner.add<Group>().alpha = 0.5f;
    image("quarter", &inner, 0, 0, 100, 50, {255, 255, 255});
    Image img = picture();
    // Under one group the white shows at 0.5: 10 + 245 / 2 = 132 in red. Under both it shows at
    // 0.5 * 0.5 = 0.25: 10 + 245 / 4 = 71.
    Rgb half = at(img, 50, 25), quarter = at(img, 200, 25);
    EXPECT_NEAR(half.r, kBackground.r + (255 - kBackground.r) / 2, 2);
    EXPECT_NEAR(half.b, kBackground.b + (255 - kBackground.b) / 2, 2);
    EXPECT_NEAR(quarter.r, kBackground.r + (255 - kBackground.r) / 4, 2);
}

TEST_F(UiTest, ButtonTintColoursItsGraphic) {
    UiImage& img = image("button", nullptr, 0, 0, 100, 50, {255, 255, 255});
    Button& button = img.object().add<Button>();
    // The button colours the graphic it is pointed at, even one on its own object. The image is
    // white, so the pixel shows the button's colour unchanged.
    button.targetGraphic = &img;
    button.normalColor = {1, 0, 0, 1};
    EXPECT_EQ(at(picture(), 50, 25), kRed);
    // Turning the button off between frames is enough for the next picture to use the disabled
    // colour.
    button.interactable = false;
    button.disabledColor = {0, 0, 1, 1};
    EXPECT_EQ(at(picture(), 50, 25), kBlue);
}

TEST_F(UiTest, ScaleZeroHidesAPanelAndItsChildren) {
    UiImage& back = image("panel", nullptr, 0, 0, 200, 100, kRed);
    image("child", &back.object(), 10, 10, 50, 50, kBlue);
    // The zero scale is set on the parent alone, so an empty screen shows that the child takes it
    // over. Restoring the scale brings both back without making them again.
    back.object().transform().setLocalScale({0, 0, 1});
    EXPECT_EQ(drawn(picture()).count, 0);
    back.object().transform().setLocalScale({1, 1, 1});
    Image img = picture();
    EXPECT_EQ(at(img, 30, 30), kBlue) << "a child draws over its parent";
    EXPECT_EQ(at(img, 150, 80), kRed);
}

TEST_F(UiTest, CanvasesDrawBySortOrderThenHierarchy) {
    image("early", nullptr, 0, 0, 100, 100, kRed);
    image("later sibling", nullptr, 50, 0, 100, 100, kBlue);
    // A second root canvas with the same reference size, so its widgets use the same screen
    // coordinates as the first.
    Object& front = engine.scene().create("Front canvas");
    front.add<Canvas>().referenceResolution = {kW, kH};
    canvas->sortOrder = 0;
    front.get<Canvas>()->sortOrder = 1;
    auto& overlay = engine.scene().create("overlay", &front).add<RectTransform>();
    // Anchors and pivot at the top-left corner with no offset set put the 30 x 30 overlay at the
    // screen's corner, over the red image.
    overlay.anchorMin = overlay.anchorMax = overlay.pivot = {0, 1};
    overlay.sizeDelta = {30, 30};
    overlay.object().add<UiImage>().color = Color::rgba8(kNose.r, kNose.g, kNose.b);
    Image img = picture();
    EXPECT_EQ(at(img, 75, 50), kBlue);
    // Column 25 is covered by the first sibling alone and column 75 by both, so the two probes
    // show that the later sibling draws on top.
    EXPECT_EQ(at(img, 25, 50), kRed);
    EXPECT_EQ(at(img, 10, 10), kNose);

    // The first canvas has order 0, so a negative order moves this whole canvas beneath it and the
    // red image covers the overlay.
    front.get<Canvas>()->sortOrder = -1;  // now under the first canvas
    EXPECT_EQ(at(picture(), 10, 10), kRed);
}

// A renderer of its own drawing the test's engine on a software surface of the
// screen's size, so two renderers with other options draw the same frame side by side.
class OwnRenderer {
public:
    // Each step depends on the one before it. If one fails, the later members stay null and draw
    // returns an image without pixels, which the test checks before going on.
    OwnRenderer(Log& log, ep::RendererOptions options, int w, int h) : w_(w), h_(h) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
        if (sdl_) renderer_ = std::make_unique<ep::Renderer>(sdl_, log, ep::FontFiles{}, options);
    }
    // Taken apart in reverse: the renderer uses the SDL renderer, which in turn draws on the
    // surface. Freeing either of those first would leave the one above it with a dangling pointer.
    ~OwnRenderer() {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // Draws the engine's present state without running a frame, so two of these can be called one
    // after the other and see the same scene.
    Image draw(Engine& e) {
        Image out;
        if (!renderer_) return out;
        renderer_->draw(e, w_, h_);
        EXPECT_TRUE(renderer_->readPixels(out, w_, h_));
        return out;
    }
    // Valid only once construction has succeeded, since it dereferences the pointer unchecked.
    ep::Renderer& renderer() { return *renderer_; }

private:
    int w_, h_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<ep::Renderer> renderer_;
};

// Pictures of different size give 256, more than two bytes can ever differ by, so they fail any
// limit a test sets.
int worstChannel(const Image& a, const Image& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i])));
    return a.rgba.size() == b.rgba.size() ? worst : 256;
}

// The HUD copied from layers shows, frame after frame, what drawing every widget shows:
// over a world that moves beneath it, as a label changes, a bar fades and hides.
TEST_F(UiTest, HudLayersShowWhatDrawingEveryWidgetShows) {
    SpriteRenderer& world = put("world", kBlue, {6, 4}, {0, 0, 0});
    UiImage& bar = image("bar", nullptr, 0, 0, kW, 40, {200, 200, 200});
    bar.color.a = 0.5f;
    image("badge", &bar.object(), 10, 5, 30, 30, kRed);
    Text& count = label("600", 100, 0, 120, 40);
    // The reference renderer has the layer cache off and draws each widget in every frame.
    ep::RendererOptions direct;
    direct.cacheUi = false;
    OwnRenderer layered(log, {}, kW, kH), plain(log, direct, kW, kH);
    // This is also the first frame the layered renderer sees, so the first step below is its
    // second with the same content.
    ASSERT_TRUE(layered.draw(engine).width == kW) << "no software renderer";

    // The steps run in order on the same scene and build on each other: the faded bar is the one
    // hidden later. Moving or removing a step changes what the following ones expect.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool copied;  // no part drawn into its layer anew
    };
    // Content is put into a layer once it has been the same for two frames, and copied from then
    // on. A changed label or bar therefore adds no layer in its first frame, and the next
    // unchanged frame does.
    const Step steps[] = {
        {"stays", {}, false},  // the second frame alike: the layers are drawn
        {"copied", {}, true},
        {"label changes", [&] { count.text = "610"; }, true},  // drawn directly, the bar still copied
        {"label stays", {}, false},
        {"copied again", {}, true},
        {"world moves beneath", [&] { world.object().transform().setPosition({3, 2, 0}); }, true},
        {"bar fades", [&] { bar.color.a = 0.25f; }, true},
        {"bar stays faded", {}, false},
        {"bar hidden", [&] { bar.object().transform().setLocalScale({0, 0, 1}); }, true},
        {"bar stays hidden", {}, true},  // nothing of it to draw
    };
    for (const Step& step : steps) {
        // Steps without a change hold an empty function, which tests false; calling it would
        // throw.
        if (step.change) step.change();
        // The counter runs on for the renderer's whole life, so it is read before the draw and
        // compared after it.
        const std::uint64_t before = layered.renderer().layersDrawn();
        Image got = layered.draw(engine), want = plain.draw(engine);
        // Going by way of a layer may round a blended channel differently, so a difference of up
        // to 2 passes.
        EXPECT_LE(worstChannel(got, want), 2) << step.what;
        if (step.copied) EXPECT_EQ(layered.renderer().layersDrawn(), before) << step.what;
        else EXPECT_GT(layered.renderer().layersDrawn(), before) << step.what;
    }
}

TEST_F(UiTest, TextDrawsInsideItsRect) {
    // The rectangle covers columns 60 to 259 and rows 40 to 99, so its middle is (160, 70).
    label("FUMAÇA", 60, 40, 200, 60);
    Image img = picture();
    Box inside = drawnIn(img, 60, 40, 260, 100);
    EXPECT_GT(inside.count, 100);
    // The count over the whole screen equals the count inside the rectangle, so not one pixel is
    // drawn outside it.
    EXPECT_EQ(drawn(img).count, inside.count) << "nothing outside the rect";
    EXPECT_NEAR((inside.x0 + inside.x1) / 2, 160, 3) << "centred";
    // The tolerance is there because the box follows the glyphs' ink, and the cedilla reaches
    // below the capitals.
    EXPECT_NEAR((inside.y0 + inside.y1) / 2, 70, 4);
}

TEST_F(UiTest, AccentsAreDrawnAsTheirOwnGlyphs) {
    Text& t = label("JA", 60, 40, 200, 60);
    Box plain = drawn(picture());
    t.text = "JÁ";
    Box accented = drawn(picture());
    // A smaller row number is higher on the screen. If the accented letter were drawn as a plain
    // one, both boxes would start at the same row.
    EXPECT_LT(accented.y0, plain.y0) << "the accent stands above the capitals";
    t.text = "FUMACA";
    Box c = drawn(picture());
    t.text = "FUMAÇA";
    // The two words differ in the cedilla alone, so a lower bottom edge can come only from it.
    EXPECT_GT(drawn(picture()).y1, c.y1) << "the cedilla hangs below the line";
}

struct AlignCase {
    const char* name;
    TextAlign align;
    int column, row;  // third of the rect the text's middle falls in
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class AlignTest : public UiTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, TextSitsWhereAligned) {
    const AlignCase& c = GetParam();
    // Wrapping is off, so the word stays on a single line whose middle can be placed in a third of
    // the rectangle.
    label("ZAMBOREL", 10, 10, 300, 160, c.align).wrap = false;
    Box b = drawn(picture());
    ASSERT_GT(b.count, 0);
    // The rectangle starts at 10 and is 300 wide, so a third is 100 pixels: a middle at 160 gives
    // 150 / 100 = 1, the centre column.
    EXPECT_EQ(((b.x0 + b.x1) / 2 - 10) / 100, c.column);
    // The height of 160 does not divide by three, so the offset is multiplied first: a middle at
    // row 90 gives 80 * 3 / 160 = 1.
    EXPECT_EQ(((b.y0 + b.y1) / 2 - 10) * 3 / 160, c.row);
}

INSTANTIATE_TEST_SUITE_P(Ui, AlignTest,
                         ::testing::Values(AlignCase{"UpperLeft", TextAlign::UpperLeft, 0, 0},
                                           AlignCase{"MiddleCenter", TextAlign::MiddleCenter, 1, 1},
                                           AlignCase{"LowerRight", TextAlign::LowerRight, 2, 2},
                                           AlignCase{"MiddleRight", TextAlign::MiddleRight, 2, 1}),
                         caseName<AlignCase>);

TEST_F(UiTest, WrappedTextBreaksIntoLines) {
    Text& t = label("JÁ VIU ZAMBOREL?", 10, 10, 120, 160, TextAlign::UpperLeft);
    t.wrap = false;
    Box one = drawn(picture());
    t.wrap = true;
    Box wrapped = drawn(picture());
    // Makes sure there is something to wrap. If the line fitted in 120 pixels, the checks below
    // would say nothing.
    EXPECT_GT(one.width(), 120) << "one line is wider than the rect";
    // The rectangle ends at column 10 + 120 = 130, and the wrapped text must stay within it.
    EXPECT_LE(wrapped.x1, 130);
    // More than one and a half times the height of a single line means there are at least two.
    EXPECT_GT(wrapped.height(), one.height() * 3 / 2);
}

TEST_F(UiTest, OutlineAndShadowSurroundTheGlyphs) {
    Text& t = label("MÁXIMO", 20, 20, 280, 100);
    t.color = Color::rgba8(kRed.r, kRed.g, kRed.b);
    // Before an outline is set, the outline's colour appears nowhere, so the later count is due to
    // the outline alone.
    EXPECT_EQ(countOf(picture(), kNose), 0);
    t.outlineColor = Color::rgba8(kNose.r, kNose.g, kNose.b);
    t.outlineWidth = 2;
    Image outlined = picture();
    EXPECT_GT(countOf(outlined, kNose), 100);
    EXPECT_GT(countOf(outlined, kRed), 50) << "the text itself stays on top";

    // The outline is switched off again, so the two boxes that follow differ by the shadow only.
    t.outlineWidth = 0;
    Box plain = drawn(picture());
    t.shadow = true;
    Box shadowed = drawn(picture());
    // The shadow falls to the right and down, so the box grows at both those edges.
    EXPECT_GT(shadowed.x1, plain.x1);
    EXPECT_GT(shadowed.y1, plain.y1);
}

TEST_F(UiTest, FocusedFieldShowsACaret) {
    Object& box = panel("name", nullptr, 20, 20, 200, 40);
    auto& field = box.add<InputField>();
    Object& textObject = panel("text", &box, 0, 0, 200, 40);
    Text& shown = textObject.add<Text>();
    shown.align = TextAlign::MiddleLeft;
    shown.fontSize = 24;
    // The field shows its content through a Text on a child object and needs this link to it.
    field.textComponent = &shown;
    Image img = picture();
    EXPECT_EQ(drawn(img).count, 0) << "empty and unfocused: nothing";

    field.focused = true;
    Box caret = drawn(picture());
    ASSERT_GT(caret.count, 0);
    // With no text yet, the caret is all there is to measure: at most 3 pixels wide, at the left
    // edge of the text's rectangle.
    EXPECT_LE(caret.width(), 3);
    EXPECT_EQ(caret.x0, 20);

    // The accented letter takes two bytes in UTF-8. The caret has to stand after its glyph.
    field.setText("Zé");
    Box typed = drawn(picture());
    EXPECT_GT(typed.x1 - typed.x0, 10);
    field.focused = false;
    Box unfocused = drawn(picture());
    // Losing focus takes away the caret but not the text, so the right edge moves back.
    EXPECT_GT(typed.x1, unfocused.x1) << "the caret stands after the text";
}

TEST_F(UiTest, PlaceholderIsDimmed) {
    Object& box = panel("name", nullptr, 20, 20, 200, 40);
    auto& field = box.add<InputField>();
    field.placeholder = "NOME";
    Text& shown = panel("text", &box, 0, 0, 200, 40).add<Text>();
    field.textComponent = &shown;
    // The field itself holds no text and the shown text equals the placeholder, which is the state
    // that should be drawn dimmed.
    shown.text = "NOME";
    int brightest = 0;
    Image img = picture();
    // Takes the brightest red over the field's rectangle, because glyph edges are darker than
    // their middles. White at half alpha gives about (255 + 10) / 2 = 132, between the limits,
    // while full white would be 255.
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 220; ++x) brightest = std::max(brightest, at(img, x, y).r);
    EXPECT_GT(brightest, 60);
    EXPECT_LT(brightest, 160) << "half alpha over the background";
}

TEST(UiFonts, MissingFontSkipsTextAndSaysSoOnce) {
    Log log;
    log.setEcho(false);
    // Neither path exists, so loading the font fails when the label is to be drawn.
    ep::FontFiles none{"/nonexistent/regular.ttf", "/nonexistent/bold.ttf"};
    Engine engine{quiet(), ep::makeHeadlessPlatform(160, 90, log, none)};
    Object& root = engine.scene().create("Canvas");
    root.add<Canvas>().referenceResolution = {160, 90};
    Object& o = engine.scene().create("label", &root);
    o.add<RectTransform>().stretch();
    o.add<Text>().text = "FUMAÇA";
    Object& p = engine.scene().create("panel", &root);
    // The panel sits in the middle of the 160 x 90 screen, so its 20 x 20 pixels cover the probe
    // at (80, 45).
    p.add<RectTransform>().sizeDelta = {20, 20};
    p.add<UiImage>().color = {1, 0, 0, 1};
    engine.platform().setPictureWanted(true);
    // Three frames meet the same missing font, yet the message below is counted once.
    engine.frames(3);
    Image img;
    ASSERT_TRUE(engine.platform().capture(img));
    EXPECT_EQ(at(img, 80, 45), kRed) << "the rest of the UI still draws";
    EXPECT_EQ(log.countContaining("cannot load"), 1);
}

// --- sound -----------------------------------------------------------------

std::shared_ptr<AudioClip> tone(const std::string& name, int samples = 4410) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        clip->samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05));
    return clip;
}

// Runs each test on the mixer over SDL's dummy driver, so no sound hardware is needed. The driver
// has to be chosen in the environment before the device is made.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.setEcho(false);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        device = ep::makeAudioDevice(log);
        ASSERT_TRUE(device);
        // The recording device is what comes back when no sound device opens. Without this check
        // the tests could pass on it and never touch the mixer.
        ASSERT_EQ(dynamic_cast<RecordingAudioDevice*>(device.get()), nullptr) << "the dummy driver opens a mixer";
    }
    // The environment belongs to the whole process, so the setting is taken back for the tests
    // that follow.
    void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
    // Declared before the device, so it is destroyed after it and stays valid for as long as the
    // device may write to it.
    Log log;
    std::unique_ptr<AudioDevice> device;
};

TEST_F(MixerTest, PlaysStopsAndCounts) {
    auto clip = tone("Voz1");
    int voice = device->play(clip, 0.8f, 1.0f, true);
    ASSERT_GT(voice, 0);
    EXPECT_TRUE(device->isPlaying(voice));
    device->setVolume(voice, 0.2f);
    EXPECT_TRUE(device->isPlaying(voice));
    device->stop(voice);
    EXPECT_FALSE(device->isPlaying(voice));
    device->play(clip, 1.0f, 1.5f, false);
    // Plays are counted by clip name when they start, so the stopped voice still counts beside the
    // second one.
    EXPECT_EQ(device->playCount("Voz1"), 2);
    // Zero is the answer for a missing clip. Real voice ids are above zero, so a caller can tell
    // the two apart.
    EXPECT_EQ(device->play(nullptr, 1.0f, 1.0f, false), 0);
}

TEST_F(MixerTest, OldVoiceIdNeverReachesTheSoundOnItsChannel) {
    // The first sound is stopped before the second starts, so its channel is free to be used
    // again. The second must still get an id of its own.
    int first = device->play(tone("tiro"), 1.0f, 1.0f, true);
    device->stop(first);
    int second = device->play(tone("granada"), 1.0f, 0.7f, true);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(device->isPlaying(first));
    // Stopping by the old id must do nothing. If ids named channels directly, this would cut off
    // the second sound.
    device->stop(first);
    EXPECT_TRUE(device->isPlaying(second));
}

TEST_F(MixerTest, ManyVoicesPlayAtOnce) {
    auto clip = tone("fumaca");
    std::vector<int> voices;
    // Eight voices share one clip, each at a different rate from 1.0 to 1.7, and must be tracked
    // one by one.
    for (int i = 0; i < 8; ++i) voices.push_back(device->play(clip, 1.0f, 1.0f + 0.1f * static_cast<float>(i), true));
    for (int v : voices) EXPECT_TRUE(device->isPlaying(v));
    device->stop(voices[3]);
    // Stopping the voice at index 3 leaves the other seven sounding.
    for (std::size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(device->isPlaying(voices[i]), i != 3);
}

TEST(MixerFallback, MissingDeviceFallsBackSilently) {
    Log log;
    log.setEcho(false);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto device = ep::makeAudioDevice(log);
    ::unsetenv("SDL_AUDIODRIVER");
    // A device is returned even when the driver is unknown, so callers need no special case for a
    // machine without sound.
    ASSERT_NE(dynamic_cast<RecordingAudioDevice*>(device.get()), nullptr);
    EXPECT_EQ(log.countContaining("no sound device"), 1);
    // The message is the last one logged and is only information: a missing sound device is not
    // treated as an error.
    EXPECT_EQ(log.history().back().level, LogLevel::Info);
    int voice = device->play(tone("Voz2"), 1.0f, 1.0f, false);
    EXPECT_GT(voice, 0);
    // The fallback still hands out voice ids and counts plays, though nothing is heard.
    EXPECT_EQ(device->playCount("Voz2"), 1);
}

// --- the window back end on SDL's dummy video driver -------------------------

class WindowTest : public ::testing::Test {
protected:
    // The drivers are chosen before the platform is made. A failed ASSERT here keeps the test body
    // from running with null pointers.
    void SetUp() override {
        log.setEcho(false);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ep::WindowOptions options;
        options.width = 400;
        options.height = 240;
        auto p = ep::makeWindowPlatform(options, log);
        ASSERT_TRUE(p) << "the dummy driver opens a window";
        // The plain pointer is taken before ownership moves into the engine. It stays valid until
        // the engine is destroyed.
        platform = p.get();
        engine = std::make_unique<Engine>(quiet(), std::move(p));
    }
    void TearDown() override {
        // The engine goes first, and its window with it, while the environment still names the
        // drivers it was opened with.
        engine.reset();
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
    }
    // SDL answers 1 when the event is queued, 0 when a filter drops it and a negative number on
    // error. The event is handled in the next engine frame, not here.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Zeroes the event, then fills the button member of the union. The which value tells a real
    // mouse from the copy SDL makes of a touch.
    static SDL_Event mouse(Uint32 type, Uint32 which) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 100;
        e.button.y = 60;
        return e;
    }
    // Finger positions are fractions of the window: 0.25 of 400 x 240 is (100, 60), the same point
    // the mouse helper uses, so the two can stand for a single tap.
    static SDL_Event finger(Uint32 type, SDL_TouchID touch) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = 7;
        e.tfinger.x = 0.25f;
        e.tfinger.y = 0.25f;
        return e;
    }
    // Sets the key symbol and leaves the scancode at zero, so keys in these tests are told apart
    // by symbol.
    static SDL_Event key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        return e;
    }
    // Counts the presses the engine recorded in its latest frame, which is how a tap counted twice
    // would show.
    int downs() const {
        int n = 0;
        for (const PointerEvent& p : engine->input().pointerEvents()) n += p.type == PointerEvent::Type::Down;
        return n;
    }
    Log log;
    Platform* platform = nullptr;
    std::unique_ptr<Engine> engine;
};

// A window closed at once, while its sound device may still be opening on a worker:
// the device goes before SDL is shut down, every time.
TEST(WindowClosedAtOnce, ClosesCleanlyWhileItsSoundIsStillOpening) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log log;
    log.setEcho(false);
    // The clash depends on timing, so the opening and closing is repeated. Each round's platform
    // is destroyed at the end of the loop body, perhaps before its sound is ready.
    for (int i = 0; i < 20; ++i) {
        ep::WindowOptions options;
        options.width = 320;
        options.height = 200;
        auto platform = ep::makeWindowPlatform(options, log);
        ASSERT_TRUE(platform);
    }
    // SDL returns a mask of the subsystems still running, so zero means that none was left open.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "the last window out shuts SDL down whole";
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
}

// With no session bus named, SDL would fork a helper to look for one from a process
// with threads, which can hang; a bus the player has is left as it is.
TEST(SessionBus, AnAbsentBusIsNamedAbsentAndAPresentOneIsKept) {
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, because the pointer from getenv may stop being valid when the variable is
    // set below. Afterwards the pointer is only compared with null.
    const std::string saved = before ? before : "";
    struct Case {
        const char* given;  // nullptr: not in the environment
        const char* after;
    } cases[] = {{nullptr, "disabled:"}, {"", "disabled:"}, {"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"}};
    for (const Case& c : cases) {
        if (c.given) ::setenv("DBUS_SESSION_BUS_ADDRESS", c.given, 1);
        else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ep::keepOffAbsentSessionBus();
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Streaming a null C string is not allowed, so the absent case prints a word of its own.
        EXPECT_STREQ(now, c.after) << "given " << (c.given ? c.given : "(none)");
    }
    // Puts back what the process started with, and keeps a variable that was absent apart from one
    // that was set but empty.
    if (before) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(WindowTest, OpensAtTheAskedSizeAndCapturesOnRequest) {
    EXPECT_EQ(platform->screenWidth(), 400);
    EXPECT_EQ(platform->screenHeight(), 240);
    Object& cam = engine->scene().create("Camera");
    // Only the background is set: the test needs a known colour, not a particular view.
    cam.add<Camera>().background = Color::rgba8(kBackground.r, kBackground.g, kBackground.b);
    Image img;
    engine->frame();
    EXPECT_FALSE(platform->capture(img)) << "no read-back unless a picture is wanted";
    platform->setPictureWanted(true);
    engine->frame();
    ASSERT_TRUE(platform->capture(img));
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 240);
    EXPECT_EQ(at(img, 200, 120), kBackground);
}

// SDL can report one tap twice, once as a finger and once as a mouse, with one of the two marked
// as made up from the other. The cases cover both directions.
struct TapCase {
    const char* name;
    bool realMouse, realFinger;  // which of the pair is not SDL's synthetic copy
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }


class TapTest : public WindowTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTest, OneTapCountsOnce) {
    const TapCase& c = GetParam();
    // SDL_MOUSE_TOUCHID marks a finger event made from the mouse, and SDL_TOUCH_MOUSEID a mouse
    // event made from a touch. The ids 3 and 0 stand for real devices. Both events arrive before
    // the same frame.
    push(finger(SDL_FINGERDOWN, c.realFinger ? 3 : SDL_MOUSE_TOUCHID));
    push(mouse(SDL_MOUSEBUTTONDOWN, c.realMouse ? 0 : SDL_TOUCH_MOUSEID));
    engine->frame();
    EXPECT_EQ(downs(), 1);
    EXPECT_TRUE(engine->input().pointerWentDown());
    EXPECT_EQ(engine->input().pointerPosition(), (Vec2{100, 60})) << "a quarter of the 400 x 240 window";
    // A finger copied from the mouse must not count as a touch.
    EXPECT_EQ(engine->input().touchCount(), c.realFinger ? 1 : 0);

    // The release comes as a pair as well. After it the pointer must be free, with no press left
    // over from the copy.
    push(finger(SDL_FINGERUP, c.realFinger ? 3 : SDL_MOUSE_TOUCHID));
    push(mouse(SDL_MOUSEBUTTONUP, c.realMouse ? 0 : SDL_TOUCH_MOUSEID));
    engine->frame();
    EXPECT_TRUE(engine->input().pointerWentUp());
    EXPECT_FALSE(engine->input().pointerHeld());
}

INSTANTIATE_TEST_SUITE_P(Window, TapTest,
                         ::testing::Values(TapCase{"FingerWithSyntheticMouse", false, true},
                                           TapCase{"MouseWithSyntheticFinger", true, false}),
                         caseName<TapCase>);

TEST_F(WindowTest, KeysTextAndQuit) {
    // Pairs each SDL key symbol with the name the engine's input uses for it.
    struct {
        SDL_Keycode sym;
        const char* name;
    } keys[] = {{SDLK_LEFT, "Left"},       {SDLK_a, "A"},      {SDLK_7, "7"},
                {SDLK_SPACE, "Space"},     {SDLK_ESCAPE, "Escape"}, {SDLK_RETURN, "Return"},
                {SDLK_BACKSPACE, "Backspace"}, {SDLK_KP_PLUS, "KeypadPlus"}, {SDLK_KP_MINUS, "KeypadMinus"}};
    // The keys are all pressed before one frame, so each must be kept and none may replace
    // another.
    for (auto& k : keys) push(key(SDL_KEYDOWN, k.sym));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds a fixed-size array, so the string is copied with a bound and always ends in
    // a zero. Typed text comes as its own event, apart from the key presses.
    SDL_strlcpy(text.text.text, "ç", sizeof(text.text.text));
    push(text);
    engine->frame();
    for (auto& k : keys) EXPECT_TRUE(engine->input().keyWentDown(k.name)) << k.name;
    // Left alone drives the axis to -1. The opposite arrow is not pressed.
    EXPECT_EQ(engine->input().axis("Horizontal"), -1.0f);
    EXPECT_EQ(engine->input().text(), "ç");

    push(key(SDL_KEYUP, SDLK_LEFT));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    engine->frame();
    // Only the Left key is released here, in the same frame that brings the request to quit.
    EXPECT_FALSE(engine->input().key("Left"));
    EXPECT_TRUE(platform->quitRequested());
}

TEST_F(WindowTest, ResizeChangesTheScreenSize) {
    SDL_Window* window = nullptr;
    // The platform does not give out its SDL window, so it is looked up by id. Ids start at 1 and
    // grow with each window opened in the process, so earlier tests shift the number and several
    // are tried.
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 320, 200);
    // The new size reaches the platform as a window event, which is handled during a frame, so one
    // must run before the size is read.
    engine->frame();
    EXPECT_EQ(platform->screenWidth(), 320);
    EXPECT_EQ(platform->screenHeight(), 200);
    platform->setPictureWanted(true);
    engine->frame();
    Image img;
    ASSERT_TRUE(platform->capture(img));
    EXPECT_EQ(img.width, 320);
}

// (openUrl is left out: on a desktop it would start a browser.)
TEST_F(WindowTest, KeepScreenOn) {
    platform->keepScreenOn(true);
    // Checks the platform's own record as well as SDL's real state, so a flag that is set without
    // calling SDL would be caught.
    EXPECT_TRUE(platform->screenKeptOn());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    platform->keepScreenOn(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowTest, SaysHowItDraws) {
    // No GPU device behind the dummy driver: the window draws in software, and says why.
    EXPECT_EQ(log.countContaining("drawing in software"), 1);
}

// A drawing choice forced in the options and the piece of log text that must appear exactly once
// for it.
struct DrawingCase {
    const char* name;
    ep::Drawing drawing;
    const char* said;
};
void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

class DrawingChoiceTest : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingChoiceTest, ForcedChoiceIsLoggedAndDraws) {
    Log log;
    log.setEcho(false);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ep::WindowOptions options;
    options.drawing = GetParam().drawing;
    auto p = ep::makeWindowPlatform(options, log);
    ASSERT_TRUE(p);
    // Declared after the log, so the engine and its window are gone before the log they write to.
    Engine e(quiet(), std::move(p));
    e.platform().setPictureWanted(true);
    e.frame();
    Image img;
    // A picture must come out in either case, even when the forced choice cannot be met.
    EXPECT_TRUE(e.platform().capture(img));
    EXPECT_EQ(log.countContaining(GetParam().said), 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
}

INSTANTIATE_TEST_SUITE_P(Window, DrawingChoiceTest,
                         ::testing::Values(DrawingCase{"Software", ep::Drawing::Software, "--renderer software"},
                                           // The dummy driver has no GL: the window still opens and draws.
                                           DrawingCase{"GpuWithoutOne", ep::Drawing::Gpu, "no GPU renderer"}),
                         caseName<DrawingCase>);

// The match ignores case, as the capitals of LLVMPIPE show, and the word LLVM alone is not enough:
// a hardware driver's string may name it too.
TEST(SoftwareRasterizer, KnownByItsRendererString) {
    struct {
        const char* name;
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Software Rasterizer (swrast)", true},
                 {"LLVMPIPE", true},
                 {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
                 {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
                 {"", false}};
    for (auto& c : cases) EXPECT_EQ(ep::isSoftwareRasterizer(c.name), c.software) << c.name;
}

TEST(WindowFailure, NoDisplayGivesNullAndOneError) {
    Log log;
    log.setEcho(false);
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // Opening must report failure through a null pointer, with no exception and no half-made
    // platform to clean up.
    auto p = ep::makeWindowPlatform({}, log);
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(p, nullptr);
    // One failure is logged as one message, even if several ways of opening were tried.
    EXPECT_EQ(log.countContaining("no window can open"), 1);
}

}  // namespace
