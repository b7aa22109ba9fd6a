// SPDX-License-Identifier: MIT
// Dragging a weapon from the shop bar onto the field: the money test at drag begin,
// the carried tower and its range circle, the placement test at the drop, and the
// button's tint.
#include "tower_world.h"

namespace towers::testing {
namespace {

using engine::Color;
using engine::Ref;

const Color kLight = Color::rgba8(238, 238, 238, 255);
const Color kDark = Color::rgba8(119, 119, 119, 255);

class PlacementTest : public TowerWorld {
protected:
    Object* bar = nullptr;
    Object* shopButton = nullptr;
    DragTowersToPlayGround* shop = nullptr;
    std::shared_ptr<const engine::Sprite> free = namedSprite("free");
    std::shared_ptr<const engine::Sprite> blocked = namedSprite("blocked");
    const Vec2 buttonAt{50, 45};

    void SetUp() override {
        engine::Scene& s = scene();
        s.beginBuild();
        // The shop bar across the top-left of the screen, the pistol button on it.
        bar = &widget("ShopBar", *canvas, 0, 0, 640, 90);
        bar->add<engine::UiImage>();
        shopButton = &widget("pistola", *bar, 10, 5, 80, 80);
        shopButton->add<engine::UiImage>();
        shop = &shopButton->add<DragTowersToPlayGround>();
        shop->tower = towerTemplate({.fireRange = 2.0f, .fireDano = 3});
        shop->towerPrice = 250;
        shop->canon_rangeSprite = {free, blocked};
        // A road on the field.
        Object& road = s.create("Road");
        road.add<engine::BoxCollider>().size = {2, 2};
        road.transform().setPosition({2, -2, 0});
        s.endBuild();
        engine.frame();  // the button starts and finds the hit tester
    }

    std::vector<Object*> towers() { return scene().withTag("Canon"); }

    void begin() {
        engine.input().pointerDown(buttonAt);
        engine.frame();
    }
    void moveTo(Vec2 screen) {
        engine.input().pointerMove(screen);
        engine.frame();
    }
    void dropAt(Vec2 screen) {
        engine.input().pointerMove(screen);
        engine.input().pointerUp(screen);
        engine.frame();
        engine.frame();  // a thrown-away copy is gone at the end of the drop's frame
    }
    void dragTo(Vec2 world) {
        begin();
        moveTo(screenOf(world));
        dropAt(screenOf(world));
    }
    Object* rangeOf(Object& t) { return t.findChild("canon_range"); }
};

TEST_F(PlacementTest, ADropOnFreeGroundPlacesTheTowerAndChargesItsPrice) {
    dragTo({-3, -1});
    auto placed = towers();
    ASSERT_EQ(placed.size(), 1u);
    Object& t = *placed.front();
    EXPECT_EQ(gm->money, 750);
    EXPECT_TRUE(shootOf(t).startShooting);
    EXPECT_EQ(upgradeOf(t).towerPrice, 250);
    EXPECT_FALSE(rangeOf(t)->activeSelf());
    EXPECT_FALSE(panelOpen());
    Vec3 p = t.transform().position();
    EXPECT_NEAR(p.x, -3.0f, 1e-3f);
    EXPECT_NEAR(p.y, -1.0f, 1e-3f);
    EXPECT_EQ(p.z, 0.0f);
    // Placed, it fights.
    enemy({-2, -1}, 1);
    engine.frame();
    EXPECT_EQ(bullets().size(), 1u);
}

TEST_F(PlacementTest, ADropOnABlockedSpotThrowsTheCopyAwayAndCostsNothing) {
    struct Case {
        const char* what;
        Vec2 screen;
    };
    Object& existing = tower({-5, 1});
    const Case cases[] = {
        {"road", screenOf({2, -2})},
        {"another tower", screenOf({-5, 1})},
        {"shop bar", {400, 40}},
    };
    for (const Case& c : cases) {
        begin();
        moveTo(c.screen);
        dropAt(c.screen);
        auto all = towers();
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_EQ(all.front(), &existing) << c.what;
        EXPECT_EQ(gm->money, 1000) << c.what;
    }
}

TEST_F(PlacementTest, NoTowerStandsUnderACoverOrPartlyOffTheScreen) {
    // A HUD strip that hides the ground along the bottom of the screen, not hit-tested
    // (a drop test through the UI would not see it): the cover alone refuses it.
    Object& strip = widget("Strip", *canvas, 0, 640, 1280, 80);
    strip.add<engine::Cover>();
    std::vector<DragTowersToPlayGround::Refusal> refusals;
    shop->SetRefusalListener([&](DragTowersToPlayGround::Refusal why, Vec3) { refusals.push_back(why); });
    struct Case {
        const char* what;
        Vec2 screen;
        bool placed;
    };
    const Case cases[] = {
        {"under the strip", {640, 690}, false},
        {"touching the strip", {640, 625}, false},  // the tower's radius reaches into it
        {"half off the left edge", {10, 400}, false},
        {"half off the right edge", {1275, 400}, false},
        {"clear of both", {640, 560}, true},
    };
    std::size_t expectedTowers = 0, expectedRefusals = 0;
    for (const Case& c : cases) {
        const int before = gm->money;
        begin();
        moveTo(c.screen);
        dropAt(c.screen);
        expectedTowers += c.placed ? 1 : 0;
        expectedRefusals += c.placed ? 0 : 1;
        EXPECT_EQ(towers().size(), expectedTowers) << c.what;
        EXPECT_EQ(gm->money, before - (c.placed ? shop->towerPrice : 0)) << c.what;  // a refusal costs nothing
        ASSERT_EQ(refusals.size(), expectedRefusals) << c.what;
        if (!c.placed) {
            EXPECT_EQ(refusals.back(), DragTowersToPlayGround::Refusal::BadSpot) << c.what;
        }
    }
}

TEST_F(PlacementTest, ADragOfAWeaponOutOfReachIsToldAsTooPoorAndAnAffordableOneIsNot) {
    std::vector<DragTowersToPlayGround::Refusal> refusals;
    shop->SetRefusalListener([&](DragTowersToPlayGround::Refusal why, Vec3) { refusals.push_back(why); });
    gm->money = 100;
    dragTo({-3, -1});
    EXPECT_TRUE(towers().empty());
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals.back(), DragTowersToPlayGround::Refusal::TooPoor);
    gm->money = 1000;
    dragTo({-3, -1});
    EXPECT_EQ(towers().size(), 1u);
    EXPECT_EQ(refusals.size(), 1u);
}

TEST_F(PlacementTest, TheCarriedTowerDoesNotShootAndItsRangeCircleShowsTheSpot) {
    enemy({-3, 0}, 1);
    begin();
    moveTo(screenOf({-3, -1}));
    auto carried = towers();
    ASSERT_EQ(carried.size(), 1u);
    Object& t = *carried.front();
    Object* range = rangeOf(t);
    EXPECT_FALSE(shootOf(t).startShooting);
    EXPECT_TRUE(range->activeSelf());
    EXPECT_EQ(range->transform().localScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(range->get<engine::SpriteRenderer>()->sprite, free);
    moveTo(screenOf({2, -2}));
    EXPECT_EQ(range->get<engine::SpriteRenderer>()->sprite, blocked);
    moveTo(screenOf({-3, -1.5f}));
    EXPECT_EQ(range->get<engine::SpriteRenderer>()->sprite, free);
    engine.frames(5);
    EXPECT_TRUE(bullets().empty());
    dropAt(screenOf({-3, -1.5f}));
    // The drop places a fresh tower where the carried one stood; its circle is hidden.
    auto placed = towers();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front()->transform().position(), (Vec3{-3, -1.5f, 0}));
    EXPECT_TRUE(shootOf(*placed.front()).startShooting);
    EXPECT_FALSE(rangeOf(*placed.front())->activeSelf());
}

// The copy made at drag begin is made by a UI event: like any copy made during a
// frame, it first starts in the next one.
TEST_F(PlacementTest, TheCopyMadeAtDragBeginStartsInTheNextFrame) {
    begin();
    moveTo(screenOf({-3, -1}));  // the drag begins here
    auto carried = towers();
    ASSERT_EQ(carried.size(), 1u);
    const auto& parts = carried.front()->components();
    for (auto& c : parts) EXPECT_FALSE(c->started()) << c->type().name;
    moveTo(screenOf({-3, -1.2f}));
    for (auto& c : parts) EXPECT_TRUE(c->started()) << c->type().name;
}

TEST_F(PlacementTest, TheOffsetShiftsTheTowerAndTheSpotThatIsTested) {
    shop->offset = {0, 1.5f, 0};
    // The pointer is over the road, the tower above it on free ground.
    dragTo({2, -2});
    auto placed = towers();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed.front()->transform().position().y, -0.5f, 1e-3f);
    EXPECT_EQ(gm->money, 750);
}

