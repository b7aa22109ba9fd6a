// SPDX-License-Identifier: MIT
// The battle HUD laid out from the screen's shape: on every shape from 4:3 to 21:9
// landscape and in portrait, nothing lies outside the screen, nothing overlaps,
// labels fit their rects (measured with the real faces) and every control is a
// finger-sized target; a resized window lays it all out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "battle/game_manager.h"
#include "content/content.h"
#include "content/hud_layout.h"
#include "content/templates.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/platform/platforms.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"

using namespace engine;
using content::HudPlan;

namespace {

// Sharing an edge is not overlapping (rounding may make them share a sliver).
bool intersects(const Rect& a, const Rect& b) {
    const float e = 0.01f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

bool inside(const Rect& r, const Rect& outer, float slack = 0.01f) {
    return r.x >= outer.x - slack && r.y >= outer.y - slack && r.x + r.w <= outer.x + outer.w + slack &&
           r.y + r.h <= outer.y + outer.h + slack;
}

std::string str(const Rect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + "}";
}

struct Screen {
    int w, h;
};

// 4:3 to 21:9 and beyond, square, portrait phones and a tall one.
const Screen kScreens[] = {{1280, 720}, {800, 600},  {2560, 1080}, {640, 360},  {720, 1280}, {900, 900},
                           {1600, 700}, {1024, 768}, {1440, 900},  {2400, 1080}, {3840, 1080}, {1080, 2400},
                           {480, 854},  {1000, 800}, {1170, 540}};

Vec2 canvasOf(Screen s) {
    float k = content::kHudShortSide / static_cast<float>(std::min(s.w, s.h));
    return {static_cast<float>(s.w) * k, static_cast<float>(s.h) * k};
}

// ---- the plan alone ------------------------------------------------------------------

TEST(HudPlanTest, EveryShapeKeepsItsPartsApartInsideTheScreenAndFingerSized) {
    for (Screen s : kScreens) {
        Vec2 size = canvasOf(s);
        HudPlan p = content::planHud(size);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Rect screen{0, 0, size.x, size.y};
        EXPECT_TRUE(inside(p.topBar, screen)) << str(p.topBar);
        EXPECT_TRUE(inside(p.shopBar, screen)) << str(p.shopBar);
        EXPECT_FALSE(intersects(p.topBar, p.shopBar));
        EXPECT_GT(p.field.h, 0.0f);

        std::vector<std::pair<std::string, Rect>> parts = {
            {"money", p.money}, {"lives", p.lives}, {"round", p.round}, {"score", p.score},
            {"mapName", p.mapName}, {"start", p.start}, {"speed", p.speed}, {"menu", p.menu}};
        for (std::size_t i = 0; i < p.slots.size(); ++i) parts.push_back({"slot " + std::to_string(i), p.slots[i]});
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(inside(parts[i].second, screen)) << parts[i].first << " " << str(parts[i].second);
            EXPECT_FALSE(parts[i].second.empty()) << parts[i].first;
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(intersects(parts[i].second, parts[j].second))
                    << parts[i].first << " " << str(parts[i].second) << " and " << parts[j].first << " "
                    << str(parts[j].second);
        }
        for (const Rect& control : {p.start, p.speed, p.menu}) {
            EXPECT_GE(control.w, content::kMinTarget);
            EXPECT_GE(control.h, content::kMinTarget);
        }
        for (const Rect& slot : p.slots) {
            EXPECT_GE(slot.w, content::kMinTarget) << str(slot);
            EXPECT_GE(slot.h, content::kMinTarget) << str(slot);
            EXPECT_TRUE(inside(slot, p.shopBar));
        }
        // Readouts sit in the top bar; the buttons in one of the bars.
        for (const Rect& r : {p.money, p.lives, p.round, p.score, p.mapName}) EXPECT_TRUE(inside(r, p.topBar));
        for (const Rect& r : {p.start, p.speed, p.menu})
            EXPECT_TRUE(inside(r, p.topBar) || inside(r, p.shopBar)) << str(r);
        EXPECT_FALSE(intersects(p.hint, p.shopBar));
        EXPECT_TRUE(inside(p.hint, screen));
        // The next wave's card and the first match's hints: on the field, clear of the
        // bars, the controls and each other (the card at its tallest, a line more).
        Rect card = p.nextWave;
        card.h += 16;
        const std::pair<const char*, Rect> overField[] = {
            {"nextWave", card}, {"hintStart", p.hintStart}, {"hintLeak", p.hintLeak}};
        for (const auto& [name, r] : overField) {
            EXPECT_TRUE(inside(r, p.field)) << name << " " << str(r);
            for (const Rect& control : {p.start, p.speed, p.menu}) EXPECT_FALSE(intersects(r, control)) << name;
        }
        EXPECT_FALSE(intersects(card, p.hintLeak)) << str(card) << " " << str(p.hintLeak);
        EXPECT_FALSE(intersects(card, p.hintStart)) << str(card) << " " << str(p.hintStart);
    }
}

TEST(HudPlanTest, ShapesFollowTheScreen) {
    EXPECT_EQ(content::planHud(canvasOf({1280, 720})).shape, HudPlan::Shape::Wide);
    EXPECT_EQ(content::planHud(canvasOf({2560, 1080})).shape, HudPlan::Shape::Wide);
    EXPECT_EQ(content::planHud(canvasOf({800, 600})).shape, HudPlan::Shape::Landscape);
    EXPECT_EQ(content::planHud(canvasOf({900, 900})).shape, HudPlan::Shape::Upright);
    EXPECT_EQ(content::planHud(canvasOf({720, 1280})).shape, HudPlan::Shape::Upright);
    // On a wide screen every control shares the bottom bar, within a thumb's reach.
    HudPlan wide = content::planHud(canvasOf({1280, 720}));
    EXPECT_TRUE(inside(wide.menu, wide.shopBar));
    EXPECT_LE(wide.topBar.h, 30.0f);
}

TEST(HudPlanTest, PanelsGoInTheFieldWhenTheyFitAndNeverOffTheScreen) {
    const Vec2 panels[] = {{340, 204}, {300, 236}, {300, 256}};
    for (Screen s : kScreens) {
        Vec2 size = canvasOf(s);
        HudPlan p = content::planHud(size);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        for (Vec2 panel : panels) {
            for (auto side : {content::PanelSide::Centre, content::PanelSide::Right}) {
                Rect r = content::placePanel(p, panel, side);
                EXPECT_FLOAT_EQ(r.w, panel.x);  // whole: no panel of the battle is ever cut
                EXPECT_FLOAT_EQ(r.h, panel.y);
                EXPECT_TRUE(inside(r, {0, 0, size.x, size.y})) << str(r);
                EXPECT_FALSE(intersects(r, p.topBar)) << str(r);  // money stays in sight
                if (panel.y + 12 <= p.field.h) {
                    EXPECT_TRUE(inside(r, p.field)) << str(r);
                }
            }
        }
    }
}

TEST(HudPlanTest, APanelBesideATowerNeverCoversItAndKeepsClearOfTheReadouts) {
    // The upgrade panel's two forms: tall beside the tower, else wide above or below.
    const Vec2 tall{280, 256}, wide{348, 174};
    for (Screen s : kScreens) {
        Vec2 size = canvasOf(s);
        HudPlan p = content::planHud(size);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // A tower's rect anywhere in the field, from edge to edge.
        const float d = 40;
        for (float y = p.field.y; y + d <= p.field.y + p.field.h; y += 23)
            for (float x = p.field.x; x + d <= p.field.x + p.field.w; x += 29) {
                const Rect tower{x, y, d, d};
                std::optional<Rect> r = content::placeBeside(p, tall, 176, tower);
                if (r) {
                    EXPECT_GE(r->w, 176.0f - 0.01f);
                    EXPECT_FLOAT_EQ(r->h, tall.y);
                } else {
                    r = content::placeBeside(p, wide, wide.x, tower);
                }
                // Only a square screen, its field both narrow and short, has a middle where
                // neither form can lie clear of the tower (it then covers least of it).
                const float aspect = static_cast<float>(s.w) / static_cast<float>(s.h);
                if (!r && aspect > 0.8f && aspect < 1.25f) continue;
                ASSERT_TRUE(r) << str(tower);
                EXPECT_FALSE(intersects(*r, tower)) << str(tower) << " -> " << str(*r);
                EXPECT_FALSE(intersects(*r, p.topBar)) << str(*r);
                EXPECT_TRUE(inside(*r, {0, 0, size.x, size.y})) << str(*r);
            }
    }
}

// Roads across a band of the map, as the two maps have them, and across all of it.
const content::BattleView kViews[] = {{{16, 9}, 2.775f, -1.975f}, {{16, 9}, 3.45f, -2.75f}, {{16, 9}, 4.5f, -4.5f}};

// The screen rows of a world y under a frame.
float rowOf(float y, const content::CameraFrame& f, Screen s) {
    return static_cast<float>(s.h) * 0.5f - (y - f.centreY) * f.pixelsPerUnit;
}

TEST(BattleFrameTest, TheRoadsStayBetweenTheBarsAndTheMapKeepsAllItsWidth) {
    for (Screen s : kScreens) {
        const Vec2 screen{static_cast<float>(s.w), static_cast<float>(s.h)};
        const float k = content::hudCanvasScale(screen);
        const HudPlan p = content::planHud(canvasOf(s));
        const float fieldTop = p.field.y * k, fieldBottom = (p.field.y + p.field.h) * k;
        for (const auto& v : kViews) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " roads " + std::to_string(v.roadsTop) +
                         ".." + std::to_string(v.roadsBottom));
            content::CameraFrame f = content::frameBattle(screen, v);
            EXPECT_GE(rowOf(v.roadsTop, f, s), fieldTop - 0.5f);
            EXPECT_LE(rowOf(v.roadsBottom, f, s), fieldBottom + 0.5f);
            // Never closer than the whole width; exactly that whenever the roads allow.
            EXPECT_LE(v.mapSize.x * f.pixelsPerUnit, screen.x + 0.5f);
            if ((v.roadsTop - v.roadsBottom) * screen.x / v.mapSize.x <= fieldBottom - fieldTop)
                EXPECT_FLOAT_EQ(f.pixelsPerUnit, screen.x / v.mapSize.x);
            else  // drawn back just enough: the roads fill the field
                EXPECT_NEAR((v.roadsTop - v.roadsBottom) * f.pixelsPerUnit, fieldBottom - fieldTop, 0.5f);
            // A map shorter than the field hangs from its top, the rest left to panels.
            Rect map = content::mapOnCanvas(screen, v);
            if (v.mapSize.y * f.pixelsPerUnit <= fieldBottom - fieldTop) {
                EXPECT_NEAR(map.y, p.field.y, 0.01f);
            } else {  // no bare ground between the bars while some of the map is hidden
                EXPECT_LE(map.y, p.field.y + 0.01f) << str(map);
                EXPECT_GE(map.y + map.h, p.field.y + p.field.h - 0.01f) << str(map);
            }
            EXPECT_NEAR(map.x + map.w * 0.5f, p.screen.x * 0.5f, 0.01f);
        }
    }
    // Where the roads fit with the map centred on the screen, the camera stays there.
    content::CameraFrame f = content::frameBattle({1280, 720}, kViews[0]);
    EXPECT_FLOAT_EQ(f.centreY, 0.0f);
    EXPECT_FLOAT_EQ(f.pixelsPerUnit, 80.0f);
    // A 21:9 screen's field is too short for the second map's roads at full width.
    f = content::frameBattle({2560, 1080}, kViews[1]);
    EXPECT_LT(f.pixelsPerUnit, 160.0f);
}

