// SPDX-License-Identifier: MIT
// A battle frame drawn from shared atlas pages (small pictures and labels side by
// side, the UI in runs of one texture in one submission), with the HUD copied from
// layers drawn once, and through the GPU renderer (GL, here on a software rasterizer
// behind SDL's offscreen driver) shows the same picture as the same frame drawn by the
// software renderer picture by picture, each from a texture of its own, every widget
// every time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "engine/platform/platforms.h"
#include "engine/platform/renderer.h"
#include "towers/shoot.h"

using namespace engine;
namespace ep = engine::platform;

namespace {

constexpr int kW = 960, kH = 540;

// The engine's current frame drawn `times` times over by one renderer of its own (a
// layer of the HUD is made in the second frame it stays the same and copied from in
// the third), on a software target or through GL.
enum class Target { Software, Gl };

Image drawnWith(Engine& e, Log& log, ep::RendererOptions options, Target target = Target::Software, int times = 1) {
    Image out;
    SDL_Surface* surface = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    if (target == Target::Software) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    } else {
        // The offscreen driver makes its GL through EGL, with no display at all.
        if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_VideoInit("offscreen") == 0) {
            // Loaded once more than the windows ask, so the GL driver stays loaded to
            // the end: unloaded with the last window, what it keeps would be lost to
            // the leak checker and reported as ours.
            static const bool kept = SDL_GL_LoadLibrary(nullptr) == 0;
            (void)kept;
            window = SDL_CreateWindow("gl", 0, 0, kW, kH, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        }
        if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        EXPECT_NE(sdl, nullptr) << "no GL renderer: " << SDL_GetError();
    }
    if (sdl) {
        {
            ep::Renderer renderer(sdl, log, {}, options);
            for (int i = 0; i < times; ++i) renderer.draw(e, kW, kH);
            EXPECT_TRUE(renderer.readPixels(out, kW, kH));
            if (options.atlas) {
                EXPECT_GE(renderer.atlasPages(), 1u);
            }
        }
        SDL_DestroyRenderer(sdl);
    }
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
    return out;
}

struct Difference {
    int maxChannel = 0;
    int pixelsOver = 0;  // pixels with a channel off by more than the tolerance
};

Difference compare(const Image& a, const Image& b, int tolerance) {
    Difference d;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.maxChannel = std::max(d.maxChannel, worst);
        if (worst > tolerance) ++d.pixelsOver;
    }
    return d;
}

struct Case {
    const char* name;
    ep::RendererOptions options;
    int tolerance;       // per channel
    int pixelsAllowed;   // over the tolerance
    Target target = Target::Software;
    int times = 1;
};

class DrawnFrameTest : public ::testing::TestWithParam<Case> {};

TEST_P(DrawnFrameTest, MatchesTheFrameDrawnPictureByPicture) {
    Log log;
    log.setEcho(false);
    Engine e(quiet(), ep::makeHeadlessPlatform(kW, kH, log));
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    Scene& s = e.scene();
    battle::GameManager::instance->lives = 1 << 20;
    // Towers of every kind beside the first route, one with its range circle showing.
    auto* generator = s.findFirst<battle::EnemyGenerator>();
    ASSERT_NE(generator, nullptr);
    auto& nodes = generator->path[0]->pathNodes;
    const auto& shop = content::weapons(e);
    for (std::size_t t = 0; t < shop.size() && t + 1 < nodes.size(); ++t) {
        Vec3 p = nodes[t]->transform().position();
        auto tmpl = e.resources().load<Template>(shop[t].name);
        Object& tower = s.instantiate(*tmpl, {p.x + 0.9f, p.y + 0.9f, 0});
        auto* shoot = tower.get<towers::Shoot>();
        shoot->startShooting = true;
        if (shoot->CanonRangeCircle) shoot->CanonRangeCircle->setActive(t == 2);
    }
    s.findFirst<battle::Rounds>()->StartRound();
    for (int i = 0; i < 900; ++i) e.frame();
    ASSERT_GT(s.countWithTag(Tag::of("Enemy")), 3) << "the frame should hold a crowd";

    ep::RendererOptions reference;
    reference.atlas = false;
    reference.outlines = ep::RendererOptions::Outlines::Off;
    reference.cacheUi = false;
    Image expected = drawnWith(e, log, reference);
    Image got = drawnWith(e, log, GetParam().options, GetParam().target, GetParam().times);
    ASSERT_EQ(expected.rgba.size(), static_cast<std::size_t>(kW * kH * 4));
    ASSERT_EQ(got.rgba.size(), expected.rgba.size());
    Difference d = compare(expected, got, GetParam().tolerance);
    EXPECT_LE(d.pixelsOver, GetParam().pixelsAllowed) << "largest channel difference " << d.maxChannel;
}

ep::RendererOptions optionsOf(bool atlas, int pageSize, ep::RendererOptions::Outlines outlines, bool cacheUi = false) {
    ep::RendererOptions o;
    o.atlas = atlas;
    o.atlasInSoftware = atlas;  // the pages' own code checked where pixels are exact
    o.atlasPageSize = pageSize;
    o.outlines = outlines;
    o.cacheUi = cacheUi;
    return o;
}

using Outlines = ep::RendererOptions::Outlines;
INSTANTIATE_TEST_SUITE_P(
    Render, DrawnFrameTest,
    ::testing::Values(
        // The same draws from atlas pages: the same pixels but for rounding, borders
        // and all (the software renderer's triangles step through a page's texture
        // coordinates a hair differently).
        Case{"Atlas", optionsOf(true, 2048, Outlines::Off), 2, 0},
        // Small pages: the art spread over several, labels among them.
        Case{"SmallPages", optionsOf(true, 512, Outlines::Off), 2, 0},
        // The HUD from layers: drawn anew in the second frame, copied in the third.
        // Two levels more of rounding, where a layer's blends are taken back to straight
        // alpha and blended again (4 on the dark edges of a lit weapon's picture in the
        // shop, once the match has the money for it).
        Case{"HudLayersDrawn", optionsOf(true, 2048, Outlines::Off, true), 4, 0, Target::Software, 2},
        Case{"HudLayersCopied", optionsOf(true, 2048, Outlines::Off, true), 4, 0, Target::Software, 3},
        // Through GL as the game draws where a GPU does: the same copies, blended by
        // another rasterizer, whose triangles (the life bars, the HUD's rects) meet
        // a pixel column sooner or later here and there: a pixel in 500 may differ.
        Case{"Gl", optionsOf(true, 2048, Outlines::Auto, true), 8, 1000, Target::Gl, 3}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
