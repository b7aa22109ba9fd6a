// SPDX-License-Identifier: MIT
// The weapon catalogue panel: one fixed row of display texts per shop weapon; only the
// price comes from the shop, so the panel always shows what placing the weapon costs.
#include <memory>
#include <string>

#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "towers/drag_towers_to_play_ground.h"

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

// The price on the shop button, the one placing the weapon charges.
int shopPrice(GameManager& gm, const char* shopObject) {
    engine::Object* shop = gm.scene().find(shopObject);
    if (auto* drag = shop ? shop->get<towers::DragTowersToPlayGround>() : nullptr) return drag->towerPrice;
    gm.engine().log().warning(std::string("catalogue: no shop price for \"") + shopObject + "\"");
    return 0;
}

void fill(GameManager& gm, const CatalogueRow& row) {
    const int price = shopPrice(gm, row.shopObject);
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
