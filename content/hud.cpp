// SPDX-License-Identifier: MIT
// The battle HUD: the readouts (money, lives, round, score, map name) and the round
// buttons; the shop bar with the nine weapons; and the panels (catalogue, upgrade,
// in-battle menu, video screen) with the dim backdrop behind them. Where each part
// sits on the screen is HudLayout's business (hud_layout.h): here the parts are
// made, at the sizes of a 360-unit-high canvas, and handed to it.
#include <cmath>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/assets.h"
#include "content/feedback.h"
#include "content/game_data.h"
#include "content/hud_layout.h"
#include "content/match_hints.h"
#include "content/scenes.h"
#include "content/templates.h"
#include "content/ui_build.h"
#include "content/weapons.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/texts.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/upgrade_tower.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

void buildShop(Object& root, battle::GameManager& gm, HudLayout& layout);
void buildPanels(Object& root, battle::GameManager& gm, battle::Rounds& rounds);

namespace {

const Color kGold = Color::rgba8(255, 214, 90);
const Color kSoft = Color{1, 1, 1, 0.8f};

// Sizes are set by the layout; builders give a first size only.
ui::Place unplaced() { return at(0, 1, 0, 0, 10, 10); }

// A label that shrinks rather than spills out of its rect.
Text& fitted(Text& t, int minimum = 8) {
    t.bestFit = true;
    t.minFontSize = minimum;
    t.wrap = false;
    return t;
}

// A panel's top-left based place: x, y from its top-left corner, y down.
ui::Place inPanel(float x, float y, float w, float h) { return at(0, 1, x, -y, w, h); }

// One HUD readout: an icon and its number.
Text& readout(Object& bar, const std::string& name, const std::string& iconName) {
    Object& box = ui::node(bar, name, unplaced());
    ui::image(box, "Icon", unplaced(), iconName).raycastTarget = false;
    box.findChild("Icon")->get<UiImage>()->preserveAspect = true;
    Text& t = ui::label(box, "Value", unplaced(), "0", 20, TextAlign::MiddleLeft);
    t.outlineWidth = 1;
    return fitted(t);
}

Button& roundButton(Object& parent, const std::string& name, const std::string& iconName) {
    Button& b = ui::button(parent, name, unplaced(), "ui_round_button");
    ui::icon(b.object(), "Icon", iconName, 30);
    return b;
}

// A button whose caption shrinks to fit it.
Button& textButton(Object& parent, const std::string& name, const ui::Place& place, const std::string& sprite,
                   const std::string& caption, int fontSize) {
    Button& b = ui::button(parent, name, place, sprite, caption, fontSize);
    if (Object* label = b.object().findChild("Text")) {
        label->get<RectTransform>()->anchoredPosition = {0, 0};
        label->get<RectTransform>()->sizeDelta = {-12, -6};
        fitted(*label->get<Text>(), 7);
    }
    return b;
}

Button& closeButton(Object& panel, const std::string& name, float panelWidth) {
    Button& close = ui::button(panel, name, inPanel(panelWidth - 52, 4, 48, 48), "ui_round_button");
    ui::icon(close.object(), "Icon", "icon_close", 26);
    return close;
}

// A panel with a title and a close control bound to `closeOperation` on the
// GameManager, kept in place by a PanelFit.
Object& panel(Object& parent, const std::string& name, Vec2 size, const std::string& title, battle::GameManager& gm,
              PanelSide side = PanelSide::Centre) {
    Object& p = ui::image(parent, name, unplaced(), "ui_panel").object();
    auto& fit = p.add<PanelFit>();
    fit.size = size;
    fit.side = side;
    fitted(ui::label(p, "Title", inPanel(14, 6, size.x - 14 - 60, 40), title, 22, TextAlign::MiddleLeft, true, kGold),
           10);
    closeButton(p, "Close", size.x).bind(gm, "HideTextOfAll");
    return p;
}

// A row "NAME ........ value" in a stats list, `y` from the list's top.
Text& statRow(Object& parent, const std::string& caption, float y, float w) {
    fitted(ui::label(parent, caption + " caption", inPanel(0, y, w * 0.55f, 26), caption, 12, TextAlign::MiddleLeft,
                     true, kSoft));
    return fitted(ui::label(parent, caption + " value", inPanel(w * 0.55f, y, w * 0.45f, 26), "", 16,
                            TextAlign::MiddleRight));
}

// A catalogue row: the stat's name, the catalogue's fixed text small under the "FICHA"
// column, and the weapon's own number as the tower's panel shows it.
struct CatalogueRow {
    Text& fixed;
    Text& shown;
};
CatalogueRow catalogueRow(Object& parent, const std::string& caption, float y, float w) {
    fitted(ui::label(parent, caption + " caption", inPanel(0, y, w * 0.46f, 26), caption, 12, TextAlign::MiddleLeft,
                     true, kSoft));
    Text& fixed = fitted(ui::label(parent, caption + " value", inPanel(w * 0.46f, y, w * 0.22f, 26), "", 11,
                                   TextAlign::MiddleRight, false, kSoft));
    Text& shown = fitted(ui::label(parent, caption + " shown", inPanel(w * 0.70f, y, w * 0.30f, 26), "", 16,
                                   TextAlign::MiddleRight));
    return {fixed, shown};
}

// The upgrade panel's four stats, in the order of the shop's catalogue panel: each a
// caption with its value over its upgrade button.
struct UpgradeCell {
    Tx caption;
    const char* valueName;
    const char* buttonName;
};
const UpgradeCell kUpgradeCells[] = {{Tx::StatRange, "Range", "Upgarde Fire Range"},
                                     {Tx::StatRate, "Speed", "Upgarde Fire Rate"},
                                     {Tx::StatDamage, "Dano", "Upgarde Fire Dano"},
                                     {Tx::StatMagazine, "Pente", "Upgarde Fire Pente"}};
// Two forms: tall, to stand beside a tower (narrowed down to its least width where a
// side has less room), and wide and low, to lie above or below it where no side can
// take the tall one (a square screen, a tower in the middle of a narrow one).
constexpr Vec2 kUpgradePanelSize{280, 256};
constexpr float kUpgradePanelMinWidth = 176;
constexpr Vec2 kUpgradePanelWide{348, 174};

void setPlace(Object* o, const ui::Place& p) {
    auto* rt = o ? o->get<RectTransform>() : nullptr;
    if (!rt) return;
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.position;
    rt->sizeDelta = p.size;
}

// Lays the panel's parts out for its size: the picture and name on top, the stat cells
// in two columns (the tall form) or in one row (the wide form), the sale at the bottom.
void arrangeUpgradePanel(Object& p, Vec2 size) {
    const bool wide = size.x > size.y * 1.5f;
    setPlace(p.findChild("Weapon"), inPanel(6, 4, wide ? 38 : 46, wide ? 38 : 46));
    const float nameX = wide ? 48 : 56;
    setPlace(p.findChild("Tower Name"), inPanel(nameX, 4, size.x - nameX - 56, wide ? 24 : 28));
    // The hint needs the full width of a form to be read; a narrowed panel goes without.
    if (Object* hint = p.findChild("Hint")) {
        hint->setActive(size.x >= (wide ? kUpgradePanelWide.x : kUpgradePanelSize.x) - 1);
        setPlace(hint, inPanel(nameX, wide ? 28 : 32, size.x - nameX - 56, wide ? 14 : 16));
    }
    const int columns = wide ? 4 : 2;
    const float cellW = (size.x - 6 * static_cast<float>(columns + 1)) / static_cast<float>(columns), cellH = 72;
    const float top = wide ? 46 : 56;
    for (int i = 0; i < 4; ++i) {
        const UpgradeCell& c = kUpgradeCells[i];
        const float x = 6 + static_cast<float>(i % columns) * (cellW + 6);
        const float y = top + static_cast<float>(i / columns) * (cellH + 2);
        setPlace(p.findChild(std::string(tr(c.caption)) + " caption"), inPanel(x + 2, y, cellW * 0.6f - 2, 20));
        setPlace(p.findChild(c.valueName), inPanel(x + cellW * 0.6f, y, cellW * 0.4f - 2, 20));
        setPlace(p.findChild(c.buttonName), inPanel(x, y + 22, cellW, 48));
    }
    setPlace(p.findChild("Sell Tower"), inPanel(6, size.y - 52, size.x - 12, 48));
    setPlace(p.findChild("CloseUpPanel"), inPanel(size.x - 52, 4, 48, 48));
}

// On the shared upgrade panel: while it is open it stands beside the selected tower,
// never over it (placeBeside), and follows it as the screen changes; narrowed where a
// side of the tower has less room, its parts laid out again for the new width.
class UpgradePanelPlace final : public Component {
    ZB_COMPONENT(UpgradePanelPlace)
public:
    void apply() {
        Ref<Object> tower = selectedTower();
        Camera* camera = mainCamera(engine());
        auto* rt = get<RectTransform>();
        Canvas* canvas = rt ? rt->canvas() : nullptr;
        if (!tower || !camera || !canvas) return;
        const Vec3 at = tower->transform().position();
        float radius = 0.45f;
        if (auto* c = tower->get<CircleCollider>()) radius = c->radius * 1.25f;  // the pips stand on its rim
        const Vec2 screen{static_cast<float>(engine().platform().screenWidth()),
                          static_cast<float>(engine().platform().screenHeight())};
        const float s = hudCanvasScale(screen);
        const Vec3 centre = camera->worldToScreen(at);
        const Vec3 edge = camera->worldToScreen({at.x + radius, at.y, at.z});
        const float r = std::fabs(edge.x - centre.x) / s;
        const Rect target{centre.x / s - r, centre.y / s - r, 2 * r, 2 * r};
        const HudPlan plan = planHud(hudCanvasSize(screen));
        std::optional<Rect> place = placeBeside(plan, kUpgradePanelSize, kUpgradePanelMinWidth, target);
        if (!place) place = placeBeside(plan, kUpgradePanelWide, kUpgradePanelWide.x, target);
        if (!place) place = placeCoveringLeast(plan, kUpgradePanelSize, target);
        placeAt(*rt, *place, {0, 0, plan.screen.x, plan.screen.y});
        if (place->w != arranged_.x || place->h != arranged_.y) {
            arranged_ = {place->w, place->h};
            arrangeUpgradePanel(object(), arranged_);
        }
    }

private:
    void onFrame() override {
        // Collapsed to scale 0 while closed: nothing to keep in place.
        if (transform().localScale().x != 0.0f) apply();
    }
    Ref<Object> selectedTower() {
        static const Tag canon = Tag::of("Canon");
        for (Object* o : scene().withTag(canon))
            if (auto* up = o->get<towers::UpgradeTower>(); up && up->Selected()) return *o;
        return nullptr;
    }
    Vec2 arranged_{};
};

ZB_DESCRIBE(UpgradePanelPlace, Component) { t.op("Apply", &UpgradePanelPlace::apply); }

// The one upgrade panel every tower shares. Never deactivated: it is collapsed to
// scale 0 with a transparent, inert group, and towers open it the same way in reverse.
void buildUpgradePanel(Object& root, battle::GameManager& gm) {
    const Vec2 size = kUpgradePanelSize;
    Object& p = ui::image(root, "UpgradeTowerPanel", unplaced(), "ui_panel").object();
    p.add<UpgradePanelPlace>();
    Group& group = p.add<Group>();
    UiImage& picture = ui::image(p, "Weapon", unplaced(), "icon_pistola");
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    gm.imgemArmaUp = picture.object();
    fitted(ui::label(p, "Tower Name", unplaced(), "", 20, TextAlign::MiddleLeft, true, kGold), 10);
    fitted(ui::label(p, "Hint", unplaced(), std::string(tr(Tx::UpgradeOtherTower)), 11, TextAlign::MiddleLeft, false,
                     kSoft),
           7);
    for (const UpgradeCell& c : kUpgradeCells) {
        const std::string caption(tr(c.caption));
        fitted(ui::label(p, caption + " caption", unplaced(), caption, 11, TextAlign::MiddleLeft, true, kSoft));
        fitted(ui::label(p, c.valueName, unplaced(), "", 16, TextAlign::MiddleRight));
        // The price on top (the button's label), what it buys under it: "now → after".
        Button& b = ui::button(p, c.buttonName, unplaced(), "ui_button");
        fitted(ui::label(b.object(), "Text", fill(6, 3, 6, 22), caption, 13), 7);
        fitted(ui::label(b.object(), "Change", fill(6, 25, 6, 3), "", 12), 7).outlineWidth = 1;
    }
    textButton(p, "Sell Tower", unplaced(), "ui_button_red", std::string(tr(Tx::UpgradeSell)), 18);
    closeButton(p, "CloseUpPanel", size.x);
    arrangeUpgradePanel(p, size);

    p.transform().setLocalScale({0, 0, 0});
    group.alpha = 0.0f;
    group.interactable = false;
}

// VOLTAR AO MENU asks first while a match is on (a round running or played): leaving
// throws the match away, and the button sits where a thumb may brush it.
class LeaveConfirm final : public Component {
    ZB_COMPONENT(LeaveConfirm)
public:
    Ref<battle::GameManager> gm;
    Ref<battle::Rounds> rounds;

