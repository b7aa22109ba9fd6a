// SPDX-License-Identifier: MIT
// The keys a desktop player reaches for. In a battle: Escape opens and closes the
// in-battle menu (closing whatever panel is open first), Space presses start or pause,
// F toggles fast-forward. In the menu: Escape closes the open panel (the ranking, the
// reset's question, the volume). Keys do nothing
// while an advert covers the screen or a text field takes the typing, and Space and F
// wait while the match is over.
#include "content/desktop_keys.h"

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"

namespace content {

using namespace engine;

namespace {

bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

// Something else has the keys: an advert on screen, or a name being typed.
bool keysTaken(Component& c) {
    if (c.engine().ads().overlayOpen()) return true;
    for (InputField* f : c.scene().findAll<InputField>())
        if (f->focused) return true;
    return false;
}

void press(const Ref<Object>& o) {
    if (!shown(o)) return;
    if (auto* b = o->get<Button>()) b->click();
}

// The upgrade panel is never hidden, only collapsed to scale 0.
bool upgradePanelOpen(Scene& scene) {
    Object* p = scene.find("UpgradeTowerPanel");
    return p && p->transform().localScale().x != 0.0f;
}

}  // namespace

class BattleKeys final : public Component {
    ZB_COMPONENT(BattleKeys)
public:
    Ref<battle::GameManager> gm;
    Ref<battle::Rounds> rounds;

private:
    void onFrame() override {
        Input& in = engine().input();
        if (in.keysWentDown().empty() || !gm || !rounds || keysTaken(*this)) return;
        ShareSheet& sheet = engine().shareSheet();
        if (in.keyWentDown("Escape")) escape(sheet);
        if (sheet.open() || rounds->gameOverKey) return;
        if (in.keyWentDown("Space")) {
            if (shown(rounds->start)) press(rounds->start);
            else press(rounds->pause);
        }
        if (in.keyWentDown("F")) press(rounds->speed);
    }

    void escape(ShareSheet& sheet) {
        if (sheet.open()) {
            sheet.close();
        } else if (shown(rounds->rewardPanel)) {
            rounds->CancelReward();
        } else if (Object* leave = scene().find("LeavePanel")) {
            leave->setActive(false);  // found by name only while it shows: back to the menu panel
        } else if (shown(gm->menuPanelX) || shown(gm->towerDescriptionPanel) || upgradePanelOpen(scene())) {
            gm->HideTextOfAll();
        } else if (!rounds->gameOverKey) {
            gm->ShowMenuPanel();
        }
    }
};

ZB_DESCRIBE(BattleKeys, Component) {}

class MenuKeys final : public Component {
    ZB_COMPONENT(MenuKeys)
public:
    Ref<menu::MenuManager> manager;
    Ref<Object> resetPanel;
    Ref<Object> volumePanel;

private:
    void onFrame() override {
        Input& in = engine().input();
        if (!in.keyWentDown("Escape") || !manager || keysTaken(*this)) return;
        ShareSheet& sheet = engine().shareSheet();
        if (sheet.open()) sheet.close();
        else if (shown(resetPanel)) resetPanel->setActive(false);
        else if (shown(volumePanel)) volumePanel->setActive(false);
        else if (shown(manager->panelRanking)) manager->OpenRanking(false);
    }
};

ZB_DESCRIBE(MenuKeys, Component) {}

void addBattleKeys(Object& on, battle::GameManager& gm, battle::Rounds& rounds) {
    auto& keys = on.add<BattleKeys>();
    keys.gm = gm;
    keys.rounds = rounds;
}

void addMenuKeys(Object& on, menu::MenuManager& manager, Object& resetPanel, Object& volumePanel) {
    auto& keys = on.add<MenuKeys>();
    keys.manager = manager;
    keys.resetPanel = resetPanel;
    keys.volumePanel = volumePanel;
}

}  // namespace content
