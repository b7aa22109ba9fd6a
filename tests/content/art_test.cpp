// SPDX-License-Identifier: MIT
#include "content/art.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace art = content::art;

namespace {

// The pictures the game asks for by name, written out here rather than taken from the
// painter, so a renamed or forgotten picture shows up.
std::vector<std::string> expectedNames() {
    std::vector<std::string> n;
    // Adds base0 up to base(count - 1): frames("fx_frozen_", 2) gives fx_frozen_0 and fx_frozen_1.
    auto frames = [&](const std::string& base, int count) {
        for (int i = 0; i < count; ++i) n.push_back(base + std::to_string(i));
    };
    // Ten names for each kind of soldier: four running, four dying and two frozen.
    for (const char* s : {"soldier1", "soldier2", "soldier4", "soldier6"}) {
        frames(std::string(s) + "_run_", 4);
        frames(std::string(s) + "_death_", 4);
        frames(std::string(s) + "_frozen_", 2);
    }
    for (const char* v : {"vehicle3", "vehicle5", "vehicle7"}) frames(std::string(v) + "_move_", 2);
    frames("fx_blast_", 6);
    frames("fx_explosion_", 8);
    frames("fx_flames_", 4);
    frames("fx_molotov_", 4);
    frames("fx_frozen_", 2);
    frames("fx_smoke_", 4);
    n.push_back("fx_muzzle");
    n.push_back("tower_base");
    // Eleven names for each weapon: one idle, three firing, four reloading, and an icon, a base
    // and a badge. A new weapon has to be added here and to the list in the emplacement test.
    for (const char* w : {"pistola", "uzi", "fumaca", "granada", "molotov", "ak47", "g3", "ponto50", "bazuca"}) {
        const std::string s = std::string("shooter_") + w;
        n.push_back(s + "_idle");
        frames(s + "_fire_", 3);
        frames(s + "_reload_", 4);
        n.push_back(std::string("icon_") + w);
        n.push_back(std::string("tower_base_") + w);
        n.push_back(std::string("tower_badge_") + w);
    }
    for (const char* pip : {"pip_off", "pip_rate", "pip_range", "pip_dano", "pip_pente", "refused_mark"}) n.push_back(pip);
    for (const char* p : {"proj_bullet", "proj_heavy", "proj_grenade", "proj_molotov", "proj_smoke", "proj_rocket",
                          "range_ok", "range_bad", "ui_panel", "ui_panel_light", "ui_button", "ui_button_green",
                          "ui_button_red", "ui_round_button", "ui_shop_bar", "ui_slot", "ui_bar_bg", "ui_bar_fill",
                          "icon_coin", "icon_heart", "icon_flag", "icon_star", "icon_play", "icon_pause", "icon_fast",
                          "icon_menu", "icon_sound", "icon_music", "icon_off", "icon_close", "icon_share", "icon_lock",
                          "icon_trophy", "icon_skull", "icon_off_music", "icon_reset", "icon_quit", "icon_help",
                          "menu_background", "logo_badge"})
        n.push_back(p);
    return n;
}

// Colour channels run from 0 to 1, but `a` depends on who filled it: at() puts the pixel's alpha
// there, meanColour() the sum of all alphas, and areaMean() leaves it 0.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Rows lie one after another, four bytes a pixel, so in a bitmap 7 wide the pixel (2, 1) starts at
// byte (1 * 7 + 2) * 4 = 36. Nothing is checked: x and y must be inside, and the pointer holds
// only while the pixel data is left alone.
const std::uint8_t* pixel(const art::Bitmap& b, int x, int y) {
    return &b.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)) * 4u];
}

// Alpha-weighted mean colour of the visible pixels, 0..1.
Rgba meanColour(const art::Bitmap& b) {
    Rgba m;
    double wsum = 0;
    // Written as i + 3 < size, not i < size - 3, because the size is unsigned and would wrap round
    // for an empty bitmap.
    for (std::size_t i = 0; i + 3 < b.rgba.size(); i += 4) {
        // Alpha is the weight: one opaque red pixel beside a fully transparent green one gives
        // pure red, so empty margins do not pull the mean.
        const double a = b.rgba[i + 3] / 255.0;
        m.r += a * b.rgba[i] / 255.0;
        m.g += a * b.rgba[i + 1] / 255.0;
        m.b += a * b.rgba[i + 2] / 255.0;
        wsum += a;
    }
    // A picture with nothing visible keeps 0 in each channel instead of dividing by zero.
    if (wsum > 0) {
        m.r /= wsum;
        m.g /= wsum;
        m.b /= wsum;
    }
    // The total weight and not a mean: 100 opaque pixels give 100.
    m.a = wsum;
    return m;
}

