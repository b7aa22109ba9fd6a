// SPDX-License-Identifier: MIT
#include "content/overlays.h"

#include "engine/texts.h"

namespace content {

// Supplies the sprites and texts for the engine's overlays. Both functions look sprites up by name
// in the engine's resources and return plain values, with the promotions' texts taken from the
// translation table at the time of the call.
engine::OverlayStyle overlayStyle(engine::Engine& e) {
    auto sprite = [&](const char* name) { return e.resources().load<engine::Sprite>(name); };
    engine::OverlayStyle s;
    s.panel = sprite("ui_panel");
    s.button = sprite("ui_button");
    s.accentButton = sprite("ui_button_green");
    s.roundButton = sprite("ui_round_button");
    s.closeIcon = sprite("icon_close");
    return s;
}

std::vector<engine::Promotion> promotions(engine::Engine& e) {
    using engine::Tx;
    using engine::tr;
    auto sprite = [&](const char* name) { return e.resources().load<engine::Sprite>(name); };
    // Both titles are fetched up front because the first map's is used twice: as the heading of
    // its own entry and as the argument filled into the second map's tip.
    const std::string first(tr(Tx::MapScene01)), second(tr(Tx::MapScene02));
    auto text = [](Tx key) { return std::string(tr(key)); };
    return {
        {second, tr(Tx::TipSecondMap, {first}), sprite("menu_background")},
        {text(Tx::WeaponBazuca), text(Tx::TipBazuca), sprite("icon_bazuca")},
        {text(Tx::WeaponFumaca), text(Tx::TipFumaca), sprite("icon_fumaca")},
        {text(Tx::WeaponMolotov), text(Tx::TipMolotov), sprite("icon_molotov")},
        {first, text(Tx::TipRecord), sprite("logo_badge")},
        {text(Tx::WeaponPonto50), text(Tx::TipPonto50), sprite("icon_ponto50")},
    };
}

}  // namespace content
