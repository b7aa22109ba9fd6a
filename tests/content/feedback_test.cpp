// SPDX-License-Identifier: MIT
// What the battle shows a player beyond its counters: a kill's pay once, summed; lost
// lives flashed with their number; prices out of reach in red.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "battle/game_manager.h"
#include "content/content.h"
#include "content/templates.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/camera.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/upgrade_tower.h"

using namespace engine;

namespace {

class Feedback : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;

    void SetUp() override {
        content::installContent(e, zbtest::sharedContent());
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        ASSERT_NE(gm, nullptr);
    }

    int count(const std::string& name) {
        int n = 0;
        for (auto& o : e.scene().objects()) n += o && o->alive() && o->name() == name ? 1 : 0;
        return n;
    }
    Text* firstText(const std::string& name) {
        Object* o = e.scene().find(name);
        return o ? o->getInChildren<Text>() : nullptr;
    }
    Vec2 screenOf(Vec3 world) {
        Vec3 s = mainCamera(e)->worldToScreen(world);
        return {s.x, s.y};
    }
    void tap(Vec2 screen) {
        e.input().pointerDown(screen);
        e.frame();
        e.input().pointerUp(screen);
        e.frame();
    }
    // A weapon's tower stood straight on free ground, as a finished drag leaves it.
    Object& stand(const std::string& weapon, Vec3 at) {
        auto* shop = e.scene().find(weapon)->get<towers::DragTowersToPlayGround>();
        Object& t = e.scene().instantiate(shop->tower, at, Quat::identity());
        e.frame();
        return t;
    }
    std::string shown(const char* label) {
        Object* o = e.scene().find(label);
        Text* t = o ? o->getInChildren<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

// Free ground on Scene01, clear of both routes and every obstacle.
const Vec3 kFreeGround{-2.2f, 0.4f, 0};

TEST_F(Feedback, ASoldiersKillShowsItsWholePayOnceWhereItFell) {
    Object& o = e.scene().instantiate(content::enemyTemplate(), {-2, 0.5f, 0});
    auto* enemy = o.get<enemies::Enemy>();
    enemy->enemyClass = 1;
    enemy->enemyLifeCount = 0;  // dead from its first frame on
    o.get<enemies::FollowPath>()->movementSpeed = 0.0f;
    Ref<Object> ref = o;
    const int before = gm->money;
    int most = 0;
    for (int i = 0; i < 40 && ref; ++i) {
        e.frame();
        most = std::max(most, count("Pay"));
    }
    ASSERT_FALSE(ref);  // removed half a second after its death
    EXPECT_EQ(most, 1);
    Text* pay = firstText("Pay");
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->text, "+$" + std::to_string(gm->money - before));
    EXPECT_GT(gm->money - before, 20);  // a soldier pays on every frame of its death
    e.frames(120);
    EXPECT_EQ(count("Pay"), 0);  // faded out and gone
}

TEST_F(Feedback, LostLivesFlashTheCounterAndShowHowMany) {
    Text* lives = gm->livesText.get();
    ASSERT_NE(lives, nullptr);
    const Color normal = lives->color;
    gm->lives -= 7;
    e.frame();
    Text* lost = firstText("Lives lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->text, "\u22127");
    EXPECT_NE(lives->color, normal);
    e.frames(150);
    EXPECT_EQ(lives->color, normal);
    EXPECT_EQ(count("Lives lost"), 0);
}

TEST_F(Feedback, APriceOutOfReachIsRed) {
    Object* slot = e.scene().find("Slot bazuca");
    ASSERT_NE(slot, nullptr);
    Text* price = slot->findChild("Price")->get<Text>();
    gm->money = 0;
    e.frame();
    const Color poor = price->color;
    gm->money = 1000000;
    e.frame();
    EXPECT_NE(price->color, poor);
    EXPECT_GT(poor.r, poor.g * 2);  // red, not the gold of an affordable price
}

TEST_F(Feedback, APlacedTowersPanelAgreesWithItsCatalogueEntry) {
    // The magazine and damage read the same on both panels; range and rate are on
    // different scales, so the nine must at least rank alike on both.
    struct Entry {
        std::string weapon;
        std::string range, rate, dano, pente;  // catalogue
        int panelRange = 0, panelRate = 0;     // placed tower
    };
    std::vector<Entry> entries;
    for (const char* w : {"pistola", "uzi", "fumaca", "granada", "molotov", "ak47", "g3", "ponto50", "bazuca"})
        entries.push_back({w, "", "", "", "", 0, 0});
    for (Entry& en : entries) {
        SCOPED_TRACE(en.weapon);
        // A tap on the weapon's slot, as a player opens the catalogue.
        tap(e.scene().find("Slot " + en.weapon)->get<RectTransform>()->screenRect().centre());
        ASSERT_TRUE(gm->towerDescriptionPanel->activeSelf());
        en.range = gm->towerRangeDesc->text;
        en.rate = gm->towerRateDesc->text;
        en.dano = gm->towerDanoDesc->text;
        en.pente = gm->towerPenteDesc->text;
        gm->HideTextOfAll();
        Object& t = stand(en.weapon, kFreeGround);
        tap(screenOf(kFreeGround));
        ASSERT_EQ(shown("Tower Name"), t.get<towers::UpgradeTower>()->towerName);
        EXPECT_EQ(shown("Pente"), en.pente);
        EXPECT_EQ(shown("Dano"), en.dano);
        en.panelRange = std::stoi(shown("Range"));
        en.panelRate = std::stoi(shown("Speed"));
        e.scene().destroy(t);
        tap(screenOf({5.5f, 3.2f, 0}));  // empty ground closes the panel
    }
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    for (const Entry& a : entries)
        for (const Entry& b : entries) {
            SCOPED_TRACE(a.weapon + " against " + b.weapon);
            EXPECT_EQ(sign(a.panelRange - b.panelRange), sign(std::stoi(a.range) - std::stoi(b.range)));
            EXPECT_EQ(sign(a.panelRate - b.panelRate), sign(std::stoi(a.rate) - std::stoi(b.rate)));
        }
}

TEST_F(Feedback, EachBoughtUpgradeLightsItsOwnPipOnTheTower) {
    Object& t = stand("pistola", kFreeGround);
    auto pip = [&](int i) {
        return t.findChild("pip " + std::to_string(i))->get<SpriteRenderer>()->sprite->name;
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pip(i), "pip_off");
    gm->money = 100000;
    tap(screenOf(kFreeGround));
    t.get<towers::UpgradeTower>()->UpgradeFireDano();
    e.frame();
    EXPECT_EQ(pip(0), "pip_off");
    EXPECT_EQ(pip(2), "pip_dano");
    t.get<towers::UpgradeTower>()->UpgradeFireRate();
    e.frame();
    EXPECT_EQ(pip(0), "pip_rate");
    EXPECT_EQ(pip(1), "pip_off");
    EXPECT_EQ(pip(3), "pip_off");
}

TEST_F(Feedback, ATapOnAWeaponOutOfReachSaysSo) {
    Object* notice = nullptr;  // hidden between notices, so not found by name
    for (auto& o : e.scene().objects())
        if (o->name() == "Notice") notice = o.get();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->activeSelf());
    Object* slot = e.scene().find("bazuca");
    gm->money = 0;
    auto* rt = slot->get<RectTransform>();
    ASSERT_NE(rt, nullptr);
    const Rect r = rt->screenRect();
    tap({r.x + r.w / 2, r.y + r.h / 2});
    ASSERT_TRUE(notice->activeSelf());
    EXPECT_EQ(notice->getInChildren<Text>()->text, "DINHEIRO INSUFICIENTE");
    EXPECT_TRUE(gm->towerDescriptionPanel->activeSelf());  // the weapon's page still opens, price and all
    // ... and the notice is drawn over it, and over every other panel of the HUD: it
    // comes after them among the canvas's children.
    auto order = [&](const Object* o) {
        const auto& kids = notice->parent()->children();
        return std::find(kids.begin(), kids.end(), o) - kids.begin();
    };
    for (const char* panel : {"CatalogPanel", "MenuPanel", "UpgradeTowerPanel"}) {
        Object* p = nullptr;
        for (Object* o : notice->parent()->children())
            if (o->name() == panel) p = o;
        ASSERT_NE(p, nullptr) << panel;
        EXPECT_GT(order(notice), order(p)) << panel;
    }
    e.frames(150);
    EXPECT_FALSE(notice->activeSelf());  // for a moment only
    gm->HideTextOfAll();
    gm->money = 100000;
    tap({r.x + r.w / 2, r.y + r.h / 2});
    EXPECT_FALSE(notice->activeSelf());  // affordable: only the page
}

}  // namespace
