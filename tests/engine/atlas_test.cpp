// SPDX-License-Identifier: MIT
// The atlas the renderer packs small pictures into: where pictures land, what they
// give back, what it refuses, and the border that keeps filtering at a picture's edge
// from reading its neighbours.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/atlas.h"
#include "engine/platform/draw_util.h"

namespace ep = engine::platform;

namespace {

// A software renderer on a surface: real textures, pixels that can be read back.
class AtlasTest : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;

    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
    }
    void TearDown() override {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }

    static std::vector<std::uint8_t> picture(int w, int h, std::uint8_t seed) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(seed + i * 7);
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        return px;
    }

    // The page's texels in a rect, drawn 1:1 onto the surface and read back.
    std::vector<std::uint8_t> texels(SDL_Texture* page, SDL_Rect r) {
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        SDL_Rect dst{0, 0, r.w, r.h};
        SDL_RenderCopy(sdl, page, &r, &dst);
        SDL_RenderFlush(sdl);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(r.w * r.h * 4));
        SDL_RenderReadPixels(sdl, &dst, SDL_PIXELFORMAT_RGBA32, out.data(), r.w * 4);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        return out;
    }
};

bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(AtlasTest, PicturesLandApartWithTheirPixelsAndABorderOfTheirEdges) {
    ep::Atlas atlas(sdl, 256, 1);
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{10, 12}, {30, 8}, {7, 7}, {60, 20}, {1, 1}, {62, 62}};
    std::vector<ep::Atlas::Slot> slots;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        auto px = picture(sizes[i].w, sizes[i].h, static_cast<std::uint8_t>(i * 40));
        ep::Atlas::Slot s;
        ASSERT_TRUE(atlas.put(px.data(), sizes[i].w, sizes[i].h, sizes[i].w * 4, s)) << i;
        EXPECT_EQ(s.rect.w, sizes[i].w);
        EXPECT_EQ(s.rect.h, sizes[i].h);
        // With its border, inside the page and clear of every other picture's border.
        SDL_Rect outer{s.rect.x - 1, s.rect.y - 1, s.rect.w + 2, s.rect.h + 2};
        EXPECT_GE(outer.x, 0);
        EXPECT_GE(outer.y, 0);
        EXPECT_LE(outer.x + outer.w, s.pageWidth);
        EXPECT_LE(outer.y + outer.h, s.pageHeight);
        for (const auto& o : slots)
            EXPECT_FALSE(overlap(outer, {o.rect.x - 1, o.rect.y - 1, o.rect.w + 2, o.rect.h + 2})) << i;
        slots.push_back(s);

        SDL_Rect withBorder = outer;
        auto got = texels(s.texture, withBorder);
        const int bw = withBorder.w;
        for (int y = 0; y < withBorder.h; ++y)
            for (int x = 0; x < bw; ++x) {
                // A border texel repeats the nearest edge texel.
                int sx = std::clamp(x - 1, 0, sizes[i].w - 1), sy = std::clamp(y - 1, 0, sizes[i].h - 1);
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(got[static_cast<std::size_t>((y * bw + x) * 4 + c)],
                              px[static_cast<std::size_t>((sy * sizes[i].w + sx) * 4 + c)])
                        << "picture " << i << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(atlas.pages(), 1u);
}

TEST_F(AtlasTest, RefusesWhatDoesNotFitAndReusesWhatIsGivenBack) {
    ep::Atlas atlas(sdl, 256, 1);
    auto big = picture(atlas.largest() + 1, 4, 1);
    ep::Atlas::Slot s;
    EXPECT_FALSE(atlas.put(big.data(), atlas.largest() + 1, 4, (atlas.largest() + 1) * 4, s));
    EXPECT_EQ(s.texture, nullptr);
    auto bad = picture(4, 4, 1);
    EXPECT_FALSE(atlas.put(bad.data(), 4, 4, 8, s));  // a row shorter than the picture
    EXPECT_FALSE(atlas.put(nullptr, 4, 4, 16, s));
    EXPECT_FALSE(atlas.put(bad.data(), 0, 4, 16, s));

    // Fill the one page with labels, then give them back: the same fill fits again,
    // the way a score counting up replaces its labels frame after frame.
    const int w = 40, h = 14;
    auto px = picture(w, h, 9);
    for (int round = 0; round < 3; ++round) {
        std::vector<ep::Atlas::Slot> held;
        ep::Atlas::Slot one;
        while (atlas.put(px.data(), w, h, w * 4, one)) held.push_back(one);
        EXPECT_GT(held.size(), 30u) << round;
        EXPECT_EQ(atlas.pages(), 1u);
        for (const auto& slot : held) atlas.release(slot);
        EXPECT_EQ(atlas.usedArea(), 0) << round;
    }
    atlas.release(ep::Atlas::Slot{});  // no slot at all: ignored
}