// Alpha stays out of it, since the functions that fill Rgba do not mean the same by it. The result
// runs from 0 to about 1.73, black against white.
double colourDistance(Rgba a, Rgba b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

// Needs x and y inside the bitmap, as pixel() does.
Rgba at(const art::Bitmap& b, int x, int y) {
    const std::uint8_t* p = pixel(b, x, y);
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Mean over a small square, so single blades of grass do not decide a test.
Rgba areaMean(const art::Bitmap& b, int cx, int cy, int half) {
    // A half of 3 covers 7 by 7 = 49 pixels. Alpha is not weighed, which suits the maps because
    // they are opaque throughout.
    Rgba m;
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            // Pixels over the edge are left out of the count too, so a square at the border gives
            // the mean of the part inside.
            if (x < 0 || y < 0 || x >= b.width || y >= b.height) continue;
            const Rgba p = at(b, x, y);
            m.r += p.r;
            m.g += p.g;
            m.b += p.b;
            ++n;
        }
    if (n > 0) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

std::size_t opaqueCount(const art::Bitmap& b) {
    std::size_t n = 0;
    // Starting at 3 and stepping by 4 visits the alpha bytes alone. A pixel counts from 129 up, so
    // faint shadows and soft edges do not.
    for (std::size_t i = 3; i < b.rgba.size(); i += 4) n += b.rgba[i] > 128 ? 1u : 0u;
    return n;
}

// Painting everything is slow, so it is done once and shared by the tests of this suite. They must
// only read, as a change made by one would reach the next.
class PaintedPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pictures_ = new std::vector<art::Picture>(art::paintAll());
        byName_ = new std::map<std::string, const art::Picture*>();
        // The map points into the vector, so it is filled once the vector is complete, and the
        // vector must not grow or be reordered after that. Of two pictures with one name the map
        // would keep the later, so the test for duplicates counts in the vector.
        for (const art::Picture& p : *pictures_) (*byName_)[p.name] = &p;
    }
    static void TearDownTestSuite() {
        // The map goes first because its pointers lead into the vector.
        delete byName_;
        delete pictures_;
        byName_ = nullptr;
        pictures_ = nullptr;
    }
    static const art::Picture& get(const std::string& name) {
        auto it = byName_->find(name);
        if (it == byName_->end()) {
            ADD_FAILURE() << "missing picture " << name;
            // The test fails but can go on with an empty picture. It is static because the
            // function returns a reference, which must outlive the call.
            static const art::Picture empty;
            return empty;
        }
        return *it->second;
    }
    static std::vector<art::Picture>* pictures_;
    static std::map<std::string, const art::Picture*>* byName_;
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite runs,
// before the first test of the suite.
std::vector<art::Picture>* PaintedPictures::pictures_ = nullptr;
std::map<std::string, const art::Picture*>* PaintedPictures::byName_ = nullptr;

TEST_F(PaintedPictures, EveryNamedPictureIsPaintedExactlyOnce) {
    std::map<std::string, int> count;
    // Counted over the vector, where a name painted twice is still there twice.
    for (const art::Picture& p : *pictures_) ++count[p.name];
    const std::vector<std::string> names = expectedNames();
    const std::set<std::string> wanted(names.begin(), names.end());
    // Asking for a name that was not painted adds it with a count of 0, which fails here. It is
    // also in `wanted`, so the loop below does not report it again.
    for (const std::string& n : names) EXPECT_EQ(count[n], 1) << n;
    for (const auto& [name, c] : count) EXPECT_TRUE(wanted.count(name)) << "unexpected picture " << name;
}

TEST_F(PaintedPictures, TheNineEmplacementsAndTheirBadgesDifferFromEachOther) {
    // Told apart at a glance: any two emplacements differ in a good share of their
    // pixels, and any two badges in colour.
    auto find = [&](const std::string& name) -> const art::Bitmap* {
        // Returns null for an unknown name, so that the ASSERT below can stop before either bitmap
        // is used.
        for (const art::Picture& p : *pictures_)
            if (p.name == name) return &p.bitmap;
        return nullptr;
    };
    const char* const weapons[] = {"pistola", "uzi", "fumaca", "granada", "molotov", "ak47", "g3", "ponto50", "bazuca"};
    for (const char* kind : {"tower_base_", "tower_badge_"})
        for (const char* a : weapons)
            for (const char* b : weapons) {
                // Takes each pair once and none with itself: nine weapons make 36 pairs for each
                // kind of picture.
                if (std::string(a) >= std::string(b)) continue;
                const art::Bitmap* x = find(kind + std::string(a));
                const art::Bitmap* y = find(kind + std::string(b));
                ASSERT_TRUE(x && y);
                // The loop reads both bitmaps at the same index, so they must be equally long.
                ASSERT_EQ(x->rgba.size(), y->rgba.size());
                std::size_t differ = 0, total = x->rgba.size() / 4;
                for (std::size_t i = 0; i + 3 < x->rgba.size(); i += 4) {
                    int d = 0;
                    for (std::size_t k = 0; k < 4; ++k) d += std::abs(int(x->rgba[i + k]) - int(y->rgba[i + k]));
                    // The differences of the four channels are added up, at most 4 * 255 = 1020. A
                    // pixel counts as different above 60, so slight shading does not.
                    differ += d > 60 ? 1u : 0u;
                }
                // More than 8 percent, in whole numbers: a picture of 128 by 128 has 16384 pixels
                // and needs at least 1311 that differ.
                EXPECT_GT(differ * 100, total * 8) << kind << a << " and " << b;
            }
}

TEST_F(PaintedPictures, BitmapsAreWellFormed) {
    for (const art::Picture& p : *pictures_) {
        SCOPED_TRACE(p.name);
        EXPECT_GT(p.bitmap.width, 0);
        EXPECT_GT(p.bitmap.height, 0);
        // pixel() and the other helpers work out positions from the width, so a shorter array
        // would have them read past its end.
        EXPECT_EQ(p.bitmap.rgba.size(), static_cast<std::size_t>(p.bitmap.width) * static_cast<std::size_t>(p.bitmap.height) * 4u);
        EXPECT_GT(p.pixelsPerUnit, 0.0f);
        EXPECT_GE(p.pivotX, 0.0f);
        EXPECT_LE(p.pivotX, 1.0f);
        EXPECT_GE(p.pivotY, 0.0f);
        EXPECT_LE(p.pivotY, 1.0f);
    }
}

TEST_F(PaintedPictures, NoPictureIsBlankOrOneFlatColour) {
    for (const art::Picture& p : *pictures_) {
        SCOPED_TRACE(p.name);
        std::set<std::array<std::uint8_t, 4>> seen;
        bool visible = false;
        // Stops at the third distinct value, which soon comes in a painted picture; only one with
        // fewer values is read to its end. Alpha is part of the value, so one colour at three
        // strengths passes.
        for (std::size_t i = 0; i + 3 < p.bitmap.rgba.size() && seen.size() < 3; i += 4) {
            visible = visible || p.bitmap.rgba[i + 3] > 0;
            seen.insert({p.bitmap.rgba[i], p.bitmap.rgba[i + 1], p.bitmap.rgba[i + 2], p.bitmap.rgba[i + 3]});
        }
        EXPECT_TRUE(visible);
        EXPECT_GE(seen.size(), 3u);
    }
}

TEST_F(PaintedPictures, PaintingTwiceGivesTheSamePixels) {
    const std::vector<art::Picture> again = art::paintAll();
    // Checked first because both lists are read by the same index. The order of the pictures has
    // to repeat as well, not only their pixels.
    ASSERT_EQ(again.size(), pictures_->size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, (*pictures_)[i].name);
        EXPECT_TRUE(again[i].bitmap.rgba == (*pictures_)[i].bitmap.rgba) << again[i].name;
    }
}

