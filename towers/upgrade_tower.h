// SPDX-License-Identifier: MIT
#pragma once
// Selection, upgrades and sale of one tower through the scene's shared panel
// "UpgradeTowerPanel". Each tower adds its own operations to the panel's buttons when
// it is created, so a press reaches every tower and each acts only while it is the
// selected one. A tap on a tower selects it (and, in the same frame, every other
// tower deselects itself); the panel then shows its stats, upgrade prices and sell
// price. Each of the four stats can be bought once, replacing it by the template's
// upgraded value. A sale pays back 70 % of what was spent, rounded up, each bought
// upgrade counted once, so buying and selling never makes money.
//
// A tap that lands on the user interface (a panel, a bar, a button) is the
// interface's: it selects no tower and closes nothing, so the panel's buttons always
// act on the tower the panel shows.

#include <array>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/sprite.h"

namespace engine {
class Button;
}

namespace towers {

class Shoot;

class UpgradeTower final : public engine::Component {
    ZB_COMPONENT(UpgradeTower)
public:
    // Refund for what was spent: ⌈S × 0.7⌉ on 32-bit floats, S the tower price plus
    // each bought upgrade's price, summed with 32-bit wrap.
    static int SellPriceFor(int towerPrice, int rangePrice, int ratePrice, int danoPrice, int pentePrice,
                            int rangeBought, int rateBought, int danoBought, int penteBought);
    // The "Speed" text for a fire interval: ⌈(1 / interval) × 10⌉. An interval of 0
    // shows the largest int, the value that rounding the infinite rate saturates to.
    static int ShownRate(float fireInterval);
    // The "Range" text for a range: ⌈range × 10⌉. The shop's catalogue shows a
    // weapon's numbers through these two as well, so both panels speak one language.
    static int ShownRange(float fireRange);

    std::string towerName;
    std::shared_ptr<const engine::Sprite> imgArmaSelect;
    float fireRateUpgrade = 0.0f;
    float fireRangeUpgrade = 0.0f;
    int fireDanoUpgrade = 0;
    int firePenteUpgrade = 0;
    int towerUpgradeRatePrice = 200;
    int towerUpgradeRangePrice = 100;
    int towerUpgradeDanoPrice = 300;
    int towerUpgradePentePrice = 400;
    int towerPrice = 0;  // set by the shop button when the copy is made
    bool creatTower = false;  // kept from the design; nothing reads it

    // Which upgrades this tower has, in the order rate, range, damage, magazine (shown
    // on the tower as pips).
    std::array<bool, 4> BoughtUpgrades() const {
        return {upgrades_[kRate].bought != 0, upgrades_[kRange].bought != 0, upgrades_[kDano].bought != 0,
                upgrades_[kPente].bought != 0};
    }

    // This tower is the one the panel shows (or showed last, once it was closed).
    bool Selected() const { return isTowerSelected; }

    void UpgradeFireRate();
    void UpgradeFireRange();
    void UpgradeFireDano();
    void UpgradeFirePente();
    void HidePanel();
    void SellTower();
    void ShowPanel();

    // What a tap does to this tower: select it, opening the panel on it; deselect it,
    // as a tap on another tower does; close its panel, as a tap on the bare ground does.
    // (A replay does them so.)
    void Open();
    void Deselect();
    void Close();

private:
    // The four stats, in the order of BoughtUpgrades.
    enum Stat { kRate, kRange, kDano, kPente, kStats };
    // What differs between the stats (upgrade_tower.cpp): one table, one mechanism.
    struct StatRule;
    static const StatRule kRules[kStats];
    // What each stat's upgrade has come to on this tower.
    struct StatUpgrade {
        engine::Ref<engine::Button> button;  // the panel's button that buys it
        engine::Color color{1, 0, 0, 1};     // the button's colour while this tower shows
        int bought = 0;                      // 1 once bought
        bool available = true;               // false once bought, for good
    };

    void onCreate() override;
    void onFrame() override;
    void Upgrade(Stat stat);
    void SetUpgradeButtonColorAndTexts();
    void Select(engine::Object& tapped);
    // The stats' panel texts; `atCreation` shows damage and magazine doubled.
    void WritePanelTexts(bool atCreation);
    void HideRangeCircle();

    float towerShootSpeed = 0.0f;
    float towerRange = 0.0f;
    int towerDano = 0;
    int towerPente = 0;
    engine::Ref<engine::Object> upgradePanel;
    engine::Ref<engine::Object> canonRange;
    engine::Ref<Shoot> towerShoot;
    std::array<StatUpgrade, kStats> upgrades_;
    engine::Ref<engine::Button> sellBTN;
    engine::Ref<engine::Button> closeUPP;
    bool isTowerSelected = false;
    int sellPrice = 0;
};

}  // namespace towers
