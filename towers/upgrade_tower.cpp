// SPDX-License-Identifier: MIT
#include "towers/upgrade_tower.h"

#include <cstdint>
#include <limits>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "match/match_state.h"
#include "towers/shoot.h"
#include "towers/tags.h"

namespace towers {

using engine::Color;
using engine::Ref;

ZB_DESCRIBE(UpgradeTower, engine::Component) {
    t.field("towerName", &UpgradeTower::towerName)
        .field("imgArmaSelect", &UpgradeTower::imgArmaSelect)
        .field("fireRateUpgrade", &UpgradeTower::fireRateUpgrade)
        .field("fireRangeUpgrade", &UpgradeTower::fireRangeUpgrade)
        .field("fireDanoUpgrade", &UpgradeTower::fireDanoUpgrade)
        .field("firePenteUpgrade", &UpgradeTower::firePenteUpgrade)
        .field("towerUpgradeRatePrice", &UpgradeTower::towerUpgradeRatePrice)
        .field("towerUpgradeRangePrice", &UpgradeTower::towerUpgradeRangePrice)
        .field("towerUpgradeDanoPrice", &UpgradeTower::towerUpgradeDanoPrice)
        .field("towerUpgradePentePrice", &UpgradeTower::towerUpgradePentePrice)
        .field("towerPrice", &UpgradeTower::towerPrice)
        .field("creatTower", &UpgradeTower::creatTower)
        .property("Selected", &UpgradeTower::Selected)
        .op("UpgradeFireRate", &UpgradeTower::UpgradeFireRate)
        .op("UpgradeFireRange", &UpgradeTower::UpgradeFireRange)
        .op("UpgradeFireDano", &UpgradeTower::UpgradeFireDano)
        .op("UpgradeFirePente", &UpgradeTower::UpgradeFirePente)
        .op("HidePanel", &UpgradeTower::HidePanel)
        .op("SellTower", &UpgradeTower::SellTower)
        .op("ShowPanel", &UpgradeTower::ShowPanel);
}

namespace {

const Color kRed{1, 0, 0, 1};
const Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
const Color kGreen{0, 1, 0, 1};

match::MatchState* state() { return match::MatchState::instance.get(); }
int money() { return state() ? state()->money : 0; }
void spend(int amount) {
    if (auto* gm = state()) gm->money = engine::wrapSub(gm->money, amount);
}

void show(engine::Object* o, bool visible) {
    if (o) o->setActive(visible);
}

engine::Text* labelOf(engine::Object* o) { return o ? o->getInChildren<engine::Text>() : nullptr; }
engine::Text* labelOf(const Ref<engine::Button>& b) { return b ? labelOf(&b->object()) : nullptr; }
// The second text label of a button, where it shows what the upgrade changes.
engine::Text* secondLabelOf(const Ref<engine::Button>& b) {
    if (!b) return nullptr;
    auto all = b->object().getAllInChildren<engine::Text>();
    return all.size() >= 2 ? all[1] : nullptr;
}
engine::UiImage* imageOf(const Ref<engine::Button>& b) {
    return b ? b->object().getInChildren<engine::UiImage>() : nullptr;
}
void paint(const Ref<engine::Button>& b, Color c) {
    if (auto* image = imageOf(b)) image->color = c;
}

}  // namespace

int UpgradeTower::SellPriceFor(int towerPrice, int rangePrice, int ratePrice, int danoPrice, int pentePrice,
                               int rangeBought, int rateBought, int danoBought, int penteBought) {
    using engine::wrapAdd;
    using engine::wrapMul;
    int s = towerPrice;
    s = wrapAdd(s, wrapMul(rangePrice, rangeBought));
    // Each bought upgrade counts once: a sale never pays back more than was spent.
    s = wrapAdd(s, wrapMul(ratePrice, rateBought));
    s = wrapAdd(s, wrapMul(danoPrice, danoBought));
    s = wrapAdd(s, wrapMul(pentePrice, penteBought));
    return engine::ceilToInt(static_cast<float>(s) * 0.7f);
}

int UpgradeTower::ShownRate(float fireInterval) {
    // Dividing by zero is undefined in C++; the rate it stands for is infinite, which
    // the saturating rounding turns into the largest int.
    if (fireInterval == 0.0f) return std::numeric_limits<int>::max();
    return engine::ceilToInt((1.0f / fireInterval) * 10.0f);
}

void UpgradeTower::onCreate() {
    upgradePanel = scene().find("UpgradeTowerPanel");
    towerShoot = get<Shoot>();

    struct Wiring {
        const char* child;
        Ref<engine::Button>* slot;
        void (UpgradeTower::*op)();
    };
    const Wiring wiring[] = {
        {"Upgarde Fire Rate", &upgradeFireRateBTN, &UpgradeTower::UpgradeFireRate},
        {"Upgarde Fire Range", &upgradeFireRangeBTN, &UpgradeTower::UpgradeFireRange},
        {"Upgarde Fire Dano", &upgradeFireDanoBTN, &UpgradeTower::UpgradeFireDano},
        {"Upgarde Fire Pente", &upgradeFirePenteBTN, &UpgradeTower::UpgradeFirePente},
        {"CloseUpPanel", &closeUPP, &UpgradeTower::HidePanel},
    };
    // Added at every creation and never removed: the button skips the listeners of
    // towers that are gone.
    for (const Wiring& w : wiring) {
        engine::Object* child = upgradePanel ? upgradePanel->findChild(w.child) : nullptr;
        *w.slot = child ? child->get<engine::Button>() : nullptr;
        if (*w.slot) (*w.slot)->addListener(Ref<engine::Component>(this), [this, op = w.op] { (this->*op)(); });
    }
    engine::Object* sell = scene().find("Sell Tower");
    sellBTN = sell ? sell->get<engine::Button>() : nullptr;
    if (sellBTN) sellBTN->addListener(Ref<engine::Component>(this), [this] { SellTower(); });

    if (towerShoot) {
        towerShootSpeed = towerShoot->fireRate;
        towerRange = towerShoot->fireRange;
        towerDano = towerShoot->fireDano;
        towerPente = towerShoot->firePente;
    }
    // Deliberately doubled at creation; the selection and the upgrades show plain values.
    WritePanelTexts(engine::wrapMul(2, towerDano), engine::wrapMul(2, towerPente));
}

void UpgradeTower::WritePanelTexts(int danoShown, int penteShown) {
    auto write = [this](const char* name, std::string text) {
        if (engine::Text* label = labelOf(scene().find(name))) label->text = std::move(text);
    };
    write("Speed", std::to_string(ShownRate(towerShootSpeed)));
    write("Range", std::to_string(engine::ceilToInt(towerRange * 10.0f)));
    write("Dano", std::to_string(danoShown));
    write("Pente", std::to_string(penteShown));
    write("Tower Name", towerName);
}

void UpgradeTower::HideRangeCircle() {
    if (canonRange) canonRange->setActive(false);
}

namespace {

// What this frame's tap lies on, worked out by the first tower that asks and shared
// by the others of its engine (a tap used to be tested once per tower: a point query
// and a hit test of every canvas each). Nothing the towers do in between changes the
// answer: a selection moves no collider, and the panel's placement and collapse wait
// for the layout and the tap's own frame's end to change what the hit test sees.
struct TapTest {
    std::uint64_t frame = 0;  // 0: none yet (the first frame counts as 1)
    engine::Ref<engine::Collider> hit;  // destruction waits for the frame's end
    int overUi = -1;                    // -1: not asked yet this frame
};

constexpr engine::PerEngine<TapTest> tapTest{};

}  // namespace

void UpgradeTower::onFrame() {
    engine::Input& input = engine().input();
    if (input.pointerWentDown()) {
        const engine::Vec2 screen = input.pointerPosition();
        TapTest& tap = tapTest.in(engine());
        const std::uint64_t frame = engine().time().frameCount;
        if (tap.frame != frame) {
            tap = {};
            tap.frame = frame;
            if (engine::Camera* camera = engine::mainCamera(engine())) {
                engine::Vec3 p = camera->screenToWorld({screen.x, screen.y, 0.0f});
                tap.hit = engine().physics().overlapPoint(p.xy());
            }
        }
        // What is on top takes the tap: a tap on a panel, a bar or a button never
        // reaches a tower or the ground beneath it (a tap on the upgrade panel's
        // buttons over another tower once switched the panel to that tower).
        if (tap.overUi < 0) tap.overUi = engine().ui().pointerOverUi(screen) ? 1 : 0;
        engine::Collider* hit = tap.overUi == 1 ? nullptr : tap.hit.get();
        if (tap.overUi == 1) {
            // The panel's own buttons act on the selected tower; nothing else here.
        } else if (hit && hit->object().hasTag(CanonTag())) {
            engine::Vec3 d = hit->object().transform().position() - transform().position();
            if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) {
                Select(hit->object());
            } else {
                HideRangeCircle();
                isTowerSelected = false;
            }
        } else {
            HideRangeCircle();
            HidePanel();
        }
    }