TEST_F(PaintedPictures, NineSliceBordersFitInsideTheirPicture) {
    for (const art::Picture& p : *pictures_) {
        SCOPED_TRACE(p.name);
        EXPECT_GE(p.sliceLeft, 0);
        EXPECT_GE(p.sliceRight, 0);
        EXPECT_GE(p.sliceTop, 0);
        EXPECT_GE(p.sliceBottom, 0);
        // Strictly less, so at least one column is left between the borders to be stretched. In a
        // picture 10 wide, borders of 4 and 5 pass and 5 and 5 do not.
        EXPECT_LT(p.sliceLeft + p.sliceRight, p.bitmap.width);
        EXPECT_LT(p.sliceTop + p.sliceBottom, p.bitmap.height);
    }
    // These must have a border on all four sides. The loop above lets 0 through, as most pictures
    // are not stretched this way.
    for (const char* n : {"ui_panel", "ui_panel_light", "ui_button", "ui_button_green", "ui_button_red", "ui_shop_bar",
                          "ui_slot", "ui_bar_bg", "ui_bar_fill"}) {
        const art::Picture& p = get(n);
        EXPECT_TRUE(p.sliceLeft > 0 && p.sliceRight > 0 && p.sliceTop > 0 && p.sliceBottom > 0) << n;
    }
}