TEST_F(AtlasTest, FreedSpaceJoinsItsNeighbours) {
    ep::Atlas atlas(sdl, 256, 1);
    auto px = picture(20, 10, 3);
    ep::Atlas::Slot a, b, c;
    ASSERT_TRUE(atlas.put(px.data(), 20, 10, 80, a));
    ASSERT_TRUE(atlas.put(px.data(), 20, 10, 80, b));
    ASSERT_TRUE(atlas.put(px.data(), 20, 10, 80, c));
    ASSERT_EQ(a.shelf, c.shelf);
    atlas.release(a);
    atlas.release(b);
    // a and b together leave room for a picture wider than either.
    auto wide = picture(40, 10, 5);
    ep::Atlas::Slot d;
    ASSERT_TRUE(atlas.put(wide.data(), 40, 10, 160, d));
    EXPECT_EQ(d.shelf, a.shelf);
    EXPECT_EQ(d.rect.x, a.rect.x);
}

// The part of a picture a sprite is cut down to: every texel with any alpha, one
// texel more for the reach of filtering, never outside the picture.
struct VisibleCase {
    const char* name;
    int w, h;
    SDL_Rect alpha;  // the texels given alpha; w = 0 for none
    bool visible;
    SDL_Rect expected;
};
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class VisibleTexelsTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTexelsTest, CoversWhatCanShow) {
    const VisibleCase& c = GetParam();
    engine::Image img;
    img.width = c.w;
    img.height = c.h;
    img.rgba.assign(static_cast<std::size_t>(c.w * c.h * 4), 0);
    for (int y = c.alpha.y; y < c.alpha.y + c.alpha.h; ++y)
        for (int x = c.alpha.x; x < c.alpha.x + c.alpha.w; ++x)
            img.rgba[static_cast<std::size_t>((y * c.w + x) * 4 + 3)] = 1;  // the faintest still shows
    SDL_Rect got{-1, -1, -1, -1};
    ASSERT_EQ(ep::visibleTexels(img, got), c.visible);
    if (!c.visible) return;
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.w, c.expected.w);
    EXPECT_EQ(got.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(Atlas, VisibleTexelsTest,
                         ::testing::Values(VisibleCase{"Inside", 40, 30, {22, 12, 16, 15}, true, {21, 11, 18, 17}},
                                           VisibleCase{"OneTexel", 9, 9, {4, 4, 1, 1}, true, {3, 3, 3, 3}},
                                           VisibleCase{"TouchesEdges", 10, 8, {0, 0, 10, 8}, true, {0, 0, 10, 8}},
                                           VisibleCase{"Corner", 10, 8, {9, 7, 1, 1}, true, {8, 6, 2, 2}},
                                           VisibleCase{"Nothing", 12, 12, {0, 0, 0, 0}, false, {}}),
                         [](const ::testing::TestParamInfo<VisibleCase>& p) { return std::string(p.param.name); });

TEST(VisibleTexels, MalformedPicturesShowNothing) {
    engine::Image img;
    img.width = 4;
    img.height = 4;
    img.rgba.assign(10, 255);  // shorter than 4 x 4
    SDL_Rect r;
    EXPECT_FALSE(ep::visibleTexels(img, r));
    img.width = -3;
    EXPECT_FALSE(ep::visibleTexels(img, r));
}

}  // namespace