TEST(BattleFrameTest, TheBandsBeyondTheMapAndTheMapTileTheField) {
    for (Screen s : kScreens) {
        const Vec2 screen{static_cast<float>(s.w), static_cast<float>(s.h)};
        const HudPlan p = content::planHud(canvasOf(s));
        for (const auto& v : kViews) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            const Rect map = content::mapOnCanvas(screen, v);
            const auto bands = content::offMapBands(p, map);
            float area = 0;
            for (const Rect& b : bands) {
                EXPECT_GE(b.w, -0.01f);
                EXPECT_GE(b.h, -0.01f);
                if (b.w <= 0.01f || b.h <= 0.01f) continue;
                EXPECT_TRUE(inside(b, p.field)) << str(b);
                EXPECT_FALSE(intersects(b, map)) << str(b);
                area += b.w * b.h;
            }
            // What the bands leave of the field is the map's part of it.
            const float mapW = std::min(map.x + map.w, p.field.x + p.field.w) - std::max(map.x, p.field.x);
            const float mapH = std::min(map.y + map.h, p.field.y + p.field.h) - std::max(map.y, p.field.y);
            EXPECT_NEAR(area + std::max(mapW, 0.0f) * std::max(mapH, 0.0f), p.field.w * p.field.h,
                        0.001f * p.field.w * p.field.h);
        }
    }
}