TEST_F(PaintedPictures, TheFourSoldierKindsLookDifferent) {
    const char* kinds[] = {"soldier1", "soldier2", "soldier4", "soldier6"};
    // Six pairs of kinds in each of three frames. A distance of 0.06 is about 15 steps of 255 when
    // a single channel carries it all.
    for (const char* state : {"_run_0", "_death_3", "_run_2"}) {
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                const Rgba a = meanColour(get(std::string(kinds[i]) + state).bitmap);
                const Rgba b = meanColour(get(std::string(kinds[j]) + state).bitmap);
                EXPECT_GT(colourDistance(a, b), 0.06) << kinds[i] << " vs " << kinds[j] << state;
            }
    }
}

TEST_F(PaintedPictures, VehiclesGrowWithTheirClass) {
    const art::Bitmap& jeep = get("vehicle3_move_0").bitmap;
    const art::Bitmap& carrier = get("vehicle5_move_0").bitmap;
    const art::Bitmap& tank = get("vehicle7_move_0").bitmap;
    EXPECT_LT(jeep.width, carrier.width);
    EXPECT_LT(carrier.width, tank.width);
    EXPECT_LT(jeep.height, carrier.height);
    EXPECT_LT(carrier.height, tank.height);
    // Size alone could grow through empty margins, so the painted area has to grow as well.
    EXPECT_LT(opaqueCount(jeep), opaqueCount(carrier));
    EXPECT_LT(opaqueCount(carrier), opaqueCount(tank));
}

TEST_F(PaintedPictures, AnimationFramesMove) {
    // Not all of these are neighbouring frames: the death and explosion pairs lie several frames
    // apart. A name that is missing fails in get() before the comparison can matter.
    const std::pair<const char*, const char*> pairs[] = {
        {"soldier1_run_0", "soldier1_run_1"},       {"soldier6_death_0", "soldier6_death_3"},
        {"soldier2_frozen_0", "soldier2_frozen_1"}, {"vehicle7_move_0", "vehicle7_move_1"},
        {"vehicle3_move_0", "vehicle3_move_1"},     {"fx_explosion_1", "fx_explosion_5"},
        {"fx_flames_0", "fx_flames_1"},             {"shooter_ak47_idle", "shooter_ak47_fire_0"},
        {"shooter_granada_idle", "shooter_granada_fire_1"}, {"shooter_ponto50_idle", "shooter_ponto50_reload_1"},
    };
    for (const auto& [a, b] : pairs) EXPECT_FALSE(get(a).bitmap.rgba == get(b).bitmap.rgba) << a << " vs " << b;
}

TEST_F(PaintedPictures, FrozenSoldiersAreGreyBlue) {
    for (const char* s : {"soldier1", "soldier2", "soldier4", "soldier6"}) {
        const Rgba m = meanColour(get(std::string(s) + "_frozen_0").bitmap);
        // Equal is enough, so a neutral grey passes and only a reddish one fails.
        EXPECT_GE(m.b, m.r) << s;
        // Bounds how strong the colour may be: means of 0.45, 0.50 and 0.60 add up to 0.15 and
        // pass, while 0.2, 0.3 and 0.5 reach 0.3 and fail.
        EXPECT_LT(std::fabs(m.r - m.g) + std::fabs(m.g - m.b), 0.25) << s;
    }
}