    if (isTowerSelected) {
        sellPrice = SellPriceFor(towerPrice, towerUpgradeRangePrice, towerUpgradeRatePrice, towerUpgradeDanoPrice,
                                 towerUpgradePentePrice, IsTowerRangeUpdated, isTowerRateUpdated, isTowerDanoUpdated,
                                 isTowerPenteUpdated);
        if (engine::Text* label = labelOf(sellBTN)) label->text = "VENDER = +$" + std::to_string(sellPrice);
        SetUpgradeButtonColorAndTexts();
    }
}

void UpgradeTower::Select(engine::Object& tapped) {
    if (auto* gm = state())
        if (gm->imgemArmaUp)
            if (auto* image = gm->imgemArmaUp->get<engine::UiImage>()) image->sprite = imgArmaSelect;
    canonRange = tapped.findChild("canon_range");
    show(canonRange.get(), true);
    ShowPanel();
    isTowerSelected = true;
    WritePanelTexts(towerDano, towerPente);
}

void UpgradeTower::SetUpgradeButtonColorAndTexts() {
    struct Stat {
        bool available;
        const Ref<engine::Button>& button;
        const char* prefix;
        int price;
        Color& color;
    };
    const Stat stats[] = {
        {canFireRangeUpgraded, upgradeFireRangeBTN, "ALCANCE  =  $", towerUpgradeRangePrice, fireRangecolor},
        {canFireDanoUpgraded, upgradeFireDanoBTN, "DANO  =  $", towerUpgradeDanoPrice, fireDanocolor},
        {canFirePenteUpgraded, upgradeFirePenteBTN, "PENTE  =  $", towerUpgradePentePrice, firePentecolor},
        {canFireRateUpgraded, upgradeFireRateBTN, "DISPARO  =  $", towerUpgradeRatePrice, fireRatecolor},
    };
    const int have = money();
    for (const Stat& s : stats) {
        engine::Text* label = labelOf(s.button);
        if (s.available) {
            if (label) label->text = s.prefix + std::to_string(s.price);
            s.color = have < s.price ? kRed : kYellow;
            paint(s.button, s.color);
        } else if (label) {
            label->text = "MÁXIMO";
        }
    }
    // What each button buys, on the panel's own scale: "now → after" while it is for
    // sale, the value reached once bought.
    struct Change {
        const Ref<engine::Button>& button;
        bool available;
        int now, next;
    };
    const int shownRange = engine::ceilToInt(towerRange * 10.0f);
    const Change changes[] = {
        {upgradeFireRateBTN, canFireRateUpgraded, ShownRate(towerShootSpeed), ShownRate(fireRateUpgrade)},
        {upgradeFireRangeBTN, canFireRangeUpgraded, shownRange, engine::ceilToInt(fireRangeUpgrade * 10.0f)},
        {upgradeFireDanoBTN, canFireDanoUpgraded, towerDano, fireDanoUpgrade},
        {upgradeFirePenteBTN, canFirePenteUpgraded, towerPente, firePenteUpgrade},
    };
    for (const Change& c : changes) {
        engine::Text* second = secondLabelOf(c.button);
        if (!second) continue;
        second->text = c.available ? std::to_string(c.now) + " → " + std::to_string(c.next) : std::to_string(c.now);
    }
}