TEST(BattleFrameTest, APanelOpensBesideTheMapWhereThereIsRoomAndCentredWhereNot) {
    const Vec2 panels[] = {{340, 204}, {300, 236}, {300, 256}};
    for (Screen s : {Screen{720, 1280}, Screen{1080, 2400}, Screen{480, 854}}) {
        const Vec2 screen{static_cast<float>(s.w), static_cast<float>(s.h)};
        HudPlan p = content::planHud(canvasOf(s));
        Rect map = content::mapOnCanvas(screen, kViews[0]);
        for (Vec2 panel : panels) {
            Rect r = content::placePanel(p, panel, content::PanelSide::Centre, &map);
            EXPECT_FALSE(intersects(r, map)) << s.w << "x" << s.h << " " << str(r) << " map " << str(map);
            EXPECT_TRUE(inside(r, p.field)) << str(r);
        }
    }
    // On a landscape screen the map fills the field: the panel goes where it always did.
    HudPlan p = content::planHud(canvasOf({1280, 720}));
    Rect map = content::mapOnCanvas({1280, 720}, kViews[0]);
    for (auto side : {content::PanelSide::Centre, content::PanelSide::Right})
        EXPECT_EQ(content::placePanel(p, {300, 256}, side, &map), content::placePanel(p, {300, 256}, side));
}

