// SPDX-License-Identifier: MIT
// The shop's catalogue and a placed tower's panel speak of a weapon in one set of
// numbers: the same four stats, in the same order and words, in the same units; the
// catalogue's fixed texts stay beside them.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/game_manager.h"
#include "content/content.h"
#include "content/weapons.h"
#include "engine/camera.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/upgrade_tower.h"

using namespace engine;

namespace {

struct Weapon {
    const char* name;
    void (battle::GameManager::*open)();
};
const Weapon kWeapons[] = {{"pistola", &battle::GameManager::SetTextOfPistola},
                           {"uzi", &battle::GameManager::SetTextOfUzi},
                           {"fumaca", &battle::GameManager::SetTextOfFumaca},
                           {"granada", &battle::GameManager::SetTextOfGranada},
                           {"molotov", &battle::GameManager::SetTextOfMolotov},
                           {"ak47", &battle::GameManager::SetTextOfAk47},
                           {"g3", &battle::GameManager::SetTextOfG3},
                           {"ponto50", &battle::GameManager::SetTextOfPonto50},
                           {"bazuca", &battle::GameManager::SetTextOfBazuca}};

std::string textOf(Object* o) {
    Text* t = o ? o->get<Text>() : nullptr;
    return t ? t->text : "<none>";
}

// The captions among `parent`'s children, row by row, each row left to right.
std::vector<std::string> captionsOf(Object& parent) {
    std::vector<std::pair<Vec2, std::string>> found;
    for (Tx stat : {Tx::StatRange, Tx::StatRate, Tx::StatDamage, Tx::StatMagazine}) {
        const std::string caption(tr(stat));
        Object* o = parent.findChild(caption + " caption");
        if (!o) continue;
        // Where it sits in its panel (a closed panel is collapsed on screen): its top
        // from the panel's top, and its left.
        const Vec2 p = o->get<RectTransform>()->anchoredPosition;
        found.push_back({{-p.y, p.x}, caption});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
    });
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

class OneSetOfNumbers : public ::testing::TestWithParam<Weapon> {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;

    void SetUp() override {
        e.platform().setScreenSize(1280, 720);
        content::installContent(e, zbtest::sharedContent());
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        ASSERT_NE(gm, nullptr);
    }
    void tap(Vec2 at) {
        e.input().pointerDown(at);
        e.frame();
        e.input().pointerUp(at);
        e.frame();
    }
};

TEST_P(OneSetOfNumbers, TheCatalogueShowsWhatTheTowersPanelShowsOncePlaced) {
    const Weapon w = GetParam();
    (gm->*w.open)();
    e.frame();
    const std::string range = gm->towerRangeShown->text, rate = gm->towerRateShown->text,
                      dano = gm->towerDanoShown->text, pente = gm->towerPenteShown->text;
    // The weapon's own numbers, not the catalogue's fixed texts repeated.
    const content::ShootStats start = content::startingStats(content::weapon(e, w.name));
    EXPECT_EQ(range, std::to_string(towers::UpgradeTower::ShownRange(start.fireRange)));
    EXPECT_EQ(rate, std::to_string(towers::UpgradeTower::ShownRate(start.fireRate)));
    EXPECT_EQ(dano, std::to_string(start.fireDano));
    EXPECT_EQ(pente, std::to_string(start.firePente));
    EXPECT_FALSE(gm->towerRangeDesc->text.empty());  // the fixed text stays beside
    gm->HideTextOfAll();
    e.frame();

    // The same weapon placed and tapped: its panel's four numbers are the catalogue's.
    const Vec2 spot{500, 330};  // open ground of the first map at this size
    auto* shop = e.scene().find(w.name)->get<towers::DragTowersToPlayGround>();
    const Vec3 at = mainCamera(e)->screenToWorld({spot.x, spot.y, 0});
    Object& tower = e.scene().instantiate(shop->tower, {at.x, at.y, 0}, Quat::identity());
    e.frame();
    tap(mainCamera(e)->worldToScreen(tower.transform().position()).xy());
    ASSERT_TRUE(tower.get<towers::UpgradeTower>()->Selected());
    Object* panel = e.scene().find("UpgradeTowerPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(textOf(panel->findChild("Range")), range);
    EXPECT_EQ(textOf(panel->findChild("Speed")), rate);
    EXPECT_EQ(textOf(panel->findChild("Dano")), dano);
    EXPECT_EQ(textOf(panel->findChild("Pente")), pente);
}

INSTANTIATE_TEST_SUITE_P(Weapons, OneSetOfNumbers, ::testing::ValuesIn(kWeapons),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OneSetOfNumbersLayout, BothPanelsListTheStatsInOneOrderAndOneWording) {
    Engine e(quiet());
    e.platform().setScreenSize(1280, 720);
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    e.frame();
    auto* gm = e.scene().findFirst<battle::GameManager>();
    gm->SetTextOfG3();
    e.frame();
    Object* catalogue = e.scene().find("CatalogPanel");
    ASSERT_NE(catalogue, nullptr);
    Object* panel = e.scene().find("UpgradeTowerPanel");
    ASSERT_NE(panel, nullptr);
    const std::vector<std::string> order = {std::string(tr(Tx::StatRange)), std::string(tr(Tx::StatRate)),
                                            std::string(tr(Tx::StatDamage)), std::string(tr(Tx::StatMagazine))};
    EXPECT_EQ(captionsOf(*catalogue->findChild("Stats")), order);
    EXPECT_EQ(captionsOf(*panel), order);
}

}  // namespace
