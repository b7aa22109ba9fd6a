// The battle HUD: the top bar with money, lives, round and score and the round
// buttons; the shop bar with the nine weapons; and the panels (catalogue, upgrade,
// in-battle menu, video screen) with the dim backdrop behind them.
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/assets.h"
#include "content/templates.h"
#include "content/ui_build.h"
#include "content/weapons.h"
#include "engine/engine.h"
#include "towers/drag_towers_to_play_ground.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

void buildShop(Object& root, battle::GameManager& gm);
void buildPanels(Object& root, battle::GameManager& gm);

namespace {

const Color kGold = Color::rgba8(255, 214, 90);
const Color kSoft = Color{1, 1, 1, 0.8f};

// One HUD counter: an icon and its number.
Text& counter(Object& bar, const std::string& name, float x, const std::string& iconName) {
    Object& box = ui::node(bar, name, at(0, 0.5f, x, 0, 170, 52));
    ui::image(box, "Icon", at(0, 0.5f, 4, 0, 44, 44), iconName).raycastTarget = false;
    Text& t = ui::label(box, "Value", at(0, 0.5f, 54, 0, 116, 48), "0", 30, TextAlign::MiddleLeft);
    t.outlineWidth = 2;
    return t;
}

Button& roundButton(Object& parent, const std::string& name, float x, const std::string& iconName) {
    Button& b = ui::button(parent, name, at(1, 0.5f, x, 0, 56, 56), "ui_round_button");
    ui::icon(b.object(), "Icon", iconName, 34);
    return b;
}

ui::Place centred(float w, float h, float y = 0) { return at(0.5f, 0.5f, 0, y, w, h); }

// A panel with a title and a close button bound to `close` on the GameManager.
Object& panel(Object& parent, const std::string& name, float w, float h, const std::string& title,
              battle::GameManager& gm) {
    Object& p = ui::image(parent, name, centred(w, h), "ui_panel").object();
    ui::label(p, "Title", at(0.5f, 1, 0, -14, w - 120, 48), title, 34, TextAlign::MiddleCenter, true, kGold);
    Button& close = ui::button(p, "Close", at(1, 1, -10, -10, 52, 52), "ui_round_button");
    ui::icon(close.object(), "Icon", "icon_close", 30);
    close.bind(gm, "HideTextOfAll");
    return p;
}

// A row "NAME ........ value" in a stats list.
Text& statRow(Object& parent, const std::string& caption, float y, float w) {
    ui::label(parent, caption + " caption", at(0, 1, 20, y, w * 0.55f, 34), caption, 22, TextAlign::MiddleLeft, true,
              kSoft);
    return ui::label(parent, caption + " value", at(1, 1, -20, y, w * 0.4f, 34), "", 26, TextAlign::MiddleRight);
}

// The one upgrade panel every tower shares. Never deactivated: it is collapsed to
// scale 0 with a transparent, inert group, and towers open it the same way in reverse.
void buildUpgradePanel(Object& root, battle::GameManager& gm) {
    const float w = 330, h = 480;
    Object& p = ui::image(root, "UpgradeTowerPanel", at(1, 0.5f, -12, -10, w, h), "ui_panel").object();
    Group& group = p.add<Group>();
    Text& name = ui::label(p, "Tower Name", at(0.5f, 1, 20, -14, w - 110, 44), "", 30, TextAlign::MiddleCenter, true,
                           kGold);
    (void)name;
    UiImage& picture = ui::image(p, "Weapon", at(0, 1, 14, -8, 64, 64), "icon_pistola");
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    gm.imgemArmaUp = picture.object();

    struct Row {
        const char* caption;
        const char* valueName;
        const char* buttonName;
    };
    const Row rows[] = {{"CADÊNCIA", "Speed", "Upgarde Fire Rate"},
                        {"ALCANCE", "Range", "Upgarde Fire Range"},
                        {"DANO", "Dano", "Upgarde Fire Dano"},
                        {"PENTE", "Pente", "Upgarde Fire Pente"}};
    float y = -86;
    for (const Row& r : rows) {
        ui::label(p, std::string(r.caption) + " caption", at(0, 1, 16, y, 110, 22), r.caption, 17,
                  TextAlign::MiddleLeft, true, kSoft);
        ui::label(p, r.valueName, at(0, 1, 16, y - 22, 110, 36), "", 30, TextAlign::MiddleLeft);
        ui::button(p, r.buttonName, at(1, 1, -12, y - 4, 200, 54), "ui_button", r.caption, 16);
        y -= 70;
    }
    ui::button(p, "Sell Tower", at(0.5f, 0, 0, 50, w - 40, 58), "ui_button_red", "VENDER", 26);
    Button& close = ui::button(p, "CloseUpPanel", at(1, 1, -10, -10, 48, 48), "ui_round_button");
    ui::icon(close.object(), "Icon", "icon_close", 28);
    ui::label(p, "Hint", at(0.5f, 0, 0, 8, w - 30, 36), "Toque noutra torre para a escolher", 17,
              TextAlign::MiddleCenter, false, kSoft);

    p.transform().setLocalScale({0, 0, 0});
    group.alpha = 0.0f;
    group.interactable = false;
}

// Hides the drag hint once the player has picked up a first weapon.
class DragHint final : public Component {
    ZB_COMPONENT(DragHint)
private:
    void onFrame() override {
        static const Tag canon = Tag::of("Canon");
        if (scene().countWithTag(canon) > 0) object().setActive(false);
    }
};

ZB_DESCRIBE(DragHint, Component) {}

const char* catalogueOperation(const std::string& weapon) {
    static const std::pair<const char*, const char*> ops[] = {
        {"pistola", "SetTextOfPistola"}, {"uzi", "SetTextOfUzi"},         {"fumaca", "SetTextOfFumaca"},
        {"granada", "SetTextOfGranada"}, {"molotov", "SetTextOfMolotov"}, {"ak47", "SetTextOfAk47"},
        {"g3", "SetTextOfG3"},           {"ponto50", "SetTextOfPonto50"}, {"bazuca", "SetTextOfBazuca"}};
    for (auto& [w, op] : ops)
        if (weapon == w) return op;
    return "";
}

}  // namespace