// ---- the built battle, measured with the real faces ----------------------------------

// A battle in a headless engine of the given size, the HUD as the player sees it.
class BattleHud {
public:
    BattleHud(Screen s, const char* scene = "Scene01")
        : log_(), engine_(quiet(), platform::makeHeadlessPlatform(s.w, s.h, log_)) {
        log_.setEcho(false);
        content::installContent(engine_, zbtest::sharedContent());
        engine_.loadSceneNow(scene);
        engine_.frame();
    }
    Engine& engine() { return engine_; }
    Object& find(const std::string& name) {
        Object* o = engine_.scene().find(name);
        if (!o) throw std::runtime_error("no " + name);
        return *o;
    }
    Rect rect(const std::string& name) { return find(name).get<RectTransform>()->screenRect(); }
    float unit() { return find("HUD").get<Canvas>()->scaleFactor(); }
    Rect screen() {
        return {0, 0, static_cast<float>(engine_.platform().screenWidth()),
                static_cast<float>(engine_.platform().screenHeight())};
    }

    // Every label under `root` that shows text: inside its rect at the size drawn.
    void expectLabelsFit(Object& root) {
        std::vector<Object*> all;
        root.collectHierarchy(all, false);
        for (Object* o : all) {
            auto* t = o->get<Text>();
            if (!t || t->text.empty()) continue;
            auto* rt = o->get<RectTransform>();
            Rect r = rt->screenRect();
            if (r.empty()) continue;
            Vec2 drawn = t->drawnSize(r, rt->pixelsPerUnit().y);
            EXPECT_LE(drawn.x, r.w + 1.0f) << o->name() << " '" << t->text << "' in " << str(r);
            EXPECT_LE(drawn.y, r.h + 1.0f) << o->name() << " '" << t->text << "' in " << str(r);
            EXPECT_TRUE(inside(r, screen(), 0.5f)) << o->name() << " " << str(r);
        }
    }
    // Every button under `root`: where a finger hits it is at least 48 units square.
    void expectTargetsFingerSized(Object& root) {
        std::vector<Object*> all;
        root.collectHierarchy(all, false);
        float min = content::kMinTarget * unit() - 0.5f;
        for (Object* o : all) {
            if (!o->get<Button>()) continue;
            Rect r = hitRect(*o);
            if (r.empty()) continue;
            EXPECT_GE(r.w, min) << o->name() << " " << str(r);
            EXPECT_GE(r.h, min) << o->name() << " " << str(r);
            EXPECT_TRUE(inside(r, screen(), 0.5f)) << o->name() << " " << str(r);
        }
        for (const char* w : {"pistola", "ak47", "bazuca"}) {
            Rect r = hitRect(find(w));
            EXPECT_GE(r.w, min) << w;
            EXPECT_GE(r.h, min) << w;
        }
    }
    // The direct parts of a panel keep apart (the close control clear of the title).
    void expectPanelPartsApart(Object& panel) {
        Rect pr = panel.get<RectTransform>()->screenRect();
        EXPECT_TRUE(inside(pr, screen(), 0.5f)) << panel.name() << " " << str(pr);
        std::vector<std::pair<std::string, Rect>> parts;
        for (Object* c : panel.children()) {
            if (!c->activeInHierarchy() || !c->get<RectTransform>()) continue;
            Rect r = c->get<RectTransform>()->screenRect();
            if (r.empty()) continue;
            EXPECT_TRUE(inside(r, pr, 0.5f)) << panel.name() << "/" << c->name() << " " << str(r);
            parts.push_back({c->name(), r});
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(intersects(parts[i].second, parts[j].second))
                    << panel.name() << ": " << parts[i].first << " and " << parts[j].first;
    }

private:
    Log log_;
    Engine engine_;
};

class BattleHudScreens : public ::testing::TestWithParam<Screen> {};

TEST_P(BattleHudScreens, ReadoutsButtonsAndShopFitWithALongScore) {
    BattleHud hud(GetParam());
    auto* gm = hud.engine().scene().findFirst<battle::GameManager>();
    ASSERT_NE(gm, nullptr);
    for (int score : {987654, 2147483000}) {  // six digits, and as many as the counter holds
        gm->score = score;
        gm->money = 1234567;
        hud.engine().frame();
        SCOPED_TRACE(gm->scoreText->text);
        hud.expectLabelsFit(hud.find("TopBar"));
        hud.expectLabelsFit(hud.find("ShopBar"));
        std::vector<std::string> names = {"Money", "Lives", "Round", "Score", "MapName", "StartButton",
                                          "SpeedRound", "MenuButton"};
        for (const std::string& w : content::weaponNames()) names.push_back("Slot " + w);
        for (std::size_t i = 0; i < names.size(); ++i) {
            Rect a = hud.rect(names[i]);
            EXPECT_TRUE(inside(a, hud.screen(), 0.5f)) << names[i] << " " << str(a);
            for (std::size_t j = i + 1; j < names.size(); ++j)
                EXPECT_FALSE(intersects(a, hud.rect(names[j]))) << names[i] << " and " << names[j];
        }
    }
    hud.expectTargetsFingerSized(hud.find("HUD"));
    // The pause button (hidden until a round runs) takes the start button's place.
    auto* layout = hud.engine().scene().findFirst<content::HudLayout>();
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->pause);
    EXPECT_EQ(layout->pause->get<RectTransform>()->screenRect(), hud.rect("StartButton"));
}