TEST_F(PaintedPictures, RangeDiscsHaveRadiusOneUnit) {
    for (const char* n : {"range_ok", "range_bad"}) {
        SCOPED_TRACE(n);
        const art::Picture& p = get(n);
        // The size is settled first because the pixels below are picked by fixed coordinates. 256
        // pixels at 128 to the unit are two units across, hence a radius of one.
        ASSERT_EQ(p.bitmap.width, 256);
        ASSERT_EQ(p.bitmap.height, 256);
        EXPECT_FLOAT_EQ(p.pixelsPerUnit, 128.0f);
        const int inside = pixel(p.bitmap, 128, 128)[3];
        EXPECT_GT(inside, 0);
        EXPECT_LT(inside, 255);  // translucent
        // 124 pixels out from the centre, about 0.97 of the radius, so the disc has to reach
        // nearly to the edge of its picture.
        EXPECT_GT(pixel(p.bitmap, 128 + 124, 128)[3], 0);
        // Some 177 pixels from the centre, well beyond the radius of 128, so the corner must be
        // fully transparent.
        EXPECT_EQ(pixel(p.bitmap, 3, 3)[3], 0);
    }
    const Rgba bad = meanColour(get("range_bad").bitmap);
    const Rgba ok = meanColour(get("range_ok").bitmap);
    EXPECT_GT(bad.r, bad.g + 0.2);
    EXPECT_GT(ok.g, ok.r);
}

TEST_F(PaintedPictures, LifeBarFillIsWhiteSoItCanBeTinted) {
    const art::Bitmap& b = get("ui_bar_fill").bitmap;
    const Rgba m = meanColour(b);
    // Tinting multiplies the channels, so a dark or coloured fill would spoil the tint. The 0.85
    // leaves room for some shading, and 0.02 is about five steps of 255.
    EXPECT_GT(m.r, 0.85);
    EXPECT_NEAR(m.r, m.g, 0.02);
    EXPECT_NEAR(m.g, m.b, 0.02);
}

// ---- maps ----

art::MapLook straightRoad(int theme) {
    art::MapLook look;
    look.theme = theme;
    // Runs along the middle from the left edge of the default map to the right one, as x = -8 is
    // pixel column 0.
    look.roads = {{{-8.0f, 0.0f}, {8.0f, 0.0f}}};
    return look;
}

// The parameter is the theme number.
class MapThemes : public ::testing::TestWithParam<int> {};

TEST_P(MapThemes, RoadColourLiesOnTheRoadAndNotFarFromIt) {
    const art::MapLook look = straightRoad(GetParam());
    const art::Bitmap map = art::paintMap(look);
    ASSERT_EQ(map.width, 1536);
    ASSERT_EQ(map.height, 864);
    // The colour at the centre stands for the road, so no colour is fixed here and the test holds
    // for either theme.
    auto [cx, cy] = art::mapToPixel(look, 0.0f, 0.0f);
    const Rgba road = areaMean(map, static_cast<int>(cx), static_cast<int>(cy), 3);
    // On the road the distance stays under 0.12 and beside it above 0.15, and the gap between the
    // two keeps a borderline colour from passing as both.
    for (float x : {-5.0f, -1.5f, 3.0f, 6.0f}) {
        auto [px, py] = art::mapToPixel(look, x, 0.0f);
        EXPECT_LT(colourDistance(areaMean(map, static_cast<int>(px), static_cast<int>(py), 3), road), 0.12) << x;
    }
    // The point at 1.4 is the closest to the road, and so the one that fails first if the road is
    // painted too wide.
    for (float y : {-3.0f, 1.4f, 3.5f}) {
        auto [px, py] = art::mapToPixel(look, 1.0f, y);
        EXPECT_GT(colourDistance(areaMean(map, static_cast<int>(px), static_cast<int>(py), 3), road), 0.15) << y;
    }
    // An ASSERT, to stop at the first pixel that is not opaque and not report each of more than a
    // million.
    for (std::size_t i = 3; i < map.rgba.size(); i += 4) ASSERT_EQ(map.rgba[i], 255);
}