void buildShop(Object& root, battle::GameManager& gm) {
    Engine& e = root.engine();
    ui::Place barPlace = fill();
    barPlace.anchorMax = {1, 0};
    barPlace.pivot = {0.5f, 0};
    barPlace.size = {0, 124};
    Object& bar = ui::image(root, "ShopBar", barPlace, "ui_shop_bar").object();

    const auto& names = weaponNames();
    const float slot = 136.0f;
    float x0 = -slot * static_cast<float>(names.size() - 1) * 0.5f;
    std::shared_ptr<const Sprite> pictures[9];
    for (std::size_t i = 0; i < names.size(); ++i) {
        const WeaponData& w = weapon(names[i]);
        Object& frame = ui::image(bar, "Slot " + w.name, at(0.5f, 0.5f, x0 + slot * static_cast<float>(i), 2, 126, 112),
                                  "ui_slot")
                            .object();
        UiImage& pic = ui::image(frame, w.name, at(0.5f, 0.5f, 0, 10, 92, 80), "icon_" + w.name);
        pic.preserveAspect = true;
        pictures[i] = pic.sprite;
        auto& drag = pic.object().add<towers::DragTowersToPlayGround>();
        drag.tower = towerTemplate(w.name);
        drag.towerPrice = w.price;
        drag.offset = {w.geometry.shopOffset.x, w.geometry.shopOffset.y, 0};
        drag.canon_rangeSprite = {sprite(e, "range_ok"), sprite(e, "range_bad")};
        ui::label(frame, "Price", at(0.5f, 0, -8, 4, 90, 28), "$" + std::to_string(w.price), 22,
                  TextAlign::MiddleCenter, true, kGold);
        Button& info = ui::button(frame, "Info", at(1, 0, -4, 4, 34, 34), "ui_round_button", "i", 20);
        info.bind(gm, catalogueOperation(w.name));
    }
    gm.imgPistola = pictures[0];
    gm.imgUzi = pictures[1];
    gm.imgFumaca = pictures[2];
    gm.imgGranada = pictures[3];
    gm.imgMolotov = pictures[4];
    gm.imgAk47 = pictures[5];
    gm.imgG3 = pictures[6];
    gm.imgPonto50 = pictures[7];
    gm.imgBazuca = pictures[8];

    Object& hint = ui::image(root, "Arrasta", at(0.5f, 0, 0, 138, 620, 48), "ui_panel").object();
    hint.get<UiImage>()->raycastTarget = false;
    ui::label(hint, "Text", fill(12, 4, 12, 4), "ARRASTE UMA ARMA DA BARRA PARA O CAMPO", 21, TextAlign::MiddleCenter,
              true, kGold);
    hint.add<DragHint>();
    gm.arrasta = hint;
}