TEST_F(PlacementTest, TheTowerStandsAtDepthZeroWhateverTheCameraDepth) {
    camera->transform().setPosition({0, 0, -10});
    dragTo({-3, -1});
    auto placed = towers();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front()->transform().position().z, 0.0f);
}

TEST_F(PlacementTest, WithMoneyEqualToThePriceTheDropLeavesNothing) {
    gm->money = 250;
    dragTo({-3, -1});
    EXPECT_EQ(towers().size(), 1u);
    EXPECT_EQ(gm->money, 0);
}

TEST_F(PlacementTest, ADragBegunTooPoorStaysInertEvenIfMoneyArrives) {
    gm->money = 249;
    begin();
    moveTo(screenOf({-3, -1}));
    EXPECT_TRUE(towers().empty());
    gm->money = 1000;
    moveTo(screenOf({-3, -1.2f}));
    dropAt(screenOf({-3, -1.2f}));
    EXPECT_TRUE(towers().empty());
    EXPECT_EQ(gm->money, 1000);
}

TEST_F(PlacementTest, EveryDragBeginRunsTheTowersCreationEvenIfThrownAway) {
    auto* sell = sellButton->get<engine::Button>();
    const int listeners = sell->listenerCount();
    scene().find("Dano")->getInChildren<engine::Text>()->text = "";
    begin();
    moveTo(screenOf({2, -2}));
    EXPECT_EQ(sell->listenerCount(), listeners + 1);
    EXPECT_EQ(label("Dano"), "6");  // creation shows twice the damage
    dropAt(screenOf({2, -2}));
    EXPECT_TRUE(towers().empty());
    EXPECT_EQ(sell->listenerCount(), listeners);  // the thrown-away tower's is dropped
}

TEST_F(PlacementTest, TheButtonIsLightExactlyWhileTheTowerIsAffordable) {
    EXPECT_EQ(shopButton->get<engine::UiImage>()->color, kLight);
    gm->money = 249;
    engine.frame();
    EXPECT_EQ(shopButton->get<engine::UiImage>()->color, kDark);
    gm->money = 250;
    engine.frame();
    EXPECT_EQ(shopButton->get<engine::UiImage>()->color, kLight);
}

TEST_F(PlacementTest, CreatTowerCreatesNothing) {
    engine.input().pointerMove(screenOf({-3, -1}));
    engine.frame();
    const std::size_t objects = scene().objectCount();
    EXPECT_TRUE(shop->CreatTower());
    EXPECT_EQ(scene().objectCount(), objects);
    EXPECT_TRUE(towers().empty());
}

}  // namespace
}  // namespace towers::testing