TEST_P(MapThemes, RoadFollowsATurningPolyline) {
    art::MapLook look;
    look.theme = GetParam();
    // Comes in from the left at y = 2, turns at (2, 2) and runs down to the bottom edge.
    look.roads = {{{-8.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, -4.5f}}};
    const art::Bitmap map = art::paintMap(look);
    auto sample = [&](float x, float y) {
        auto [px, py] = art::mapToPixel(look, x, y);
        return areaMean(map, static_cast<int>(px), static_cast<int>(py), 3);
    };
    // The reference lies on the first stretch, so the checks below compare the second stretch and
    // the corner with it.
    const Rgba road = sample(-4.0f, 2.0f);
    EXPECT_LT(colourDistance(sample(2.0f, -2.0f), road), 0.12);
    EXPECT_LT(colourDistance(sample(2.0f, 2.0f), road), 0.12);  // the corner is filled
    EXPECT_GT(colourDistance(sample(-4.0f, -2.0f), road), 0.15);
    // Four units past the corner on the line of the first stretch, where paint would show if that
    // stretch were drawn on too far.
    EXPECT_GT(colourDistance(sample(6.0f, 2.0f), road), 0.15);  // the road stops at its end
}

// Runs each MapThemes test once for theme 0 and once for theme 1.
INSTANTIATE_TEST_SUITE_P(BothThemes, MapThemes, ::testing::Values(0, 1));

TEST(Map, TheTwoThemesLookDifferent) {
    const art::Bitmap a = art::paintMap(straightRoad(0));
    const art::Bitmap b = art::paintMap(straightRoad(1));
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    EXPECT_GT(colourDistance(meanColour(a), meanColour(b)), 0.1);
    // Savanna roads are darker than the ground around them; summer dirt roads are lighter.
    auto lum = [](Rgba c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; };
    const art::MapLook look = straightRoad(1);
    auto [cx, cy] = art::mapToPixel(look, 0.0f, 0.0f);
    // Open ground three units above the road in the same column, to compare with the road at the
    // centre.
    auto [fx, fy] = art::mapToPixel(look, 0.0f, 3.0f);
    EXPECT_LT(lum(areaMean(b, static_cast<int>(cx), static_cast<int>(cy), 4)), lum(areaMean(b, static_cast<int>(fx), static_cast<int>(fy), 4)));
}

TEST(Map, SameLookSamePixelsAndSeedChangesTheGround) {
    art::MapLook look = straightRoad(0);
    // One obstacle is included, so painting it must repeat exactly as well as the ground and the
    // road.
    look.obstacles = {{"tree", 3, 3, 0.6f}};
    const art::Bitmap a = art::paintMap(look);
    EXPECT_TRUE(a.rgba == art::paintMap(look).rgba);
    // Everything else stays the same, so the change in the pixels can only come from the seed.
    look.seed = 2;
    EXPECT_FALSE(a.rgba == art::paintMap(look).rgba);
}

TEST(Map, ObstaclesArePaintedWhereTheyStand) {
    const art::MapLook bare = straightRoad(0);
    const art::Bitmap plain = art::paintMap(bare);
    // A kind the painter does not know must also leave a visible mark, so a mistyped name in a map
    // is not silently lost.
    for (const char* kind : {"tree", "rock", "bush", "crates", "house", "unknown"}) {
        SCOPED_TRACE(kind);
        art::MapLook look = bare;
        look.obstacles = {{kind, -4.0f, 2.5f, 0.6f}};
        const art::Bitmap map = art::paintMap(look);
        auto [px, py] = art::mapToPixel(look, -4.0f, 2.5f);
        EXPECT_GT(colourDistance(areaMean(map, static_cast<int>(px), static_cast<int>(py), 4),
                                 areaMean(plain, static_cast<int>(px), static_cast<int>(py), 4)),
                  0.08);
        // Far from the obstacle the pixel must be exactly the same, hence a distance of 0.0:
        // adding an obstacle may not disturb the ground elsewhere.
        auto [qx, qy] = art::mapToPixel(look, 5.0f, -3.0f);
        EXPECT_EQ(colourDistance(at(map, static_cast<int>(qx), static_cast<int>(qy)), at(plain, static_cast<int>(qx), static_cast<int>(qy))), 0.0);
    }
}

TEST(Map, MapToPixelPutsTheOriginAtTheCentreWithYUp) {
    const art::MapLook look;
    auto [cx, cy] = art::mapToPixel(look, 0.0f, 0.0f);
    // Half of the 1536 by 864 pixels the default look paints.
    EXPECT_FLOAT_EQ(cx, 768.0f);
    EXPECT_FLOAT_EQ(cy, 432.0f);
    // The top left corner: 768 pixels for 8 units is a scale of 96, so x is 768 - 8 * 96 = 0 and y
    // is 432 - 4.5 * 96 = 0. World y grows upwards and pixel rows downwards.
    auto [lx, ty] = art::mapToPixel(look, -8.0f, 4.5f);
    EXPECT_FLOAT_EQ(lx, 0.0f);
    EXPECT_FLOAT_EQ(ty, 0.0f);
}

