// SPDX-License-Identifier: MIT
// The weapon catalogue panel: one fixed row of display texts per shop weapon; the price
// comes from the shop, so the panel always shows what placing the weapon costs, and so
// do the tower's own numbers beside the fixed texts, in the tower panel's units.
#include <memory>
#include <string>

#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/upgrade_tower.h"

namespace battle {

namespace {

struct CatalogueRow {
    const char* shopObject;
    const char* name;
    const char* range;
    const char* rate;
    const char* dano;
    const char* pente;
    std::shared_ptr<const engine::Sprite> GameManager::*picture;
};

// The shop button: the price placing the weapon charges, and the stats it places.
const towers::DragTowersToPlayGround* shopOf(GameManager& gm, const char* shopObject) {
    engine::Object* shop = gm.scene().find(shopObject);
    if (auto* drag = shop ? shop->get<towers::DragTowersToPlayGround>() : nullptr) return drag;
    gm.engine().log().warning(std::string("catalogue: no shop price for \"") + shopObject + "\"");
    return nullptr;
}

void fill(GameManager& gm, const CatalogueRow& row) {
    const towers::DragTowersToPlayGround* shop = shopOf(gm, row.shopObject);
    const int price = shop ? shop->towerPrice : 0;
    if (gm.imagemArma)
        if (auto* image = gm.imagemArma->get<engine::UiImage>()) image->sprite = gm.*row.picture;
    auto set = [](const engine::Ref<engine::Text>& label, std::string text) {
        if (label) label->text = std::move(text);
    };
    set(gm.towerDescription, row.name);
    set(gm.towerRangeDesc, row.range);
    set(gm.towerRateDesc, row.rate);
    set(gm.towerDanoDesc, row.dano);
    set(gm.towerPenteDesc, row.pente);
    set(gm.towerDescriptionPreco, "$" + std::to_string(price));
    // The fixed texts are the catalogue's; beside them what the tower will really have,
    // as its own panel shows it once placed.
    auto number = [&](int value) { return shop ? std::to_string(value) : std::string(); };
    set(gm.towerRangeShown, number(shop ? towers::UpgradeTower::ShownRange(shop->fireRange) : 0));
    set(gm.towerRateShown, number(shop ? towers::UpgradeTower::ShownRate(shop->fireRate) : 0));
    set(gm.towerDanoShown, number(shop ? shop->fireDano : 0));
    set(gm.towerPenteShown, number(shop ? shop->firePente : 0));
    if (gm.towerDescriptionPanel) gm.towerDescriptionPanel->setActive(true);
    if (gm.bgMenu) gm.bgMenu->setActive(true);
}

}  // namespace

void GameManager::SetTextOfPistola() { fill(*this, {"pistola", "PISTOLA", "5", "13", "8", "10", &GameManager::imgPistola}); }
void GameManager::SetTextOfUzi() { fill(*this, {"uzi", "UZI", "6", "34", "8", "20", &GameManager::imgUzi}); }
void GameManager::SetTextOfFumaca() { fill(*this, {"fumaca", "FUMAÇA", "5", "5", "0", "1", &GameManager::imgFumaca}); }
void GameManager::SetTextOfGranada() {
    fill(*this, {"granada", "GRANADA", "5", "4", "20", "1", &GameManager::imgGranada});
}
void GameManager::SetTextOfMolotov() {
    fill(*this, {"molotov", "MOLOTOV", "5", "4", "5", "1", &GameManager::imgMolotov});
}
void GameManager::SetTextOfAk47() { fill(*this, {"ak47", "FUZIL AK47", "8", "50", "20", "30", &GameManager::imgAk47}); }
void GameManager::SetTextOfG3() { fill(*this, {"g3", "FUZIL G3", "20", "7", "50", "7", &GameManager::imgG3}); }
void GameManager::SetTextOfPonto50() {
    // The name carries one space on each side, as the panel shows it.
    fill(*this, {"ponto50", " .50 ", "10", "50", "60", "100", &GameManager::imgPonto50});
}
void GameManager::SetTextOfBazuca() {
    fill(*this, {"bazuca", "BAZUCA", "10", "5", "200", "2", &GameManager::imgBazuca});
}

}  // namespace battle