void buildPanels(Object& root, battle::GameManager& gm) {
    // The dim backdrop under an open panel only darkens the field: it takes no taps, so
    // a weapon can still be dragged onto free ground while the catalogue is open.
    UiImage& backdrop = ui::image(root, "BgMenu", fill(0, 64, 0, 124), "", Color{0, 0, 0, 0.35f});
    backdrop.raycastTarget = false;
    backdrop.object().setActive(false);
    gm.bgMenu = backdrop.object();

    // Weapon catalogue.
    Object& catalogue = panel(root, "CatalogPanel", 560, 360, "ARMA", gm);
    gm.towerDescription = *catalogue.findChild("Title")->get<Text>();
    UiImage& picture = ui::image(catalogue, "Picture", at(0, 0.5f, 24, -6, 200, 200), "icon_pistola");
    picture.preserveAspect = true;
    gm.imagemArma = picture.object();
    Object& stats = ui::node(catalogue, "Stats", at(1, 0.5f, -16, -10, 300, 250));
    gm.towerRangeDesc = statRow(stats, "ALCANCE", -8, 300);
    gm.towerRateDesc = statRow(stats, "CADÊNCIA", -50, 300);
    gm.towerDanoDesc = statRow(stats, "DANO", -92, 300);
    gm.towerPenteDesc = statRow(stats, "PENTE", -134, 300);
    Text& price = statRow(stats, "PREÇO", -184, 300);
    price.color = kGold;
    price.fontSize = 30;
    gm.towerDescriptionPreco = price;
    catalogue.setActive(false);
    gm.towerDescriptionPanel = catalogue;

    // In-battle menu: sound, music, a link and the way back to the menu.
    Object& menuPanel = panel(root, "MenuPanel", 460, 380, "PAUSA", gm);
    Button& sound = ui::button(menuPanel, "SoundButton", at(0.5f, 1, -70, -120, 100, 100), "ui_round_button");
    ui::icon(sound.object(), "Icon", "icon_sound", 60);
    gm.soundXtext = ui::icon(sound.object(), "SoundOff", "icon_off", 80).object();
    gm.soundXtext->setActive(false);
    sound.bind(gm, "SoundOff");
    Button& music = ui::button(menuPanel, "MusicButton", at(0.5f, 1, 70, -120, 100, 100), "ui_round_button");
    ui::icon(music.object(), "Icon", "icon_music", 60);
    gm.soundXtextM = ui::icon(music.object(), "MusicOff", "icon_off", 80).object();
    gm.soundXtextM->setActive(false);
    music.bind(gm, "MusicOff");
    ui::button(menuPanel, "BackToMenu", at(0.5f, 0, 0, 96, 320, 70), "ui_button_red", "VOLTAR AO MENU", 28)
        .bind(gm, "BackToMenu");
    ui::button(menuPanel, "Site", at(0.5f, 0, 0, 18, 320, 62), "ui_button", "SITE DO JOGO", 24)
        .bind(gm, "OpenLink", std::string("https://zamborel.example/"));
    menuPanel.setActive(false);
    gm.menuPanelX = menuPanel;

    // The video screen: shown by the scene when a video plays; its close shows the adverts.
    Object& video = ui::image(root, "VideoScreen", fill(), "", Color{0, 0, 0, 0.92f}).object();
    ui::label(video, "Text", centred(600, 80), "VÍDEO", 48);
    ui::button(video, "Close", at(1, 1, -20, -20, 64, 64), "ui_round_button").bind(gm, "HideVideo");
    video.setActive(false);
    gm.videoPlayerScreen = video;

    buildUpgradePanel(root, gm);
}

void buildHud(Engine& e, const MapData& map, battle::GameManager& gm, battle::Rounds& rounds) {
    Object& root = ui::canvas(e, "HUD", 10);

    // Top bar.
    Object& top = ui::image(root, "TopBar", [] {
                                 ui::Place p = fill();
                                 p.anchorMin = {0, 1};
                                 p.pivot = {0.5f, 1};
                                 p.size = {0, 64};
                                 return p;
                             }(),
                             "ui_panel")
                      .object();
    gm.moneyText = counter(top, "Money", 16, "icon_coin");
    gm.livesText = counter(top, "Lives", 196, "icon_heart");
    gm.roundText = counter(top, "Round", 376, "icon_flag");
    Text& score = counter(top, "Score", 556, "icon_star");
    score.object().get<RectTransform>()->sizeDelta = {200, 48};  // the displayed total grows large
    gm.scoreText = score;
    ui::label(top, "MapName", at(0.5f, 0.5f, 150, 0, 260, 48), map.title, 24, TextAlign::MiddleCenter, true, kSoft);

    Button& menuButton = roundButton(top, "MenuButton", -14, "icon_menu");
    menuButton.bind(gm, "ShowMenuPanel");
    Button& speed = roundButton(top, "SpeedRound", -80, "icon_fast");
    Button& pause = roundButton(top, "PauseButton", -146, "icon_pause");
    Button& start = roundButton(top, "StartButton", -146, "icon_play");
    pause.object().setActive(false);
    rounds.start = start.object();
    rounds.pause = pause.object();
    rounds.speed = speed.object();

    buildShop(root, gm);
    buildPanels(root, gm);
}

}  // namespace content