TEST(Map, OddLooksStillGiveAUsableBitmap) {
    struct Case {
        const char* what;
        art::MapLook look;
    };
    std::vector<Case> cases;
    {
        art::MapLook l;
        // A width of zero and a negative height must still give at least one pixel each way.
        l.worldWidth = 0;
        l.worldHeight = -3;
        cases.push_back({"empty size", l});
    }
    {
        art::MapLook l;
        l.worldWidth = 2;
        l.worldHeight = 1;
        // NaN compares false with everything, so a plain check against a lower or upper limit lets
        // it through to the size of the bitmap.
        l.pixelsPerUnit = std::nanf("");
        cases.push_back({"nan scale", l});
    }
    {
        art::MapLook l;
        l.worldWidth = 3;
        l.worldHeight = 2;
        l.pixelsPerUnit = 32;
        // In turn: a road with no points, one with a single point, one with a NaN coordinate, and
        // one that runs far past both corners of the map.
        l.roads = {{}, {{0.0f, 0.0f}}, {{std::nanf(""), 0.0f}, {1.0f, 1.0f}}, {{-100, -100}, {100, 100}}};
        // A negative size, a position far outside the map, and a size that is NaN.
        l.obstacles = {{"tree", 0, 0, -1}, {"house", 1e9f, 0, 1}, {"rock", 0, 0, std::nanf("")}};
        // Outside the two themes the other tests paint.
        l.theme = 7;
        l.roadWidth = std::nanf("");
        cases.push_back({"broken roads and obstacles", l});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const art::Bitmap b = art::paintMap(c.look);
        EXPECT_GE(b.width, 1);
        EXPECT_GE(b.height, 1);
        // Checks only that the bitmap is consistent in itself; what is painted for such input is
        // left open.
        EXPECT_EQ(b.rgba.size(), static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 4u);
    }
}

// ---- PNG ----

class PngFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the path is made up here. No file exists until writePng succeeds, and the failure
        // test relies on that.
        path_ = (std::filesystem::temp_directory_path() /
                 ("zb_art_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                    .string();
    }
    // Also runs after tests that wrote nothing, where remove just returns an error that is
    // ignored.
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(PngFile, RoundTripKeepsEveryByte) {
    art::Bitmap b;
    b.width = 7;
    b.height = 5;
    for (int i = 0; i < b.width * b.height; ++i) {
        // The sums run past the range of a byte and wrap, which is intended: pixel 7 gives 259,
        // stored as 3.
        b.rgba.push_back(static_cast<std::uint8_t>(i * 37));
        b.rgba.push_back(static_cast<std::uint8_t>(255 - i * 11));
        b.rgba.push_back(static_cast<std::uint8_t>(i * 5));
        // Alpha runs from 3 to 241, so every pixel is partly transparent. A writer that multiplied
        // colour by alpha, or dropped alpha, would change the bytes.
        b.rgba.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
    ASSERT_TRUE(art::writePng(b, path_));
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds; n receives the number in
    // the file.
    unsigned char* data = stbi_load(path_.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // Copied out so that the decoder's buffer can be freed before the comparison.
    const std::vector<std::uint8_t> back(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    stbi_image_free(data);
    EXPECT_TRUE(back == b.rgba);
}

TEST_F(PngFile, FailsOnUnwritablePathOrBrokenBitmap) {
    art::Bitmap ok;
    ok.width = 2;
    ok.height = 2;
    // 2 * 2 * 4 = 16 bytes, a correct bitmap, so the two failures that follow come from the path
    // alone.
    ok.rgba.assign(16, 200);
    EXPECT_FALSE(art::writePng(ok, "/nonexistent_zb_dir/sub/x.png"));
    EXPECT_FALSE(art::writePng(ok, ""));
    art::Bitmap shortData = ok;
    // One byte short of what width and height promise, with a path that could be written.
    shortData.rgba.resize(15);
    EXPECT_FALSE(art::writePng(shortData, path_));
    EXPECT_FALSE(art::writePng(art::Bitmap{}, path_));
    // Only the two broken bitmaps were given this path, so a file here would mean that one was
    // opened before the bitmap was checked.
    EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