TEST_P(BattleHudScreens, EveryPanelOpensWholeWithItsPartsApart) {
    BattleHud hud(GetParam());
    Engine& e = hud.engine();
    auto* gm = e.scene().findFirst<battle::GameManager>();
    // The longest weapon name, in the catalogue and in the upgrade panel.
    callOperation(*gm, "SetTextOfAk47", {});
    e.frame();
    hud.expectPanelPartsApart(hud.find("CatalogPanel"));
    hud.expectLabelsFit(hud.find("CatalogPanel"));
    hud.expectTargetsFingerSized(hud.find("CatalogPanel"));

    callOperation(*gm, "ShowMenuPanel", {});
    e.frame();
    hud.expectPanelPartsApart(hud.find("MenuPanel"));
    hud.expectLabelsFit(hud.find("MenuPanel"));
    hud.expectTargetsFingerSized(hud.find("MenuPanel"));
    callOperation(*gm, "HideTextOfAll", {});

    // Opened as a player opens it, by a tap on a tower: it stands beside it.
    Object& tower = e.scene().instantiate(content::towerTemplate(e, "ak47"), {-2.2f, 0.4f, 0}, Quat::identity());
    e.frame();
    const Vec3 s = mainCamera(e)->worldToScreen(tower.transform().position());
    e.input().pointerDown(s.xy());
    e.frame();
    e.input().pointerUp(s.xy());
    e.frame();
    Object& up = hud.find("UpgradeTowerPanel");
    ASSERT_EQ(up.transform().localScale().x, 1.0f);
    hud.find("Tower Name").get<Text>()->text = "FUZIL AK47";
    for (const char* b : {"Upgarde Fire Rate", "Upgarde Fire Range", "Upgarde Fire Dano", "Upgarde Fire Pente"})
        hud.find(b).findChild("Text")->get<Text>()->text = "ALCANCE  =  $1200";
    hud.find("Sell Tower").findChild("Text")->get<Text>()->text = "VENDER = +$12345";
    e.frame();
    hud.expectPanelPartsApart(up);
    hud.expectLabelsFit(up);
    hud.expectTargetsFingerSized(up);
    EXPECT_FALSE(intersects(hud.rect("Tower Name"), hud.rect("CloseUpPanel")));
    EXPECT_FALSE(intersects(up.get<RectTransform>()->screenRect(), hud.rect("TopBar")));
}