    void Ask() {
        const bool matchOn = rounds && (rounds->Generating() || rounds->CurrentRound() > 1);
        if (!matchOn) return Leave();
        object().setActive(true);
    }
    void Stay() { object().setActive(false); }
    void Leave() {
        object().setActive(false);
        if (gm) gm->BackToMenu();
    }
};

ZB_DESCRIBE(LeaveConfirm, Component) {
    t.field("gm", &LeaveConfirm::gm)
        .field("rounds", &LeaveConfirm::rounds)
        .op("Ask", &LeaveConfirm::Ask)
        .op("Stay", &LeaveConfirm::Stay)
        .op("Leave", &LeaveConfirm::Leave);
}

const char* catalogueOperation(const std::string& weapon) {
    static const std::pair<const char*, const char*> ops[] = {
        {"pistola", "SetTextOfPistola"}, {"uzi", "SetTextOfUzi"},         {"fumaca", "SetTextOfFumaca"},
        {"granada", "SetTextOfGranada"}, {"molotov", "SetTextOfMolotov"}, {"ak47", "SetTextOfAk47"},
        {"g3", "SetTextOfG3"},           {"ponto50", "SetTextOfPonto50"}, {"bazuca", "SetTextOfBazuca"}};
    for (auto& [w, op] : ops)
        if (weapon == w) return op;
    return "";
}

// UI art is drawn for a canvas of 720 units up the short side; this one has 360.
void halveBorders(Object& root) {
    std::vector<Object*> all;
    root.collectHierarchy(all, true);
    for (Object* o : all)
        if (auto* image = o->get<UiImage>(); image && image->imageType == ImageType::Sliced)
            image->pixelsPerUnitMultiplier = 2.0f;
}

}  // namespace

