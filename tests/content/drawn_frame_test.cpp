// A battle frame drawn from shared atlas pages (small pictures and labels side by
// side, the UI in runs of one texture in one submission) shows the same picture as the
// same frame drawn picture by picture, each from a texture of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/quiet_engine.h"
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

// The engine's current frame drawn by a renderer of its own on a software target.
Image drawnWith(Engine& e, Log& log, ep::RendererOptions options) {
    Image out;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return out;
    if (SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface)) {
        {
            ep::Renderer renderer(sdl, log, {}, options);
            renderer.draw(e, kW, kH);
            EXPECT_TRUE(renderer.readPixels(out, kW, kH));
            if (options.atlas) {
                EXPECT_GE(renderer.atlasPages(), 1u);
            }
        }
        SDL_DestroyRenderer(sdl);
    }
    SDL_FreeSurface(surface);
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
};

class DrawnFrameTest : public ::testing::TestWithParam<Case> {};

TEST_P(DrawnFrameTest, MatchesTheFrameDrawnPictureByPicture) {
    Log log;
    log.setEcho(false);
    Engine e(quiet(), ep::makeHeadlessPlatform(kW, kH, log));
    content::installContent(e, {});
    e.loadSceneNow("Scene01");
    Scene& s = e.scene();
    battle::GameManager::instance->lives = 1 << 20;
    // Towers of every kind beside the first route, one with its range circle showing.
    auto* generator = s.findFirst<battle::EnemyGenerator>();
    ASSERT_NE(generator, nullptr);
    auto& nodes = generator->path[0]->pathNodes;
    const auto& shop = content::weapons();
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
    Image expected = drawnWith(e, log, reference);
    Image got = drawnWith(e, log, GetParam().options);
    ASSERT_EQ(expected.rgba.size(), static_cast<std::size_t>(kW * kH * 4));
    ASSERT_EQ(got.rgba.size(), expected.rgba.size());
    Difference d = compare(expected, got, GetParam().tolerance);
    EXPECT_LE(d.pixelsOver, GetParam().pixelsAllowed) << "largest channel difference " << d.maxChannel;
}

ep::RendererOptions optionsOf(bool atlas, int pageSize, ep::RendererOptions::Outlines outlines) {
    ep::RendererOptions o;
    o.atlas = atlas;
    o.atlasPageSize = pageSize;
    o.outlines = outlines;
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
        Case{"SmallPages", optionsOf(true, 512, Outlines::Off), 2, 0}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
