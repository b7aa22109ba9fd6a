// SPDX-License-Identifier: MIT
#include "towers/upgrade_tower.h"

#include <cstdint>
#include <functional>
#include <limits>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "match/counts.h"
#include "match/match_journal.h"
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
// The divisions must stay in floats: 235 / 255 in integers would give 0 instead of about 0.92.
const Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
const Color kGreen{0, 1, 0, 1};

match::MatchState* state() { return match::MatchState::instance.get(); }

// A player's action on the tower at `at` (a stat's upgrade, a sale): see MatchJournal.
bool admitted(engine::Component& c, match::ActionKind kind, int arg, engine::Vec3 at, std::function<void()> redo) {
    match::MatchJournal* journal = match::MatchJournal::of(c.engine());
    return !journal || journal->admit({0, kind, static_cast<std::uint8_t>(arg), at.x, at.y}, std::move(redo));
}
void noted(engine::Component& c, match::ActionKind kind, engine::Vec3 at) {
    if (match::MatchJournal* journal = match::MatchJournal::of(c.engine())) journal->note({0, kind, 0, at.x, at.y});
}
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
    // Needs two labels: with fewer, all[1] would read past the end, so the caller gets null and
    // skips the button.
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

// What differs between the four stats. Each upgrade replaces its stat on the tower's
// Shoot (and the panel's copy of it) with the template's upgraded value, once.
struct UpgradeTower::StatRule {
    const char* button;     // the panel's child that buys it
    const char* label;      // that button's text while it is for sale, before the price
    const char* panelText;  // the panel's text that shows the stat
    int UpgradeTower::*price;
    void (*upgrade)(UpgradeTower&);
    // The stat as the panel shows it, now and once upgraded.
    int (*shown)(const UpgradeTower&);
    int (*shownUpgraded)(const UpgradeTower&);
};

const UpgradeTower::StatRule UpgradeTower::kRules[kStats] = {
    {"Upgarde Fire Rate", "DISPARO  =  $", "Speed", &UpgradeTower::towerUpgradeRatePrice,
     [](UpgradeTower& t) {
         if (t.towerShoot) t.towerShoot->fireRate = t.fireRateUpgrade;
         t.towerShootSpeed = t.fireRateUpgrade;
     },
     [](const UpgradeTower& t) { return ShownRate(t.towerShootSpeed); },
     [](const UpgradeTower& t) { return ShownRate(t.fireRateUpgrade); }},
    {"Upgarde Fire Range", "ALCANCE  =  $", "Range", &UpgradeTower::towerUpgradeRangePrice,
     [](UpgradeTower& t) {
         if (t.towerShoot) t.towerShoot->fireRange = t.fireRangeUpgrade;
         t.towerRange = t.fireRangeUpgrade;
     },
     [](const UpgradeTower& t) { return ShownRange(t.towerRange); },
     [](const UpgradeTower& t) { return ShownRange(t.fireRangeUpgrade); }},
    {"Upgarde Fire Dano", "DANO  =  $", "Dano", &UpgradeTower::towerUpgradeDanoPrice,
     [](UpgradeTower& t) {
         if (t.towerShoot) t.towerShoot->fireDano = t.fireDanoUpgrade;
         t.towerDano = t.fireDanoUpgrade;
     },
     [](const UpgradeTower& t) { return t.towerDano; }, [](const UpgradeTower& t) { return t.fireDanoUpgrade; }},
    {"Upgarde Fire Pente", "PENTE  =  $", "Pente", &UpgradeTower::towerUpgradePentePrice,
     [](UpgradeTower& t) {
         if (t.towerShoot) t.towerShoot->firePente = t.firePenteUpgrade;
         t.towerPente = t.firePenteUpgrade;
     },
     [](const UpgradeTower& t) { return t.towerPente; }, [](const UpgradeTower& t) { return t.firePenteUpgrade; }},
};

// Example: a tower of 125 with only the range upgrade of 100 sums to 225; times 0.7 that is 157.5,
// and rounding up pays 158. The bought counts are 0 or 1, so an upgrade not bought adds 0.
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
    // An interval of 0.5 s shows 20, and one of 0.3 s shows 34, since 33.3 is rounded up.
    return engine::ceilToInt((1.0f / fireInterval) * 10.0f);
}

int UpgradeTower::ShownRange(float fireRange) { return engine::ceilToInt(fireRange * 10.0f); }

void UpgradeTower::onCreate() {
    upgradePanel = scene().find("UpgradeTowerPanel");
    towerShoot = get<Shoot>();

    // Added at every creation and never removed: the button skips the listeners of
    // towers that are gone.
    auto wire = [this](const char* child, Ref<engine::Button>& slot, std::function<void()> op) {
        engine::Object* o = upgradePanel ? upgradePanel->findChild(child) : nullptr;
        slot = o ? o->get<engine::Button>() : nullptr;
        if (slot) slot->addListener(Ref<engine::Component>(this), std::move(op));
    };
    for (int s = 0; s < kStats; ++s)
        wire(kRules[s].button, upgrades_[static_cast<std::size_t>(s)].button, [this, s] { Upgrade(static_cast<Stat>(s)); });
    wire("CloseUpPanel", closeUPP, [this] { HidePanel(); });
    engine::Object* sell = scene().find("Sell Tower");
    sellBTN = sell ? sell->get<engine::Button>() : nullptr;
    if (sellBTN) sellBTN->addListener(Ref<engine::Component>(this), [this] { SellTower(); });

    if (towerShoot) {
        towerShootSpeed = towerShoot->fireRate;
        towerRange = towerShoot->fireRange;
        towerDano = towerShoot->fireDano;
        towerPente = towerShoot->firePente;
    }
    WritePanelTexts(true);
}