TEST_P(BattleHudScreens, EveryRoadOfBothMapsRunsBetweenTheBars) {
    for (const char* scene : {"Scene01", "Scene02"}) {
        BattleHud hud(GetParam(), scene);
        SCOPED_TRACE(scene);
        Camera* camera = mainCamera(hud.engine());
        ASSERT_NE(camera, nullptr);
        const float top = hud.rect("TopBar").y + hud.rect("TopBar").h, bottom = hud.rect("ShopBar").y;
        const float halfRoad = 0.45f * camera->pixelsPerUnit();  // the narrower road's half width
        int nodes = 0;
        for (auto* path : hud.engine().scene().findAll<enemies::DrawPath>())
            for (const auto& node : path->pathNodes) {
                if (!node) continue;
                Vec3 at = camera->worldToScreen(node->transform().position());
                EXPECT_GE(at.y - halfRoad, top - 0.5f) << node->name();
                EXPECT_LE(at.y + halfRoad, bottom + 0.5f) << node->name();
                ++nodes;
            }
        EXPECT_GT(nodes, 4);
        // The map's whole width is on the screen.
        EXPECT_GE(camera->visibleSize().x, 16.0f - 1e-3f);
        // Wherever the screen shows ground beyond the map, a cover keeps towers off it.
        const Rect shown{0, top, hud.screen().w, bottom - top};
        std::vector<Rect> covers = hud.engine().ui().coveredRects();
        const float ppu = camera->pixelsPerUnit();
        for (Vec2 corner : {Vec2{-8.0f, 4.5f}, Vec2{8.0f, -4.5f}}) {
            Vec3 at = camera->worldToScreen({corner.x, corner.y, 0});
            // A step beyond the map's edge, sideways and up or down, inside the field.
            float dx = corner.x < 0 ? -0.3f * ppu : 0.3f * ppu, dy = corner.y > 0 ? -0.3f * ppu : 0.3f * ppu;
            for (Vec2 beyond : {Vec2{at.x + dx, std::clamp(at.y - dy, top + 1, bottom - 1)},
                                Vec2{std::clamp(at.x - dx, 1.0f, hud.screen().w - 1), at.y + dy}}) {
                if (!shown.contains(beyond)) continue;
                bool covered = false;
                for (const Rect& c : covers) covered = covered || c.contains(beyond);
                EXPECT_TRUE(covered) << beyond.x << ", " << beyond.y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BattleHudScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(BattleHudTest, OnATallScreenTheCardAndTheHintsStandUnderTheMap) {
    for (Screen s : {Screen{720, 1280}, Screen{480, 854}, Screen{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        BattleHud hud(s);
        auto* framing = mainCamera(hud.engine())->get<content::BattleCamera>();
        ASSERT_NE(framing, nullptr);
        const float scale = content::hudCanvasScale({static_cast<float>(s.w), static_cast<float>(s.h)});
        Rect map = framing->mapRect();
        map = {map.x * scale, map.y * scale, map.w * scale, map.h * scale};
        const Rect shop = hud.rect("ShopBar");
        for (const char* part : {"NextWave", "HintStart", "HintLeak"}) {
            Object* o = hud.find("HUD").findChild(part);  // the hints are hidden
            ASSERT_NE(o, nullptr) << part;
            const Rect r = o->get<RectTransform>()->screenRect();
            EXPECT_GE(r.y, map.y + map.h) << part << " " << str(r) << " map " << str(map);
            EXPECT_LE(r.y + r.h, shop.y) << part << " " << str(r);
        }
    }
}

TEST(BattleHudTest, TheSecondMapLaysOutTheSame) {
    BattleHud hud({800, 600}, "Scene02");
    hud.expectLabelsFit(hud.find("TopBar"));
    hud.expectTargetsFingerSized(hud.find("HUD"));
}

// ---- a resized window ------------------------------------------------------------------

TEST(BattleHudTest, AResizedWindowFitsTheCameraAndTheHudAgain) {
    BattleHud hud({1280, 720});
    Engine& e = hud.engine();
    Camera* camera = mainCamera(e);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->visibleSize().x, 16.0f, 1e-3f);
    Rect shopBefore = hud.rect("ShopBar");

    for (Screen s : {Screen{900, 900}, Screen{1600, 700}, Screen{1280, 720}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        e.platform().setScreenSize(s.w, s.h);
        e.frame();
        // The whole map's width, the visible height following the window's shape.
        EXPECT_NEAR(camera->visibleSize().x, 16.0f, 1e-3f);
        EXPECT_NEAR(camera->orthographicSize, 8.0f * static_cast<float>(s.h) / static_cast<float>(s.w), 1e-3f);
        // The shop spans the new width along the bottom, every slot inside it.
        Rect shop = hud.rect("ShopBar");
        EXPECT_FLOAT_EQ(shop.w, static_cast<float>(s.w));
        EXPECT_NEAR(shop.y + shop.h, static_cast<float>(s.h), 0.5f);
        for (const std::string& w : content::weaponNames())
            EXPECT_TRUE(inside(hud.rect("Slot " + w), shop, 0.5f)) << w;
        hud.expectTargetsFingerSized(hud.find("HUD"));
        // The covered rects the world side asks for are the bars and the next wave's
        // card as they are now.
        std::vector<Rect> covers = e.ui().coveredRects();
        ASSERT_EQ(covers.size(), 3u);
        EXPECT_NE(std::find(covers.begin(), covers.end(), shop), covers.end());
        EXPECT_NE(std::find(covers.begin(), covers.end(), hud.rect("NextWave")), covers.end());
    }
    EXPECT_EQ(hud.rect("ShopBar"), shopBefore);
    // 900x900 is square: the weapons took two rows there and are back in one.
    EXPECT_NEAR(hud.rect("Slot pistola").y, hud.rect("Slot bazuca").y, 0.5f);
}

TEST(BattleHudTest, ATapLandsOnTheNewLayoutInTheFrameOfTheResize) {
    BattleHud hud({1280, 720});
    Engine& e = hud.engine();
    e.platform().setScreenSize(900, 900);
    // Where the menu button is once the HUD has fitted 900x900 (one frame to see it).
    BattleHud probe({900, 900});
    Vec2 at = probe.rect("MenuButton").centre();
    e.input().pointerDown(at);
    e.input().pointerUp(at);
    e.frame();
    EXPECT_TRUE(hud.find("MenuPanel").activeSelf());
}

}  // namespace