void UpgradeTower::ShowPanel() {
    SetUpgradeButtonColorAndTexts();
    match::MatchState* gm = state();
    if (gm) show(gm->towerDescriptionPanel.get(), false);
    engine::Group* group = upgradePanel ? upgradePanel->get<engine::Group>() : nullptr;
    if (upgradePanel) upgradePanel->transform().setLocalScale({1, 1, 1});
    if (group) group->alpha = 1.0f;
    paint(upgradeFireRateBTN, fireRatecolor);
    paint(upgradeFireRangeBTN, fireRangecolor);
    paint(upgradeFireDanoBTN, fireDanocolor);
    paint(upgradeFirePenteBTN, firePentecolor);
    if (group) group->interactable = true;
    if (gm) show(gm->bgMenu.get(), true);
}

void UpgradeTower::HidePanel() {
    // The range circle belongs to the open panel: closed together, however closed.
    HideRangeCircle();
    if (upgradePanel) {
        upgradePanel->transform().setLocalScale({0, 0, 0});
        if (auto* group = upgradePanel->get<engine::Group>()) {
            group->alpha = 0.0f;
            group->interactable = false;
        }
    }
    if (match::MatchState* gm = state()) {
        show(gm->towerDescriptionPanel.get(), false);
        show(gm->bgMenu.get(), false);
    }
}

