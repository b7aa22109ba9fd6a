// SPDX-License-Identifier: MIT
// Selecting towers on the field, the shared upgrade panel, the four one-time upgrades
// and the sale.
#include <cmath>
#include <limits>

#include "tower_world.h"

namespace towers::testing {
namespace {

using engine::Color;
using engine::Ref;

// Checks tower upgrading from two sides: the price and rate arithmetic is called directly, and
// scene tests tap a tower, press panel buttons, then read back money, stats, texts and colours.
// The panel is shared, so a press reaches the listeners of every tower and only the selected one
// may act on it. Tests that set the money by hand let frames run before reading a colour, either
// with engine.frame() or through the two frames of a tap. The three colours are the button states:
// red for too expensive, yellow for affordable, green for bought.
const Color kRed{1, 0, 0, 1};
const Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
const Color kGreen{0, 1, 0, 1};

class UpgradeTest : public TowerWorld {
protected:
    // TowerKit carries no price, so it is set on the component once the tower exists. The upgrade
    // prices stay at the component's defaults, which the tests expect to be 100 for range, 200 for
    // rate, 300 for damage and 400 for magazine.
    Object& priced(Vec2 at, int price = 100, TowerKit kit = {}) {
        Object& t = tower(at, kit);
        upgradeOf(t).towerPrice = price;
        return t;
    }
    // Goes through the camera and the pointer like a player's tap: a tower at (-3, -2) is hit at
    // screen (400, 520), well below the panel. Two frames have run when it returns, so the panel
    // texts and colours are already refreshed.
    void select(Object& t) {
        Vec3 p = t.transform().position();
        tapWorld({p.x, p.y});
    }
    bool rangeShown(Object& t) { return t.findChild("canon_range")->activeSelf(); }
};

TEST(SellPrice, SeventyPercentRoundedUpOfWhatWasSpentEachUpgradeCountedOnce) {
    struct Case {
        int range, rate, dano, pente, expected;
    };
    // The four upgrade prices differ, so a flag paired with the wrong price shows up in the sum.
    // With all four bought it is 100 + 100 + 200 + 300 + 400 = 1100, and 70 % of that is 770.
    const Case cases[] = {
        {0, 0, 0, 0, 70}, {1, 0, 0, 0, 140}, {0, 1, 0, 0, 210}, {0, 0, 1, 0, 280}, {0, 0, 0, 1, 350}, {1, 1, 1, 1, 770},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpgradeTower::SellPriceFor(100, 100, 200, 300, 400, c.range, c.rate, c.dano, c.pente), c.expected)
            << c.range << c.rate << c.dano << c.pente;
}

// Floats just above 2097152 are 0.25 apart, so the .1 is lost before the rounding up. Rounding up
// the exact product would give 2097154.
TEST(SellPrice, IsRoundedOn32BitFloats) {
    // 2995933 × 0.7 is 2097153.1 exactly; the float product is 2097153.0.
    EXPECT_EQ(UpgradeTower::SellPriceFor(2995933, 0, 0, 0, 0, 0, 0, 0, 0), 2097153);
    // A product that is whole must not be pushed up to the next number, here 8.
    EXPECT_EQ(UpgradeTower::SellPriceFor(10, 0, 0, 0, 0, 0, 0, 0, 0), 7);
}

// Only the range flag is set, so 100 is the one amount added. The negative sum is still multiplied
// by 0.7, and the result lands on a multiple of 128, the spacing of floats of that size.
TEST(SellPrice, ASumPastTheIntRangeWrapsInsteadOfOverflowing) {
    // INT_MAX + 100 wraps to -2147483549, which the float rounds to -2147483520.
    EXPECT_EQ(UpgradeTower::SellPriceFor(std::numeric_limits<int>::max(), 100, 200, 300, 400, 1, 0, 0, 0), -1503238400);
}

TEST(ShownRate, TenTimesTheShotsPerSecondRoundedUpAndDefinedForAZeroInterval) {
    struct Case {
        float interval;
        int shown;
    };
    // An interval of 0.3 gives 3.33 shots per second, so 33.3 is shown as 34. The last rows matter
    // because converting an infinite, NaN or too large float to int is undefined in C++, so those
    // inputs need a fixed answer.
    const Case cases[] = {
        {0.5f, 20},
        {0.3f, 34},
        {1.0f, 10},
        {-0.5f, -20},
        {0.0f, std::numeric_limits<int>::max()},
        {-0.0f, std::numeric_limits<int>::max()},
        {1e-30f, std::numeric_limits<int>::max()},  // the float rate overflows to infinity
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(UpgradeTower::ShownRate(c.interval), c.shown) << c.interval;
}

TEST_F(UpgradeTest, ATowerWithNoFireIntervalShowsTheLargestRate) {
    tower({0, 0}, {.fireRate = 0.0f});
    EXPECT_EQ(label("Speed"), std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(UpgradeTest, CreationShowsDamageAndMagazineDoubledAndSelectionShowsThemPlain) {
    Object& t = tower({-3, -2}, {.fireRate = 0.5f, .fireRange = 3.0f, .fireDano = 4, .firePente = 7,
                                 .towerName = "UZI"});
    // Read with no tap and no frame in between, so creating the tower has already written the
    // shared panel. Rate and range use a scale of ten: 10 / 0.5 is 20 and 3.0 × 10 is 30.
    EXPECT_EQ(label("Speed"), "20");
    EXPECT_EQ(label("Range"), "30");
    EXPECT_EQ(label("Dano"), "8");
    EXPECT_EQ(label("Pente"), "14");
    EXPECT_EQ(label("Tower Name"), "UZI");
    select(t);
    EXPECT_EQ(label("Speed"), "20");
    EXPECT_EQ(label("Range"), "30");
    EXPECT_EQ(label("Dano"), "4");
    EXPECT_EQ(label("Pente"), "7");
}

TEST_F(UpgradeTest, SelectingOpensThePanelWithTheTowersPictureAndRangeCircle) {
    Object& t = priced({-3, -2});
    // Both flags start opposite to what selecting must leave, so the checks below prove a change.
    descriptionPanel->setActive(true);
    bgMenu->setActive(false);
    EXPECT_FALSE(panelOpen());
    select(t);
    EXPECT_TRUE(panelOpen());
    EXPECT_TRUE(panel->get<engine::Group>()->interactable);
    EXPECT_TRUE(rangeShown(t));
    EXPECT_EQ(imgemArmaUp->get<engine::UiImage>()->sprite, upgradeOf(t).imgArmaSelect);
    EXPECT_FALSE(descriptionPanel->activeSelf());
    EXPECT_TRUE(bgMenu->activeSelf());
    EXPECT_EQ(labelOf(*sellButton), "VENDER = +$70");
    EXPECT_EQ(buttonLabel("Upgarde Fire Rate"), "DISPARO  =  $200");
    EXPECT_EQ(buttonLabel("Upgarde Fire Range"), "ALCANCE  =  $100");
    EXPECT_EQ(buttonLabel("Upgarde Fire Dano"), "DANO  =  $300");
    EXPECT_EQ(buttonLabel("Upgarde Fire Pente"), "PENTE  =  $400");
}

TEST_F(UpgradeTest, ClosingThePanelHidesTheRangeCircleWithIt) {
    Object& t = priced({-3, -2});
    select(t);
    ASSERT_TRUE(rangeShown(t));
    press("CloseUpPanel");
    EXPECT_FALSE(panelOpen());
    EXPECT_FALSE(rangeShown(t));
    select(t);
    ASSERT_TRUE(rangeShown(t));
    // The second way to close: a tap on the field instead of the button. The tower had to be
    // selected again first to bring its circle back.
    tapWorld({5, -3});  // empty ground
    EXPECT_FALSE(rangeShown(t));
}

TEST_F(UpgradeTest, EachButtonSaysWhatItBuysThenWhatWasReached) {
    // A second label on each button: "now → after" on the panel's own scale.
    for (const char* name : {"Upgarde Fire Rate", "Upgarde Fire Range", "Upgarde Fire Dano", "Upgarde Fire Pente"}) {
        // Added next to the button's existing Text child, which keeps the price; buttonLabel still
        // reads that first label below.
        Object& extra = scene().create("Change", &panelChild(name));
        extra.add<engine::RectTransform>();
        extra.add<engine::Text>();
    }
    Object& t = priced({-3, -2}, 100, {.fireRate = 0.5f, .fireRange = 3.0f, .fireDano = 4, .firePente = 7});
    gm->money = 5000;
    select(t);
    auto change = [&](const char* name) { return panelChild(name).findChild("Change")->get<engine::Text>()->text; };
    // The kit's upgrades: interval 0.25, range 4, damage 5, magazine 12.
    EXPECT_EQ(change("Upgarde Fire Rate"), "20 → 40");
    EXPECT_EQ(change("Upgarde Fire Range"), "30 → 40");
    EXPECT_EQ(change("Upgarde Fire Dano"), "4 → 5");
    EXPECT_EQ(change("Upgarde Fire Pente"), "7 → 12");
    press("Upgarde Fire Dano");
    // Once bought there is no next value, so the arrow goes and only the reached 5 remains.
    EXPECT_EQ(change("Upgarde Fire Dano"), "5");
    EXPECT_EQ(buttonLabel("Upgarde Fire Dano"), "MÁXIMO");
}

TEST_F(UpgradeTest, TappingAnotherTowerMovesTheSelection) {
    Object& a = priced({-3, -2}, 100, {.towerName = "A"});
    Object& b = priced({3, -2}, 200, {.towerName = "B"});
    select(a);
    ASSERT_TRUE(rangeShown(a));
    select(b);
    EXPECT_FALSE(rangeShown(a));
    EXPECT_TRUE(rangeShown(b));
    EXPECT_EQ(label("Tower Name"), "B");
    EXPECT_EQ(labelOf(*sellButton), "VENDER = +$140");
    EXPECT_EQ(imgemArmaUp->get<engine::UiImage>()->sprite, upgradeOf(b).imgArmaSelect);
    // Only b is selected now: a press reaches both towers and upgrades only b.
    press("Upgarde Fire Range");
    EXPECT_FLOAT_EQ(shootOf(b).fireRange, 4.0f);
    EXPECT_FLOAT_EQ(shootOf(a).fireRange, 3.0f);
    // 1000 less a single range upgrade of 100. If both towers had reacted to the press, 800 would
    // be left.
    EXPECT_EQ(gm->money, 900);
}

TEST_F(UpgradeTest, ATapOnBareGroundClosesThePanelButKeepsTheTowerSelected) {
    Object& t = priced({-3, -2});
    select(t);
    tapWorld({0, 0});
    EXPECT_FALSE(panelOpen());
    EXPECT_FALSE(panel->get<engine::Group>()->interactable);
    EXPECT_FALSE(rangeShown(t));
    EXPECT_FALSE(bgMenu->activeSelf());
    // Still selected: it keeps refreshing its texts and still takes an upgrade.
    gm->money = 50;
    // The frame runs with the panel closed: 50 is below the 100 for range, so a tower that still
    // refreshes turns the button red.
    engine.frame();
    EXPECT_EQ(buttonColor("Upgarde Fire Range"), kRed);
    gm->money = 1000;
    // Called on the tower itself, so the purchase does not depend on a button of the closed panel.
    upgradeOf(t).UpgradeFireRange();
    EXPECT_FLOAT_EQ(shootOf(t).fireRange, 4.0f);
}

TEST_F(UpgradeTest, ATapOnTheUserInterfaceLeavesThePanelOpen) {
    Object& t = priced({-3, -2});
    select(t);
    Vec2 picture{1220, 60};  // the weapon picture inside the open panel
    // Guards the test: without a widget under this point the tap would count as one on bare
    // ground. The picture spans x 1200 to 1240 and y 40 to 80.
    ASSERT_FALSE(engine.ui().raycastAll(picture).empty());
    tap(picture);
    EXPECT_TRUE(panelOpen());
    EXPECT_TRUE(rangeShown(t));
}

TEST_F(UpgradeTest, TheCloseButtonHidesThePanelAndLeavesTheSelection) {
    Object& t = priced({-3, -2});
    select(t);
    press("CloseUpPanel");
    EXPECT_FALSE(panelOpen());
    EXPECT_FALSE(bgMenu->activeSelf());
    upgradeOf(t).UpgradeFireDano();
    EXPECT_EQ(shootOf(t).fireDano, 5);
}

struct UpgradeCase {
    const char* button;
    const char* text;
    int price;
    void (UpgradeTower::*op)();
    // Returns the stat as text so that float and int stats fit one table; the float rows compare
    // the output of std::to_string on both sides.
    std::function<std::string(Shoot&)> stat;
    std::string upgraded;    // the stat after the upgrade
    std::string panelText;   // what the panel text reads after it
};

TEST_F(UpgradeTest, EachStatCanBeBoughtOnceForExactlyItsPrice) {
    const UpgradeCase cases[] = {
        {"Upgarde Fire Rate", "Speed", 200, &UpgradeTower::UpgradeFireRate,
         [](Shoot& s) { return std::to_string(s.fireRate); }, std::to_string(0.25f), "40"},
        {"Upgarde Fire Range", "Range", 100, &UpgradeTower::UpgradeFireRange,
         [](Shoot& s) { return std::to_string(s.fireRange); }, std::to_string(4.0f), "40"},
        {"Upgarde Fire Dano", "Dano", 300, &UpgradeTower::UpgradeFireDano,
         [](Shoot& s) { return std::to_string(s.fireDano); }, "5", "5"},
        {"Upgarde Fire Pente", "Pente", 400, &UpgradeTower::UpgradeFirePente,
         [](Shoot& s) { return std::to_string(s.firePente); }, "12", "12"},
    };
    float x = -6.0f;
    // Earlier towers stay on the field, three units apart, so each round also needs the selection
    // to move to the new tower.
    for (const UpgradeCase& c : cases) {
        SCOPED_TRACE(c.button);
        Object& t = priced({x, -2}, 100, {.fireRange = 1.0f});
        x += 3.0f;
        // One short of the price, set before the tap so that its frames already paint the button
        // red.
        gm->money = c.price - 1;
        select(t);
        EXPECT_EQ(buttonColor(c.button), kRed);
        press(c.button);  // too poor: nothing
        EXPECT_EQ(gm->money, c.price - 1);
        EXPECT_NE(c.stat(shootOf(t)), c.upgraded);

        // Exactly the price is enough and leaves 0.
        gm->money = c.price;
        engine.frame();
        EXPECT_EQ(buttonColor(c.button), kYellow);
        press(c.button);
        EXPECT_EQ(gm->money, 0);
        EXPECT_EQ(c.stat(shootOf(t)), c.upgraded);
        EXPECT_EQ(label(c.text), c.panelText);
        EXPECT_EQ(buttonLabel(c.button), "MÁXIMO");
        EXPECT_EQ(buttonColor(c.button), kGreen);

        gm->money = 5000;
        press(c.button);  // bought already: nothing
        EXPECT_EQ(gm->money, 5000);
        engine.frame();
        EXPECT_EQ(buttonLabel(c.button), "MÁXIMO");
        EXPECT_EQ(buttonColor(c.button), kGreen);
        (upgradeOf(t).*c.op)();
        // The direct call is refused too, so the one-time rule sits in the upgrade method and not
        // just in the button.
        EXPECT_EQ(gm->money, 5000);
    }
}

TEST_F(UpgradeTest, TheSellPriceFollowsWhatWasBought) {
    Object& t = priced({-3, -2}, 100);
    gm->money = 5000;
    select(t);
    EXPECT_EQ(labelOf(*sellButton), "VENDER = +$70");
    press("Upgarde Fire Range");
    engine.frame();
    EXPECT_EQ(labelOf(*sellButton), "VENDER = +$140");
    press("Upgarde Fire Rate");
    press("Upgarde Fire Dano");
    press("Upgarde Fire Pente");
    engine.frame();
    EXPECT_EQ(labelOf(*sellButton), "VENDER = +$770");
    // The four upgrades cost 100 + 200 + 300 + 400. With the tower's own 100 that makes 1100
    // spent, hence the 770 above.
    EXPECT_EQ(gm->money, 5000 - 1000);
}

TEST_F(UpgradeTest, BuyingAndSellingNeverMakesMoney) {
    // A 150 pistol with a 120 fire-rate upgrade, bought from 552: the sale returns 70 %
    // of the 270 spent, not more.
    UpgradeTower& up = upgradeOf(priced({-3, -2}, 150));
    up.towerUpgradeRatePrice = 120;
    // Paying for the tower is done by hand, since priced() takes no money: 552 - 150 leaves 402,
    // and the 120 upgrade brings it to 282.
    gm->money = 552 - 150;
    select(up.object());
    press("Upgarde Fire Rate");
    EXPECT_EQ(gm->money, 282);
    engine.frame();
    press("Sell Tower");
    // 70 % of 270 is 189, so the player ends with 471.
    EXPECT_EQ(gm->money, 282 + 189);
    EXPECT_LT(gm->money, 552);
}

TEST_F(UpgradeTest, SellingPaysTheShownPriceHidesThePanelAndRemovesTheTower) {
    Object& t = priced({-3, -2}, 100);
    // Reads as null once the object is destroyed, which makes the removal visible one frame after
    // the sale.
    Ref<Object> ref = t;
    select(t);
    const int before = gm->money;
    press("Sell Tower");
    EXPECT_EQ(gm->money, before + 70);
    EXPECT_FALSE(panelOpen());
    engine.frame();
    EXPECT_EQ(ref, nullptr);
    // The sold tower's listeners are skipped from now on.
    panel->get<engine::Group>()->interactable = true;
    // The group was made interactable again, so the closed panel is not what stops these presses.
    // The 1070 in hand would cover the rate upgrade, so a listener that still acted would change
    // the money.
    press("Sell Tower");
    press("Upgarde Fire Rate");
    EXPECT_EQ(gm->money, before + 70);
}

TEST_F(UpgradeTest, PressesWhileNoTowerIsSelectedDoNothing) {
    Object& t = priced({-3, -2}, 100);
    Ref<Object> ref = t;
    engine.frame();
    // The 1000 in hand covers all four upgrades together, so lack of money cannot be why nothing
    // happens.
    for (const char* b : {"Upgarde Fire Rate", "Upgarde Fire Range", "Upgarde Fire Dano", "Upgarde Fire Pente", "Sell Tower"})
        press(b);
    engine.frame();
    EXPECT_EQ(gm->money, 1000);
    EXPECT_NE(ref, nullptr);
    EXPECT_FLOAT_EQ(shootOf(t).fireRange, 3.0f);
}

TEST_F(UpgradeTest, AMagazineUpgradeGivesTwelveShotsThenTheReloadBringsSeven) {
    Object& t = priced({-3, -2}, 100, {.fireRange = 1.5f});
    select(t);
    press("Upgarde Fire Pente");
    ASSERT_EQ(shootOf(t).firePente, 12);
    enemy({-2, -2}, 1);
    // Bullets have speed 0 and pile up at the fire point, away from the enemy, so the growth of
    // their number is the number of shots.
    auto shots = [&](int frames) {
        int before = static_cast<int>(bullets().size());
        engine.frames(frames);
        return static_cast<int>(bullets().size()) - before;
    };
    // With a fire interval of 0 the whole magazine is gone well within 20 frames, and the rest of
    // them pass in the reload.
    EXPECT_EQ(shots(20), 12);
    ASSERT_TRUE(shootOf(t).carregando);
    for (int i = 0; i < 200 && shootOf(t).carregando; ++i) engine.frame();
    // The reload refills to the kit's 7, so the bought 12 last for one magazine.
    EXPECT_EQ(shots(20), 7);
}

TEST_F(UpgradeTest, AMagazineBoughtDuringTheReloadIsOverwrittenByIt) {
    Object& t = priced({-3, -2}, 100, {.fireRange = 1.5f});
    Object& e = enemy({-2, -2}, 1);
    // Enough frames to fire all seven shots and begin the reload.
    engine.frames(8);
    ASSERT_TRUE(shootOf(t).carregando);
    // The tap on the tower happens while it reloads.
    select(t);
    press("Upgarde Fire Pente");
    EXPECT_EQ(shootOf(t).firePente, 12);
    EXPECT_EQ(gm->money, 600);
    e.transform().setPosition({10, 10, 0});  // nothing to shoot once reloaded
    // Long enough for the reload to end. It writes 7 over the bought 12, and the 400 paid is not
    // returned.
    engine.frames(95);
    EXPECT_FALSE(shootOf(t).carregando);
    EXPECT_EQ(shootOf(t).firePente, 7);
    EXPECT_EQ(gm->money, 600);
}

}  // namespace
}  // namespace towers::testing