// A slot per weapon: a tap on it opens the weapon's page in the catalogue, a drag from
// it carries a new tower onto the field. One finger-sized target for both, told
// apart by whether the finger moves; the "i" in its corner only says so.
void buildShop(Object& root, battle::GameManager& gm, HudLayout& layout) {
    Engine& e = root.engine();
    Object& bar = ui::image(root, "ShopBar", unplaced(), "ui_shop_bar").object();
    bar.add<Cover>();  // no tower stands under it
    layout.shopBar = bar;

    const auto& names = weaponNames();
    std::shared_ptr<const Sprite> pictures[9];
    for (std::size_t i = 0; i < names.size(); ++i) {
        const WeaponData& w = weapon(e, names[i]);
        Button& slot = ui::button(bar, "Slot " + w.name, unplaced(), "ui_slot");
        slot.bind(gm, catalogueOperation(w.name));
        Object& frame = slot.object();
        layout.slots.emplace_back(frame);
        UiImage& pic = ui::image(frame, w.name, unplaced(), "icon_" + w.name);
        pic.preserveAspect = true;
        if (i < 9) pictures[i] = pic.sprite;
        auto& drag = pic.object().add<towers::DragTowersToPlayGround>();
        drag.tower = towerTemplate(w);
        drag.towerPrice = w.price;
        const ShootStats start = startingStats(w);
        drag.fireRate = start.fireRate;
        drag.fireRange = start.fireRange;
        drag.fireDano = start.fireDano;
        drag.firePente = start.firePente;
        drag.offset = {w.geometry.shopOffset.x, w.geometry.shopOffset.y, 0};
        drag.canon_rangeSprite = {sprite(e, "range_ok"), sprite(e, "range_bad")};
        Text& price = fitted(ui::label(frame, "Price", unplaced(), "$" + std::to_string(w.price), 13,
                                       TextAlign::MiddleCenter, true, kGold),
                             7);
        auto& tint = price.object().add<PriceTint>();
        tint.price = w.price;
        tint.affordable = kGold;
        UiImage& info = ui::image(frame, "Info", unplaced(), "ui_round_button");
        info.raycastTarget = false;
        ui::label(info.object(), "Text", fill(), "i", 10);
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

    Object& hint = ui::image(root, "Arrasta", unplaced(), "ui_panel").object();
    hint.get<UiImage>()->raycastTarget = false;
    fitted(ui::label(hint, "Text", fill(8, 2, 8, 2), std::string(tr(Tx::DragHint)), 13,
                     TextAlign::MiddleCenter, true, kGold),
           7);
    // Shown in the first match only, until a first tower stands (FirstHints).
    hint.add<Group>().blocksPointer = false;
    gm.arrasta = hint;
    layout.hint = hint;

}

void buildPanels(Object& root, battle::GameManager& gm, battle::Rounds& rounds) {
    // Weapon catalogue: the picture on the left, the stats on the right in the order and
    // units of the tower's panel, each beside the catalogue's own fixed text.
    const Vec2 catalogueSize{340, 222};
    Object& catalogue = panel(root, "CatalogPanel", catalogueSize, std::string(tr(Tx::CatalogueTitle)), gm);
    gm.towerDescription = *catalogue.findChild("Title")->get<Text>();
    UiImage& picture = ui::image(catalogue, "Picture", inPanel(12, 60, 130, 130), "icon_pistola");
    picture.preserveAspect = true;
    gm.imagemArma = picture.object();
    const float statsW = catalogueSize.x - 150 - 14;
    Object& stats = ui::node(catalogue, "Stats", inPanel(150, 54, statsW, 162));
    fitted(ui::label(stats, "Fixed caption", inPanel(statsW * 0.46f, 0, statsW * 0.22f, 14),
                     std::string(tr(Tx::StatFromCatalogue)), 9, TextAlign::MiddleRight, true, kSoft),
           6);
    const std::pair<Tx, std::pair<Ref<Text> battle::GameManager::*, Ref<Text> battle::GameManager::*>> rows[] = {
        {Tx::StatRange, {&battle::GameManager::towerRangeDesc, &battle::GameManager::towerRangeShown}},
        {Tx::StatRate, {&battle::GameManager::towerRateDesc, &battle::GameManager::towerRateShown}},
        {Tx::StatDamage, {&battle::GameManager::towerDanoDesc, &battle::GameManager::towerDanoShown}},
        {Tx::StatMagazine, {&battle::GameManager::towerPenteDesc, &battle::GameManager::towerPenteShown}}};
    float rowY = 14;
    for (const auto& [caption, fields] : rows) {
        CatalogueRow row = catalogueRow(stats, std::string(tr(caption)), rowY, statsW);
        gm.*fields.first = row.fixed;
        gm.*fields.second = row.shown;
        rowY += 28;
    }
    Text& price = statRow(stats, std::string(tr(Tx::StatPrice)), rowY + 6, statsW);
    price.color = kGold;
    price.fontSize = 20;
    gm.towerDescriptionPreco = price;
    catalogue.setActive(false);
    gm.towerDescriptionPanel = catalogue;

    // In-battle menu: sound, music, a link and the way back to the menu.
    const Vec2 menuSize{300, 236};
    Object& menuPanel = panel(root, "MenuPanel", menuSize, std::string(tr(Tx::BattleMenuTitle)), gm);  // the match goes on while it is open
    Object& switches = ui::node(menuPanel, "Switches", inPanel(12, 54, menuSize.x - 24, 66));
    Button& sound = ui::button(switches, "SoundButton", at(0.5f, 0.5f, -80, 0, 64, 64), "ui_round_button");
    ui::icon(sound.object(), "Icon", "icon_sound", 38);
    gm.soundXtext = ui::icon(sound.object(), "SoundOff", "icon_off", 52).object();
    gm.soundXtext->setActive(false);
    sound.bind(gm, "SoundOff");
    Button& music = ui::button(switches, "MusicButton", at(0.5f, 0.5f, 0, 0, 64, 64), "ui_round_button");
    ui::icon(music.object(), "Icon", "icon_music", 38);
    gm.soundXtextM = ui::icon(music.object(), "MusicOff", "icon_off_music", 52).object();
    gm.soundXtextM->setActive(false);
    music.bind(gm, "MusicOff");
    Button& share = ui::button(switches, "ShareButton", at(0.5f, 0.5f, 80, 0, 64, 64), "ui_round_button");
    ui::icon(share.object(), "Icon", "icon_share", 38);
    share.bind(gm, "ShareSSGM");
    Button& back = textButton(menuPanel, "BackToMenu", inPanel(20, 128, menuSize.x - 40, 48), "ui_button_red",
                              std::string(tr(Tx::BattleMenuBack)), 18);
    textButton(menuPanel, "Site", inPanel(20, 182, menuSize.x - 40, 48), "ui_button", std::string(tr(Tx::BattleMenuHowToPlay)), 16)
        .bind(gm, "OpenLink", links(root.engine()).howToPlay);
    menuPanel.setActive(false);
    gm.menuPanelX = menuPanel;

    // Over the menu: are you sure? Its own backdrop takes every tap around it.
    const Vec2 leaveSize{300, 178};
    Object& leaveRoot = ui::node(root, "LeavePanel", fill());
    ui::image(leaveRoot, "Backdrop", fill(), "", Color{0, 0, 0, 0.45f});
    Object& leave = ui::image(leaveRoot, "Card", unplaced(), "ui_panel").object();
    leave.add<PanelFit>().size = leaveSize;
    fitted(ui::label(leave, "Title", inPanel(14, 6, leaveSize.x - 28, 40), std::string(tr(Tx::LeaveTitle)), 22,
                     TextAlign::MiddleCenter, true, kGold),
           10);
    ui::label(leave, "Text", inPanel(16, 46, leaveSize.x - 32, 60), std::string(tr(Tx::LeaveText)), 14,
              TextAlign::MiddleCenter, false, kSoft);
    const float half = (leaveSize.x - 36) / 2;
    Button& stay = textButton(leave, "Stay", inPanel(12, 116, half, 50), "ui_button_green",
                              std::string(tr(Tx::LeaveStay)), 18);
    Button& go = textButton(leave, "Leave", inPanel(24 + half, 116, half, 50), "ui_button_red",
                            std::string(tr(Tx::LeaveGo)), 18);
    auto& confirm = leaveRoot.add<LeaveConfirm>();
    confirm.gm = gm;
    confirm.rounds = rounds;
    stay.bind(confirm, "Stay");
    go.bind(confirm, "Leave");
    back.bind(confirm, "Ask");
    leaveRoot.setActive(false);

    // The video screen: shown by the scene when a video plays; its close shows the adverts.
    Object& video = ui::image(root, "VideoScreen", fill(), "", Color{0, 0, 0, 0.92f}).object();
    fitted(ui::label(video, "Text", at(0.5f, 0.5f, 0, 0, 300, 50), std::string(tr(Tx::VideoScreen)), 30), 12);
    Button& closeVideo = ui::button(video, "Close", at(1, 1, -8, -8, 52, 52), "ui_round_button");
    ui::icon(closeVideo.object(), "Icon", "icon_close", 28);
    closeVideo.bind(gm, "HideVideo");
    video.setActive(false);
    gm.videoPlayerScreen = video;

    buildUpgradePanel(root, gm);
}

namespace {

// A refused drag or an empty purse says why, for a moment, in the middle of the field.
// Made after the panels, so it is drawn over them: a tap on a weapon too dear for the
// purse opens its page in the catalogue and says so at once.
void buildNotice(Object& root) {
    Engine& e = root.engine();
    const auto& names = weaponNames();
    Object& notice = ui::image(root, "Notice", unplaced(), "ui_panel").object();
    notice.get<UiImage>()->raycastTarget = false;
    notice.add<Group>().blocksPointer = false;
    notice.add<PanelFit>().size = {300, 34};
    fitted(ui::label(notice, "Text", fill(8, 2, 8, 2), "", 14, TextAlign::MiddleCenter, true, Color::rgba8(255, 120, 100)),
           8);
    Notice& say = notice.add<Notice>();
    notice.setActive(false);
    Ref<Notice> sayRef = say;
    for (const std::string& name : names) {
        auto* drag = root.scene().find(name)->get<towers::DragTowersToPlayGround>();
        drag->SetRefusalListener([sayRef, &e](towers::DragTowersToPlayGround::Refusal why, Vec3 where) {
            using R = towers::DragTowersToPlayGround::Refusal;
            if (why == R::BadSpot) showRefusedDrop(e, where);
            if (Notice* n = sayRef.get())
                n->Show(std::string(tr(why == R::TooPoor ? Tx::NotEnoughMoney : Tx::CannotStandHere)));
        });
        // A tap opens the weapon's page (its price is there); out of reach, it says so too.
        Button* slot = root.scene().find("Slot " + name)->get<Button>();
        slot->addListener(Ref<Component>(say), [sayRef, price = drag->towerPrice] {
            battle::GameManager* match = battle::GameManager::instance.get();
            if (Notice* n = sayRef.get(); n && match && match->money < price)
                n->Show(std::string(tr(Tx::NotEnoughMoney)));
        });
    }
}

}  // namespace

void buildHud(Engine& e, const MapData& map, battle::GameManager& gm, battle::Rounds& rounds) {
    Object& root = ui::canvas(e, "HUD", 10);
    Canvas& canvas = *root.get<Canvas>();
    canvas.referenceResolution = {640, kHudShortSide};
    canvas.scaleRule = CanvasScale::ShorterSide;
    auto& layout = root.add<HudLayout>();

    // The dim backdrop under an open panel only darkens the field: it takes no taps, so
    // a weapon can still be dragged onto free ground while the catalogue is open.
    UiImage& backdrop = ui::image(root, "BgMenu", unplaced(), "", Color{0, 0, 0, 0.35f});
    backdrop.raycastTarget = false;
    backdrop.object().setActive(false);
    gm.bgMenu = backdrop.object();
    layout.backdrop = backdrop.object();

    // Ground beyond the map's edges, where the screen shows more than the map: dimmed,
    // and no tower stands there (left, right, above, below; placed by the layout).
    for (const char* name : {"OffMapLeft", "OffMapRight", "OffMapAbove", "OffMapBelow"}) {
        UiImage& band = ui::image(root, name, unplaced(), "", Color{0, 0, 0, 0.3f});
        band.raycastTarget = false;
        band.object().add<Cover>();
        band.object().setActive(false);
        layout.offMap.emplace_back(band.object());
    }

    Object& top = ui::image(root, "TopBar", unplaced(), "ui_panel").object();
    top.add<Cover>();
    layout.topBar = top;
    gm.moneyText = readout(top, "Money", "icon_coin");
    gm.livesText = readout(top, "Lives", "icon_heart");
    gm.livesText->object().add<LivesFlash>();
    gm.roundText = readout(top, "Round", "icon_flag");
    gm.scoreText = readout(top, "Score", "icon_star");
    layout.money = gm.moneyText->object().parent();
    layout.lives = gm.livesText->object().parent();
    layout.round = gm.roundText->object().parent();
    layout.score = gm.scoreText->object().parent();
    Text& mapName = fitted(ui::label(top, "MapName", unplaced(), map.title, 16, TextAlign::MiddleCenter, true, kSoft));
    layout.mapName = mapName.object();

    buildShop(root, gm, layout);

    // The round controls, over whichever bar holds them in the current shape.
    Button& start = roundButton(root, "StartButton", "icon_play");
    Button& pause = roundButton(root, "PauseButton", "icon_pause");
    Button& speed = roundButton(root, "SpeedRound", "icon_fast");
    Button& menuButton = roundButton(root, "MenuButton", "icon_menu");
    menuButton.bind(gm, "ShowMenuPanel");
    pause.object().setActive(false);
    rounds.start = start.object();
    rounds.pause = pause.object();
    rounds.speed = speed.object();
    layout.start = start.object();
    layout.pause = pause.object();
    layout.speed = speed.object();
    layout.menu = menuButton.object();

    buildMatchHints(root, gm, rounds, layout);
    buildPanels(root, gm, rounds);
    buildNotice(root);
    halveBorders(root);
}

}  // namespace content