void UpgradeTower::UpgradeFireRate() {
    if (!isTowerSelected || money() < towerUpgradeRatePrice || !canFireRateUpgraded) return;
    if (towerShoot) towerShoot->fireRate = fireRateUpgrade;
    fireRatecolor = kGreen;
    paint(upgradeFireRateBTN, fireRatecolor);
    towerShootSpeed = fireRateUpgrade;
    if (engine::Text* label = labelOf(scene().find("Speed"))) label->text = std::to_string(ShownRate(towerShootSpeed));
    isTowerRateUpdated = 1;
    spend(towerUpgradeRatePrice);
    engine().counters().add("upgradesBought");
    canFireRateUpgraded = false;
    SetUpgradeButtonColorAndTexts();
}

void UpgradeTower::UpgradeFireRange() {
    if (!isTowerSelected || money() < towerUpgradeRangePrice || !canFireRangeUpgraded) return;
    if (towerShoot) towerShoot->fireRange = fireRangeUpgrade;
    fireRangecolor = kGreen;
    paint(upgradeFireRangeBTN, fireRangecolor);
    towerRange = fireRangeUpgrade;
    if (engine::Text* label = labelOf(scene().find("Range")))
        label->text = std::to_string(engine::ceilToInt(towerRange * 10.0f));
    IsTowerRangeUpdated = 1;
    spend(towerUpgradeRangePrice);
    engine().counters().add("upgradesBought");
    canFireRangeUpgraded = false;
    SetUpgradeButtonColorAndTexts();
}

void UpgradeTower::UpgradeFireDano() {
    if (!isTowerSelected || money() < towerUpgradeDanoPrice || !canFireDanoUpgraded) return;
    if (towerShoot) towerShoot->fireDano = fireDanoUpgrade;
    fireDanocolor = kGreen;
    paint(upgradeFireDanoBTN, fireDanocolor);
    towerDano = fireDanoUpgrade;
    if (engine::Text* label = labelOf(scene().find("Dano"))) label->text = std::to_string(towerDano);
    isTowerDanoUpdated = 1;
    spend(towerUpgradeDanoPrice);
    engine().counters().add("upgradesBought");
    canFireDanoUpgraded = false;
    SetUpgradeButtonColorAndTexts();
}

void UpgradeTower::UpgradeFirePente() {
    if (!isTowerSelected || money() < towerUpgradePentePrice || !canFirePenteUpgraded) return;
    if (towerShoot) towerShoot->firePente = firePenteUpgrade;
    firePentecolor = kGreen;
    paint(upgradeFirePenteBTN, firePentecolor);
    towerPente = firePenteUpgrade;
    if (engine::Text* label = labelOf(scene().find("Pente"))) label->text = std::to_string(towerPente);
    isTowerPenteUpdated = 1;
    spend(towerUpgradePentePrice);
    engine().counters().add("upgradesBought");
    canFirePenteUpgraded = false;
    SetUpgradeButtonColorAndTexts();
}

void UpgradeTower::SellTower() {
    if (!isTowerSelected) return;
    if (auto* gm = state()) gm->money = engine::wrapAdd(gm->money, sellPrice);
    HidePanel();
    engine().counters().add("towersSold");
    scene().destroy(object());
}

}  // namespace towers
