// SPDX-License-Identifier: MIT
// Input goes to what is on top: a tap on a panel never reaches a tower or the ground
// beneath it, a drop on a panel places nothing, and the upgrade panel opens beside its
// tower, never over it, at every screen shape.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/game_manager.h"
#include "content/content.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/upgrade_tower.h"

using namespace engine;

namespace {

struct Screen {
    int w, h;
};

// Every test runs once per screen shape, on a Scene01 loaded afresh in SetUp. The helpers convert
// between screen and world through the main camera, so a point found by openGround or panelFace
// can be both tapped and built on.
class InputOnTop : public ::testing::TestWithParam<Screen> {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;
    const Tag canon = Tag::of("Canon");

    void SetUp() override {
        e.platform().setScreenSize(GetParam().w, GetParam().h);
        content::installContent(e, {});
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        ASSERT_NE(gm, nullptr);
        gm->money = 100000;
    }
    Camera& camera() { return *mainCamera(e); }
    Vec2 screenOf(Vec3 world) { return camera().worldToScreen(world).xy(); }
    Vec3 worldOf(Vec2 screen) { return camera().screenToWorld({screen.x, screen.y, 0}); }
    // Press and release each get a frame of their own, so the engine handles them as two events in
    // order.
    void tap(Vec2 at) {
        e.input().pointerDown(at);
        e.frame();
        e.input().pointerUp(at);
        e.frame();
    }
    // Puts a tower straight into the scene, without a drag. The prefab and the price both come
    // from the shop entry "pistola", and the frame lets the new tower settle in before anyone taps
    // it. The caller destroys it.
    Object& stand(Vec3 at) {
        auto* shop = e.scene().find("pistola")->get<towers::DragTowersToPlayGround>();
        Object& t = e.scene().instantiate(shop->tower, at, Quat::identity());
        t.get<towers::UpgradeTower>()->towerPrice = shop->towerPrice;
        e.frame();
        return t;
    }
    // Spots of open ground in sight, clear of the bars, where a tower can be tapped.
    std::vector<Vec3> openGround() {
        // Walks a grid row by row. At 1280x720 it starts at (64, 72) and steps by 51.2 and 36
        // pixels.
        std::vector<Vec3> out;
        const float W = static_cast<float>(GetParam().w), H = static_cast<float>(GetParam().h);
        for (float y = H * 0.1f; y < H * 0.9f; y += H * 0.05f)
            for (float x = W * 0.05f; x < W * 0.95f; x += W * 0.04f) {
                if (e.ui().pointerOverUi({x, y})) continue;
                const Vec3 p = worldOf({x, y});
                // Nine points half a unit apart, covering the one-unit square a tower takes up in
                // towerRect, must all be free of colliders.
                bool clear = true;
                for (float dx : {-0.5f, 0.0f, 0.5f})
                    for (float dy : {-0.5f, 0.0f, 0.5f})
                        clear = clear && e.physics().overlapPointAll({p.x + dx, p.y + dy}).empty();
                if (clear) out.push_back({p.x, p.y, 0});
            }
        return out;
    }
    Rect panelRect(const char* name) {
        Object* o = e.scene().find(name);
        // A missing panel gives an empty rect, so check that the panel is open before trusting an
        // overlap test against it.
        return o ? o->get<RectTransform>()->screenRect() : Rect{};
    }
    // Points of a panel's own face (no control of its own there), left to right.
    std::vector<Vec2> panelFace(const char* name) {
        Object* panel = e.scene().find(name);
        std::vector<Vec2> out;
        const Rect r = panelRect(name);
        for (float fy : {0.3f, 0.5f, 0.7f})
            for (float fx : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
                const Vec2 p{r.x + r.w * fx, r.y + r.h * fy};
                auto hits = e.ui().raycastAll(p);
                // The front hit is the topmost one. Where a button covers the panel the button
                // comes first, and the point is left out.
                if (!hits.empty() && hits.front() == panel) out.push_back(p);
            }
        return out;
    }
    towers::UpgradeTower* selected() {
        for (Object* o : e.scene().withTag(canon))
            if (auto* up = o->get<towers::UpgradeTower>(); up && up->Selected()) return up;
        return nullptr;
    }
    bool upgradePanelOpen() {
        Object* p = e.scene().find("UpgradeTowerPanel");
        // Finding the panel is not enough: one scaled to 0 in x counts as closed.
        return p && p->transform().localScale().x != 0.0f;
    }
    // The tower's rect on the screen, its pips on the rim included.
    Rect towerRect(Object& t) {
        const Vec3 at = t.transform().position();
        const Vec2 c = screenOf(at);
        // The half width is measured by projecting a point half a unit to the side. If the centre
        // lands at x 640 and that point at 680, r is 40 and the rect is 80 wide.
        const float r = std::fabs(screenOf({at.x + 0.5f, at.y, 0}).x - c.x);
        return {c.x - r, c.y - r, 2 * r, 2 * r};
    }
};

bool overlap(const Rect& a, const Rect& b) {
    // Rects that only share an edge do not overlap: for spans 0 to 10 and 10 to 20, 10 < 10 is
    // false.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_P(InputOnTop, TheUpgradePanelOpensBesideItsTowerWhereverItStands) {
    const std::vector<Vec3> spots = openGround();
    ASSERT_GE(spots.size(), 10u);
    // A spread of them: the field's edges, its middle and between.
    for (std::size_t i = 0; i < spots.size(); i += std::max<std::size_t>(1, spots.size() / 12)) {
        Object& t = stand(spots[i]);
        tap(screenOf(spots[i]));
        ASSERT_TRUE(upgradePanelOpen());
        ASSERT_EQ(selected(), t.get<towers::UpgradeTower>());
        EXPECT_FALSE(overlap(panelRect("UpgradeTowerPanel"), towerRect(t)))
            << "tower at " << screenOf(spots[i]).x << "," << screenOf(spots[i]).y;
        // Closes the panel, so the next spot has to open it again by its own tap.
        gm->HideTextOfAll();
        e.scene().destroy(t);
        e.frame();
    }
}

TEST_P(InputOnTop, ATapOnAPanelOverATowerChangesNothingUnderIt) {
    const std::vector<Vec3> spots = openGround();
    ASSERT_FALSE(spots.empty());
    Object& chosen = stand(spots.front());
    tap(screenOf(spots.front()));
    ASSERT_EQ(selected(), chosen.get<towers::UpgradeTower>());

    const int money = gm->money;
    int tried = 0;
    for (const char* panel : {"UpgradeTowerPanel", "CatalogPanel", "MenuPanel"}) {
        SCOPED_TRACE(panel);
        // The upgrade panel is already open from the tap above. The other two rounds close it
        // first, yet the chosen tower must stay selected throughout.
        if (std::string(panel) == "CatalogPanel") {
            gm->HideTextOfAll();
            gm->SetTextOfUzi();
        } else if (std::string(panel) == "MenuPanel") {
            gm->HideTextOfAll();
            gm->ShowMenuPanel();
        }
        e.frame();
        for (Vec2 p : panelFace(panel)) {
            // Another tower right under that point of the panel.
            Object& under = stand(worldOf(p));
            tap(p);
            ++tried;
            EXPECT_FALSE(under.get<towers::UpgradeTower>()->Selected());
            EXPECT_EQ(selected(), chosen.get<towers::UpgradeTower>());
            EXPECT_EQ(upgradePanelOpen(), std::string(panel) == "UpgradeTowerPanel");
            EXPECT_TRUE(e.scene().find(panel));  // the panel tapped stays open
            e.scene().destroy(under);
            e.frame();
        }
    }
    // Guards against an empty pass: were panelFace to find no points, the checks in the loop would
    // never run.
    EXPECT_GT(tried, 6);
    // Compared here because the purchase below may change the money.
    EXPECT_EQ(gm->money, money);

    // The upgrade panel's buttons act on the tower it shows, whatever lies beneath.
    gm->HideTextOfAll();
    tap(screenOf(spots.front()));
    ASSERT_TRUE(upgradePanelOpen());
    // The spelling is the object's name in the scene, so the lookup depends on it as it stands.
    Object* button = e.scene().find("Upgarde Fire Dano");
    const Vec2 at = button->get<RectTransform>()->screenRect().centre();
    Object& under = stand(worldOf(at));
    tap(at);
    EXPECT_EQ(chosen.get<towers::UpgradeTower>()->BoughtUpgrades()[2], true);
    EXPECT_EQ(under.get<towers::UpgradeTower>()->BoughtUpgrades()[2], false);
    EXPECT_FALSE(under.get<towers::UpgradeTower>()->Selected());
}

TEST_P(InputOnTop, AWeaponDroppedOnAPanelIsNotPlaced) {
    gm->SetTextOfPistola();
    e.frame();
    const std::vector<Vec2> face = panelFace("CatalogPanel");
    ASSERT_FALSE(face.empty());
    const Vec2 from = e.scene().find("pistola")->get<RectTransform>()->screenRect().centre();
    const int placed = e.counters().get("towersPlaced");
    e.input().pointerDown(from);
    e.frame();
    // Ten equal moves with a frame after each. The last has factor 1, so the pointer is already at
    // the drop point when it is released.
    for (int i = 1; i <= 10; ++i) {
        e.input().pointerMove(from + (face.front() - from) * (static_cast<float>(i) / 10.0f));
        e.frame();
    }
    e.input().pointerUp(face.front());
    e.frames(2);
    EXPECT_EQ(e.counters().get("towersPlaced"), placed);
    // Counts the towers themselves as well, so the result does not rest on the counter alone.
    EXPECT_EQ(e.scene().countWithTag(canon), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, InputOnTop,
                         ::testing::Values(Screen{1280, 720}, Screen{1024, 768}, Screen{640, 360}, Screen{720, 1280}),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