void UpgradeTower::WritePanelTexts(bool atCreation) {
    auto write = [this](const char* name, std::string text) {
        if (engine::Text* label = labelOf(scene().find(name))) label->text = std::move(text);
    };
    for (int s = 0; s < kStats; ++s) {
        int shown = kRules[s].shown(*this);
        // Deliberately doubled at creation; the selection and the upgrades show plain values.
        if (atCreation && (s == kDano || s == kPente)) shown = engine::wrapMul(2, shown);
        write(kRules[s].panelText, std::to_string(shown));
    }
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
    // A watcher's taps on a replay select nothing: which tower is selected is the replay's.
    if (input.pointerWentDown() && !match::MatchJournal::watching(engine())) {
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
                Deselect();
            }
        } else {
            Close();
        }
    }

    if (isTowerSelected) {
        sellPrice = SellPriceFor(towerPrice, towerUpgradeRangePrice, towerUpgradeRatePrice, towerUpgradeDanoPrice,
                                 towerUpgradePentePrice, upgrades_[kRange].bought, upgrades_[kRate].bought,
                                 upgrades_[kDano].bought, upgrades_[kPente].bought);
        if (engine::Text* label = labelOf(sellBTN)) label->text = "VENDER = +$" + std::to_string(sellPrice);
        SetUpgradeButtonColorAndTexts();
    }
}

void UpgradeTower::Open() { Select(object()); }

void UpgradeTower::Deselect() {
    HideRangeCircle();
    isTowerSelected = false;
}

void UpgradeTower::Close() {
    // Every tower hears the tap; the one whose panel it closes keeps the record.
    if (isTowerSelected) noted(*this, match::ActionKind::CloseTower, transform().position());
    HideRangeCircle();
    HidePanel();
}

void UpgradeTower::Select(engine::Object& tapped) {
    noted(*this, match::ActionKind::OpenTower, transform().position());
    if (auto* gm = state())
        if (gm->imgemArmaUp)
            if (auto* image = gm->imgemArmaUp->get<engine::UiImage>()) image->sprite = imgArmaSelect;
    canonRange = tapped.findChild("canon_range");
    show(canonRange.get(), true);
    ShowPanel();
    isTowerSelected = true;
    WritePanelTexts(false);
}

void UpgradeTower::SetUpgradeButtonColorAndTexts() {
    // The buttons' texts in the panel's own order.
    constexpr Stat kOrder[] = {kRange, kDano, kPente, kRate};
    const int have = money();
    for (Stat s : kOrder) {
        const StatRule& rule = kRules[s];
        StatUpgrade& up = upgrades_[s];
        engine::Text* label = labelOf(up.button);
        if (up.available) {
            const int price = this->*rule.price;
            if (label) label->text = rule.label + std::to_string(price);
            up.color = have < price ? kRed : kYellow;
            paint(up.button, up.color);
        } else if (label) {
            label->text = "MÁXIMO";
        }
    }
    // What each button buys, on the panel's own scale: "now → after" while it is for
    // sale, the value reached once bought.
    for (int s = 0; s < kStats; ++s) {
        engine::Text* second = secondLabelOf(upgrades_[static_cast<std::size_t>(s)].button);
        if (!second) continue;
        const std::string now = std::to_string(kRules[s].shown(*this));
        second->text = upgrades_[static_cast<std::size_t>(s)].available
                           ? now + " → " + std::to_string(kRules[s].shownUpgraded(*this))
                           : now;
    }
}

void UpgradeTower::ShowPanel() {
    SetUpgradeButtonColorAndTexts();
    match::MatchState* gm = state();
    if (gm) show(gm->towerDescriptionPanel.get(), false);
    engine::Group* group = upgradePanel ? upgradePanel->get<engine::Group>() : nullptr;
    if (upgradePanel) upgradePanel->transform().setLocalScale({1, 1, 1});
    if (group) group->alpha = 1.0f;
    for (const StatUpgrade& up : upgrades_) paint(up.button, up.color);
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

void UpgradeTower::UpgradeFireRate() { Upgrade(kRate); }
void UpgradeTower::UpgradeFireRange() { Upgrade(kRange); }
void UpgradeTower::UpgradeFireDano() { Upgrade(kDano); }
void UpgradeTower::UpgradeFirePente() { Upgrade(kPente); }

void UpgradeTower::Upgrade(Stat stat) {
    const StatRule& rule = kRules[stat];
    StatUpgrade& up = upgrades_[stat];
    const int price = this->*rule.price;
    if (!isTowerSelected || money() < price || !up.available) return;
    if (!admitted(*this, match::ActionKind::UpgradeTower, stat, transform().position(), [this, stat] { Upgrade(stat); })) return;
    rule.upgrade(*this);
    up.color = kGreen;
    paint(up.button, up.color);
    if (engine::Text* label = labelOf(scene().find(rule.panelText))) label->text = std::to_string(rule.shown(*this));
    up.bought = 1;
    spend(price);
    match::count(engine(), match::Count::upgradesBought);
    up.available = false;
    SetUpgradeButtonColorAndTexts();
}

void UpgradeTower::SellTower() {
    if (!isTowerSelected) return;
    if (!admitted(*this, match::ActionKind::SellTower, 0, transform().position(), [this] { SellTower(); })) return;
    if (auto* gm = state()) gm->money = engine::wrapAdd(gm->money, sellPrice);
    HidePanel();
    match::count(engine(), match::Count::towersSold);
    scene().destroy(object());
}

}  // namespace towers
