/*
 * Supplies the overlays' content: one function fills a style with sprites, the other builds the
 * advert list. Both ask the engine's resources for sprites by name on each call and return by
 * value. The adverts also read two map files under dataDir(), so that folder should be set first.
 */
#include "content/overlays.h"

#include "content/map_data.h"
#include "content/scenes.h"

namespace content {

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
    auto sprite = [&](const char* name) { return e.resources().load<engine::Sprite>(name); };
    auto title = [](const char* scene, const char* fallback) {
        try {
            return loadMap(dataDir() + "/maps/" + scene + ".json").title;
        } catch (const DataError&) {
            // A DataError costs only the file's title: for Scene02 the advert is then headed
            // Savana. Other exceptions reach the caller.
            return std::string(fallback);
        }
    };
    // Read ahead of the list because first serves two adverts: it heads its own and is named in
    // the text of second's.
    const std::string first = title("Scene01", "Campo Verde"), second = title("Scene02", "Savana");
    return {
        {second, "Complete " + first + " e abra o segundo mapa: mais estradas, mais inimigos.", sprite("menu_background")},
        {"BAZUCA", "Lenta, mas arrasa os blindados. Já está na barra de armas.", sprite("icon_bazuca")},
        {"FUMAÇA", "Deixa os soldados parados no meio da estrada.", sprite("icon_fumaca")},
        {"MOLOTOV", "Um grupo inteiro a arder de uma só vez.", sprite("icon_molotov")},
        {first, "Bata o seu recorde: cada ronda fechada vale mais.", sprite("logo_badge")},
        {"PONTO 50", "A metralhadora pesada para as rondas difíceis.", sprite("icon_ponto50")},
    };
}

}  // namespace content
