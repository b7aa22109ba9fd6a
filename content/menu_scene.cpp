// SPDX-License-Identifier: MIT
// The menu scene: the painted backdrop, the badge and title, one card per map (its
// name, completion label, best score and round, and its start button), the toolbar
// (sound, music, ranking, share, how to play, reset, and quit where the game can end
// itself), the ranking panel and the reset confirmation. The bottom strip of the screen
// is left to the advert banner.
//
// Everything sits in one layout node whose scale follows the screen's shape
// (MenuLayout): landscape screens get the cards side by side, narrow ones stacked,
// and the whole is sized so its touch targets keep their size on a phone.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "content/assets.h"
#include "content/desktop_keys.h"
#include "content/ranking_ui.h"
#include "content/map_data.h"
#include "content/scenes.h"
#include "content/ui_build.h"
#include "engine/camera.h"
#include "engine/texts.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"
#include "menu/progress.h"
#include "menu/scale_camera.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

void buildAudioManager(Engine& e) {
    struct Entry {
        const char* name;
        float volume;
        bool loop;
    };
    // Music under the effects; the shot plays most often, so it is the quietest.
    const Entry entries[] = {{"Music", 0.55f, true},    {"Fire", 0.35f, false},    {"Granade", 0.8f, false},
                             {"Explosion", 0.9f, false}, {"Molotov", 0.8f, false},  {"Smoke", 0.7f, false},
                             {"Voz1", 0.8f, false},      {"Voz2", 0.8f, false},     {"Voz3", 0.8f, false},
                             {"Voz4", 0.8f, false},      {"Voz5", 0.8f, false},     {"Voz6", 0.8f, false},
                             {"Voz7", 0.8f, false}};
    Object& o = e.scene().create("AudioManager");
    auto& manager = o.add<menu::AudioManager>();
    for (const Entry& entry : entries) {
        menu::Audio a;
        a.clipName = entry.name;
        a.Volume = entry.volume;
        a.loop = entry.loop;
        a.clip = e.resources().load<AudioClip>(entry.name);
        manager.audios.push_back(std::move(a));
    }
}

namespace {

const Color kGold = Color::rgba8(255, 214, 90);
const Color kSoft = Color{1, 1, 1, 0.85f};

// The layout is drawn for a design screen whose short side is 720 units; the layout
// node scales it to the screen. Sizes below are in those design units.
constexpr float kMargin = 24.0f;
constexpr float kTouch = 96.0f;  // 48 px on a 360-px-high phone
constexpr float kToolGap = 28.0f;
constexpr float kCaption = 26.0f;  // the caption line under a toolbar button
constexpr float kToolRow = kTouch + kCaption;
constexpr float kCardHeight = 284.0f;
constexpr float kCardMaxWidth = 560.0f;
constexpr float kBadgeLandscape = 132.0f;
constexpr float kBadgePortrait = 150.0f;
// What each arrangement needs, in design units: landscape puts the header on top, the
// cards side by side and the toolbar in one row; portrait stacks the cards and splits
// the toolbar in two rows.
constexpr float kLandscapeWidth = 880.0f;
constexpr float kLandscapeHeight = 652.0f;
constexpr float kPortraitWidth = 720.0f;
constexpr float kPortraitHeight = 1196.0f;
// The banner strip of the in-game adverts, in canvas units (see engine/ads.h).
constexpr float kBannerRoom = kSmartBannerHeight + 8.0f;

void setPlace(Object* o, float ax, float ay, float px, float py, float x, float y, float w, float h) {
    if (!o) return;
    auto* r = o->get<RectTransform>();
    if (!r) return;
    r->anchorMin = r->anchorMax = {ax, ay};
    r->pivot = {px, py};
    r->anchoredPosition = {x, y};
    r->sizeDelta = {w, h};
}

// Lays the menu out for the screen's shape whenever the canvas size changes (a window
// resized, a phone turned).
class MenuLayout final : public Component {
    ZB_COMPONENT(MenuLayout)
public:
    Ref<Canvas> canvas;
    Ref<Object> background, content, badge, title, subtitle, card1, card2;
    std::vector<Ref<Object>> tools;
    std::vector<Ref<Object>> toolRows;  // the backing of each toolbar row, behind the buttons
    std::vector<Ref<Object>> panels;    // centred panels, fitted inside the layout

    // The last layout: which arrangement and the design units per canvas unit.
    bool portrait = false;
    float unitScale = 1.0f;

private:
    void onStart() override { apply(); }
    void onFrame() override {
        if (!canvas) return;
        Vec2 size = canvas->size();
        if (size.x != laidOut_.x || size.y != laidOut_.y) apply();
    }

    void apply() {
        if (!canvas) return;
        const Vec2 size = canvas->size();
        laidOut_ = size;
        if (!(size.x > 0 && size.y > 0)) return;

        // The painting covers the screen keeping its proportions.
        const float cover = std::max(size.x / 1280.0f, size.y / 720.0f);
        setPlace(background.get(), 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1280.0f * cover, 720.0f * cover);

        const float usableH = std::max(size.y - kBannerRoom, 1.0f);
        const float shortSide = std::min(size.x, size.y);
        // Design units are canvas units scaled by k; the arrangement with the larger k
        // keeps the larger buttons. Never larger than the short side asks for.
        const float kLand = std::min({usableH / kLandscapeHeight, size.x / kLandscapeWidth, shortSide / 720.0f});
        const float kPort = std::min({usableH / kPortraitHeight, size.x / kPortraitWidth, shortSide / 720.0f});
        portrait = kPort > kLand;
        const float k = portrait ? kPort : kLand;
        unitScale = k;
        const float W = size.x / k, H = usableH / k;

        setPlace(content.get(), 0, 0, 0, 0, 0, kBannerRoom, W, H);
        if (Object* c = content.get()) c->transform().setLocalScale({k, k, 1});

        if (portrait) layPortrait(W, H);
        else layLandscape(W, H);

        for (auto& p : panels) {
            auto* r = p ? p->get<RectTransform>() : nullptr;
            if (!r) continue;
            // The panel's own preferred size is kept in its first layout; it shrinks to fit.
            if (!preferred_.count(p.get())) preferred_[p.get()] = r->sizeDelta;
            Vec2 want = preferred_[p.get()];
            setPlace(p.get(), 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, std::min(want.x, W - 2 * kMargin),
                     std::min(want.y, H - 2 * kMargin));
        }
    }

    void layLandscape(float W, float H) {
        const float badgeSize = kBadgeLandscape;
        setPlace(badge.get(), 0, 1, 0, 1, kMargin, -kMargin, badgeSize, badgeSize);
        const float textX = kMargin + badgeSize + 18;
        setPlace(title.get(), 0, 1, 0, 1, textX, -kMargin - 6, std::max(W - textX - kMargin, 100.0f), 84);
        setTitle(68, TextAlign::MiddleLeft);
        setPlace(subtitle.get(), 0, 1, 0, 1, textX + 6, -kMargin - 92, std::max(W - textX - kMargin, 100.0f), 34);
        setSubtitle(TextAlign::MiddleLeft);

        const float cardW = std::min((W - 3 * kMargin) * 0.5f, kCardMaxWidth);
        const float top = H - kMargin - badgeSize - 16, bottom = kMargin + kToolRow + 16;
        const float cy = (top + bottom) * 0.5f;
        setPlace(card1.get(), 0.5f, 0, 0.5f, 0.5f, -(cardW + kMargin) * 0.5f, cy, cardW, kCardHeight);
        setPlace(card2.get(), 0.5f, 0, 0.5f, 0.5f, (cardW + kMargin) * 0.5f, cy, cardW, kCardHeight);

        layTools(0, static_cast<int>(tools.size()), kMargin, 0);
        showRow(1, false);
    }

    void layPortrait(float W, float H) {
        const float badgeSize = kBadgePortrait;
        const float spare = std::max(H - kPortraitHeight, 0.0f) / 4.0f;
        float y = -kMargin - spare * 0.5f;
        setPlace(badge.get(), 0.5f, 1, 0.5f, 1, 0, y, badgeSize, badgeSize);
        y -= badgeSize + 4;
        setPlace(title.get(), 0.5f, 1, 0.5f, 1, 0, y, W - 2 * kMargin, 84);
        setTitle(72, TextAlign::MiddleCenter);
        y -= 84;
        setPlace(subtitle.get(), 0.5f, 1, 0.5f, 1, 0, y, W - 2 * kMargin, 34);
        setSubtitle(TextAlign::MiddleCenter);
        y -= 34 + 20 + spare;

        const float cardW = std::min(W - 2 * kMargin, 640.0f);
        setPlace(card1.get(), 0.5f, 1, 0.5f, 1, 0, y, cardW, kCardHeight);
        y -= kCardHeight + 20 + spare;
        setPlace(card2.get(), 0.5f, 1, 0.5f, 1, 0, y, cardW, kCardHeight);

        // The upper row takes the larger half.
        const int count = static_cast<int>(tools.size()), upper = (count + 1) / 2;
        layTools(0, upper, kMargin + kToolRow + 12, 0);
        layTools(upper, count - upper, kMargin, 1);
        showRow(1, count - upper > 0);
    }

    // Buttons [first, first + count) in one centred row whose captions end at `bottom`,
    // over the backing `row`.
    void layTools(int first, int count, float bottom, std::size_t row) {
        const float pitch = kTouch + kToolGap;
        if (row < toolRows.size()) {
            showRow(row, true);
            setPlace(toolRows[row].get(), 0.5f, 0, 0.5f, 0, 0, bottom - 6, static_cast<float>(count) * pitch + 4,
                     kToolRow + 14);
        }
        for (int i = 0; i < count; ++i) {
            auto index = static_cast<std::size_t>(first + i);
            if (index >= tools.size()) break;
            const float x = (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * pitch;
            setPlace(tools[index].get(), 0.5f, 0, 0.5f, 0, x, bottom + kCaption, kTouch, kTouch);
        }
    }

    void showRow(std::size_t row, bool visible) {
        if (row < toolRows.size() && toolRows[row]) toolRows[row]->setActive(visible);
    }

    void setTitle(int fontSize, TextAlign align) {
        if (auto* t = title ? title->get<Text>() : nullptr) {
            t->fontSize = fontSize;
            t->align = align;
        }
    }
    void setSubtitle(TextAlign align) {
        if (auto* t = subtitle ? subtitle->get<Text>() : nullptr) t->align = align;
    }

    Vec2 laidOut_{-1, -1};
    std::map<const Object*, Vec2> preferred_;
};

ZB_DESCRIBE(MenuLayout, Component) {
    t.field("portrait", &MenuLayout::portrait).field("unitScale", &MenuLayout::unitScale);
}

// The second map's start button wears a lock while it cannot be pressed.
class MapLock final : public Component {
    ZB_COMPONENT(MapLock)
public:
    Ref<Button> button;
    Ref<Object> lockIcon;
    Ref<Text> caption;  // moves right of the lock while it shows

private:
    void onFrame() override {
        bool locked = button && !button->interactable;
        if (lockIcon && lockIcon->activeSelf() != locked) lockIcon->setActive(locked);
        Text* t = caption.get();
        const std::string_view wanted = tr(locked ? Tx::MenuLocked : Tx::MenuPlay);
        if (!t || t->text == wanted) return;
        t->text = wanted;
        t->fontSize = locked ? 30 : 36;
        t->wrap = false;
        if (auto* r = t->object().get<RectTransform>()) {
            const ui::Place p = locked ? fill(84, 4, 12, 6) : fill(8, 4, 8, 6);
            r->anchoredPosition = p.position;
            r->sizeDelta = p.size;
        }
    }
};

ZB_DESCRIBE(MapLock, Component) {}

// The reset's confirmation. Its erase button only arms a moment after the panel
// opens and sits away from the reset button, so neither a double tap nor a stray one
// wipes the player's progress.
class ResetConfirm final : public Component {
    ZB_COMPONENT(ResetConfirm)
public:
    Ref<menu::MenuManager> manager;
    Ref<Button> confirm;
    float armSeconds = 0.8f;  // real seconds, whatever the time scale

    void Open() {
        object().setActive(true);
        armedIn_ = armSeconds;
        if (confirm) confirm->interactable = false;
    }
    void Close() { object().setActive(false); }
    void Confirm() {
        if (armedIn_ > 0.0f) return;
        if (manager) manager->ResetGameKeys();
        Close();
    }

private:
    void onFrame() override {
        if (armedIn_ <= 0.0f) return;
        armedIn_ -= engine().time().unscaledDeltaTime;
        if (armedIn_ <= 0.0f && confirm) confirm->interactable = true;
    }
    float armedIn_ = 0.0f;
};

ZB_DESCRIBE(ResetConfirm, Component) {
    t.field("armSeconds", &ResetConfirm::armSeconds)
        .op("Open", &ResetConfirm::Open)
        .op("Close", &ResetConfirm::Close)
        .op("Confirm", &ResetConfirm::Confirm);
}

// The volume of the sound effects or of the music: a long press (or a right click) on
// SOM or MÚSICA opens it, the slider sets the volume as it moves and the sound manager
// keeps it in the settings. The switches keep their plain click.
class VolumePanel final : public Component {
    ZB_COMPONENT(VolumePanel)
public:
    Ref<Slider> slider;
    Ref<Text> heading;
    Ref<Text> percent;
    bool music = false;  // which of the two it sets while open

    void OpenSound() { open(false); }
    void OpenMusic() { open(true); }
    void Close() { object().setActive(false); }

private:
    void onCreate() override {
        if (slider) slider->addListener(this, [this](float v) { apply(v); });
    }
    void open(bool forMusic) {
        menu::AudioManager* audio = menu::AudioManager::instance.get();
        if (!audio || !slider) return;
        music = forMusic;
        if (heading) heading->text = std::string(tr(forMusic ? Tx::VolumeMusicTitle : Tx::VolumeSoundTitle));
        slider->value = static_cast<float>(forMusic ? audio->musicVolume : audio->soundVolume) / 100.0f;
        slider->show();
        showPercent();
        object().setActive(true);
    }
    void apply(float v) {
        menu::AudioManager* audio = menu::AudioManager::instance.get();
        if (!audio) return;
        const int p = static_cast<int>(std::lround(v * 100.0f));
        if (music) audio->SetMusicVolume(p);
        else audio->SetSoundVolume(p);
        showPercent();
    }
    void showPercent() {
        if (percent && slider) percent->text = std::to_string(std::lround(slider->value * 100.0f)) + "%";
    }
};

ZB_DESCRIBE(VolumePanel, Component) {
    t.field("music", &VolumePanel::music)
        .op("OpenSound", &VolumePanel::OpenSound)
        .op("OpenMusic", &VolumePanel::OpenMusic)
        .op("Close", &VolumePanel::Close);
}

// On a map's card: its three medals, lit once won (menu/progress.h), each in its own
// metal; the ones still to win stay dim.
class MapMedals final : public Component {
    ZB_COMPONENT(MapMedals)
public:
    std::string sceneName;
    std::vector<Ref<UiImage>> icons;
    std::vector<Ref<Text>> labels;

    int Shown() const { return shown_; }

private:
    void onFrame() override {
        const int won = menu::ReadMedals(engine().settings(), sceneName);
        if (won == shown_) return;
        shown_ = won;
        static const Color kMetal[3] = {Color::rgba8(226, 150, 96), Color::rgba8(214, 226, 240), Color{1, 1, 1, 1}};
        const Color dim{0.28f, 0.28f, 0.3f, 0.6f};
        for (std::size_t i = 0; i < icons.size() && i < 3; ++i) {
            const bool lit = (won >> i) & 1;
            if (UiImage* icon = icons[i].get()) icon->color = lit ? kMetal[i] : dim;
            if (i < labels.size())
                if (Text* t = labels[i].get()) t->color = lit ? kGold : Color{1, 1, 1, 0.45f};
        }
    }
    int shown_ = -1;
};

ZB_DESCRIBE(MapMedals, Component) {
    t.field("sceneName", &MapMedals::sceneName)
        .field("icons", &MapMedals::icons)
        .field("labels", &MapMedals::labels)
        .property("Shown", &MapMedals::Shown);
}

struct MapCard {
    Object* card = nullptr;
    Text* finished = nullptr;
    Text* highScore = nullptr;
    Text* maxRound = nullptr;
    Button* play = nullptr;
};

// One map's card: its display name, completion label, the two progress numbers and
// its start button. Laid out inside the card from the top; the card's place and
// width come from MenuLayout.
MapCard mapCard(Object& parent, const std::string& sceneName, const std::string& title) {
    MapCard c;
    c.card = &ui::image(parent, "Map " + sceneName, at(0.5f, 0.5f, 0, 0, kCardMaxWidth, kCardHeight), "ui_panel").object();
    c.card->get<UiImage>()->raycastTarget = false;
    Text& name = ui::label(*c.card, "Name", fill(16, 14, 16, kCardHeight - 58), title, 34, TextAlign::MiddleCenter, true,
                           kGold);
    name.wrap = false;
    c.finished = &ui::label(*c.card, "Finished", fill(16, 60, 16, kCardHeight - 90), "", 22, TextAlign::MiddleCenter,
                            false, kSoft);
    c.finished->wrap = false;
    // Best score, highest round and the medals, a third of the card each.
    Object& stats = ui::node(*c.card, "Stats", fill(16, 96, 16, kCardHeight - 160));
    auto third = [&](const std::string& which, int column, const std::string& caption) -> Object& {
        ui::Place p = fill();
        p.anchorMin = {static_cast<float>(column) / 3.0f, 0};
        p.anchorMax = {static_cast<float>(column + 1) / 3.0f, 1};
        Object& box = ui::node(stats, which, p);
        Text& t = ui::label(box, "Caption", fill(0, 0, 0, 40), caption, 16, TextAlign::MiddleCenter, true, kSoft);
        t.wrap = false;
        t.bestFit = true;
        t.minFontSize = 10;
        return box;
    };
    auto number = [&](const std::string& which, int column, const std::string& caption) -> Text& {
        Text& value = ui::label(third(which, column, caption), "Value", fill(0, 24, 0, 0), "0", 34,
                                TextAlign::MiddleCenter);
        value.wrap = false;
        value.outlineWidth = 2;
        return value;
    };
    c.highScore = &number("Best", 0, std::string(tr(Tx::MenuBest)));
    c.maxRound = &number("Round", 1, std::string(tr(Tx::MenuMaxRound)));
    // The medals for rounds 10, 20 and 30: a star each with its round under it.
    Object& medals = third("Medals", 2, std::string(tr(Tx::MenuMedals)));
    auto& shelf = c.card->add<MapMedals>();
    shelf.sceneName = sceneName;
    for (int i = 0; i < 3; ++i) {
        Object& medal = ui::node(medals, "Medal " + std::to_string(menu::kMedalRounds[i]),
                                 at(0.5f, 0, (static_cast<float>(i) - 1.0f) * 42.0f, 0, 40, 40));
        UiImage& icon = ui::image(medal, "Icon", fill(4, 0, 4, 12), "icon_star");
        icon.raycastTarget = false;
        icon.preserveAspect = true;
        Text& round = ui::label(medal, "Round", fill(0, 27, 0, 0), std::to_string(menu::kMedalRounds[i]), 12,
                                TextAlign::MiddleCenter, true, kSoft);
        round.wrap = false;
        shelf.icons.emplace_back(icon);
        shelf.labels.emplace_back(round);
    }
    c.play = &ui::button(*c.card, "Play", at(0.5f, 0, 0, 16, 320, kTouch), "ui_button_green",
                         std::string(tr(Tx::MenuPlay)), 36);
    return c;
}

// A round toolbar button with its icon and the caption under it.
Button& tool(Object& parent, const std::string& name, const std::string& iconName, const std::string& caption) {
    Button& b = ui::button(parent, name, at(0.5f, 0, 0, 0, kTouch, kTouch), "ui_round_button");
    ui::icon(b.object(), "Icon", iconName, 58);
    ui::Place below = at(0.5f, 0, 0, -kCaption, kTouch + kToolGap, kCaption);
    below.pivot = {0.5f, 0};
    Text& t = ui::label(b.object(), "Caption", below, caption, 16, TextAlign::MiddleCenter, true, kSoft);
    t.wrap = false;
    return b;
}

// A centred dialog over a dimming backdrop that swallows every tap around it.
Object& dialog(Object& layer, const std::string& name, float w, float h, const std::string& titleText,
               Object*& panelOut, Text*& titleOut) {
    Object& root = ui::node(layer, name, fill());
    // Reaches far past the layout node on every side, so it dims and blocks the whole
    // screen whatever the layout's scale.
    ui::image(root, "Backdrop", fill(-4000, -4000, -4000, -4000), "", Color{0, 0, 0, 0.55f});
    Object& panel = ui::image(root, "Panel", at(0.5f, 0.5f, 0, 0, w, h), "ui_panel").object();
    // Clear of a close button in either top corner.
    ui::Place top = fill(kTouch + 24, 30, kTouch + 24, 0);
    top.anchorMin = {0, 1};
    top.pivot = {0.5f, 1};
    top.size.y = 56;
    top.position.y = -30;
    titleOut = &ui::label(panel, "Title", top, titleText, 36, TextAlign::MiddleCenter, true, kGold);
    titleOut->wrap = false;
    panelOut = &panel;
    return root;
}

}  // namespace

void buildMenu(Engine& e, const MenuOptions& options) {
    buildAudioManager(e);
    Object& cam = e.scene().create("Main Camera");
    cam.add<Camera>();
    cam.add<menu::ScaleCamera>().nativeResolution = {1600, 900};

    // The manager sits on a root of its own: the first one is kept across loads, and
    // it must not take the menu's widgets along.
    auto& manager = e.scene().create("MenuManager").add<menu::MenuManager>();
    manager.shareStoreLink = links(e).storeLink;

    Object& root = ui::canvas(e, "Canvas", 0);
    // The same units as the advert banner's canvas, so the room left for it fits it.
    root.get<Canvas>()->scaleRule = CanvasScale::ShorterSide;
    UiImage& backdrop = ui::image(root, "Background", at(0.5f, 0.5f, 0, 0, 1280, 720), "menu_background");
    backdrop.raycastTarget = false;

    Object& content = ui::node(root, "Layout", at(0, 0, 0, kBannerRoom, 1280, 720 - kBannerRoom));
    UiImage& badge = ui::image(content, "Badge", at(0, 1, 0, 0, kBadgeLandscape, kBadgeLandscape), "logo_badge");
    badge.raycastTarget = false;
    badge.preserveAspect = true;
    Text& title = ui::label(content, "Title", at(0, 1, 0, 0, 560, 84), "ZAMBOREL", 68, TextAlign::MiddleLeft);
    title.outlineWidth = 3;
    title.wrap = false;
    Text& subtitle = ui::label(content, "Subtitle", at(0, 1, 0, 0, 420, 34), std::string(tr(Tx::MenuSubtitle)), 26,
                               TextAlign::MiddleLeft, true, kGold);
    subtitle.wrap = false;

    MapCard first = mapCard(content, "Scene01", options.map1Title);
    MapCard second = mapCard(content, "Scene02", options.map2Title);
    first.play->bind(manager, "StartScene01");
    second.play->bind(manager, "StartScene02");
    manager.scene01HighScore = *first.highScore;
    manager.scene01MaxRound = *first.maxRound;
    manager.Scene01IsFinished = *first.finished;
    manager.scene02HighScore = *second.highScore;
    manager.scene02MaxRound = *second.maxRound;
    manager.Scene02IsFinished = *second.finished;
    manager.scene02Btn = *second.play;
    {
        auto& lock = second.card->add<MapLock>();
        lock.button = *second.play;
        UiImage& icon = ui::image(second.play->object(), "Lock", at(0, 0.5f, 22, 2, 60, 60), "icon_lock");
        icon.raycastTarget = false;
        icon.preserveAspect = true;
        icon.object().setActive(false);
        lock.lockIcon = icon.object();
        if (Object* t = second.play->object().findChild("Text")) lock.caption = t->get<Text>();
    }

    // The toolbar, in reading order, over one or two dark rows that keep its captions
    // readable on the painting.
    std::vector<Ref<Object>> toolRows;
    for (const char* row : {"ToolRow1", "ToolRow2"}) {
        UiImage& back = ui::image(content, row, at(0.5f, 0, 0, 0, 100, 100), "ui_panel", Color{1, 1, 1, 0.7f});
        back.raycastTarget = false;
        toolRows.emplace_back(back.object());
    }
    std::vector<Ref<Object>> tools;
    Button& sound = tool(content, "SoundButton", "icon_sound", std::string(tr(Tx::MenuSound)));
    UiImage& soundOff = ui::icon(sound.object(), "SoundOff", "icon_off", 80);
    soundOff.object().setActive(false);
    manager.soundXtext = soundOff.object();
    sound.bind(manager, "SoundOff");
    tools.emplace_back(sound.object());

    Button& music = tool(content, "MusicButton", "icon_music", std::string(tr(Tx::MenuMusic)));
    UiImage& musicOff = ui::icon(music.object(), "MusicOff", "icon_off_music", 80);
    musicOff.object().setActive(false);
    manager.soundXtextM = musicOff.object();
    music.bind(manager, "MusicOff");
    tools.emplace_back(music.object());

    Button& ranking = tool(content, "RankingButton", "icon_trophy", std::string(tr(Tx::MenuRanking)));
    ranking.bind(manager, "OpenRanking", true);
    tools.emplace_back(ranking.object());

    Button& share = tool(content, "ShareButton", "icon_share", std::string(tr(Tx::MenuShare)));
    share.bind(manager, "ShareSSGM");
    tools.emplace_back(share.object());

    Button& help = tool(content, "HelpButton", "icon_help", std::string(tr(Tx::MenuHowToPlay)));
    help.bind(manager, "OpenLink", links(e).howToPlay);
    tools.emplace_back(help.object());

    Button& reset = tool(content, "ResetButton", "icon_reset", std::string(tr(Tx::MenuReset)));
    tools.emplace_back(reset.object());

    // Offered only where the game can end itself (not in a browser page).
    if (e.platform().canQuit()) {
        Button& quit = tool(content, "QuitButton", "icon_quit", std::string(tr(Tx::MenuQuit)));
        quit.bind(manager, "QuitGame");
        tools.emplace_back(quit.object());
    }

    // Panels over the menu, laid out in the same scaled node.
    std::vector<Ref<Object>> panels;
    Object* resetPanel = nullptr;
    {
        Object* panel = nullptr;
        Text* heading = nullptr;
        Object& rankingRoot = dialog(content, "RankingPanel", 860, 560, std::string(tr(Tx::MenuRanking)), panel, heading);
        Button& close = ui::button(*panel, "Close", at(1, 1, -12, -12, kTouch, kTouch), "ui_round_button");
        ui::icon(close.object(), "Icon", "icon_close", 52);
        close.bind(manager, "OpenRanking", false);
        buildRankingPanel(ui::node(*panel, "Body", fill(24, 84, 24, 24)), rankingRoot, manager, options);
        rankingRoot.setActive(false);
        manager.panelRanking = rankingRoot;
        manager.titleRanking = heading->object();
        panels.emplace_back(*panel);
    }
    {
        Object* panel = nullptr;
        Text* heading = nullptr;
        Object& resetRoot = dialog(content, "ResetPanel", 640, 380, std::string(tr(Tx::ResetTitle)), panel, heading);
        ui::label(*panel, "Text", fill(36, 100, 36, 150), std::string(tr(Tx::ResetText)), 24,
                  TextAlign::MiddleCenter, false, kSoft);
        Button& cancel =
            ui::button(*panel, "Cancel", at(0, 0, 36, 30, 250, kTouch), "ui_button", std::string(tr(Tx::ResetCancel)), 30);
        Button& erase =
            ui::button(*panel, "Confirm", at(1, 0, -36, 30, 250, kTouch), "ui_button_red", std::string(tr(Tx::ResetConfirm)), 30);
        auto& confirm = resetRoot.add<ResetConfirm>();
        confirm.manager = manager;
        confirm.confirm = erase;
        cancel.bind(confirm, "Close");
        erase.bind(confirm, "Confirm");
        reset.bind(confirm, "Open");
        resetRoot.setActive(false);
        panels.emplace_back(*panel);
        resetPanel = &resetRoot;
    }
    {
        Object* panel = nullptr;
        Text* heading = nullptr;
        Object& volumeRoot = dialog(content, "VolumePanel", 640, 330, std::string(tr(Tx::VolumeSoundTitle)), panel, heading);
        Button& close = ui::button(*panel, "Close", at(1, 1, -12, -12, kTouch, kTouch), "ui_round_button");
        ui::icon(close.object(), "Icon", "icon_close", 52);
        // The track is as tall as a finger, so a tap anywhere along it sets the volume;
        // the value stands to its right, the hint under it.
        UiImage& track = ui::image(*panel, "Slider", at(0.5f, 0.5f, -50, -14, 400, kTouch), "ui_bar_bg");
        UiImage& level = ui::image(track.object(), "Fill", fill(8, 8, 8, 8), "ui_bar_fill", kGold);
        level.imageType = ImageType::Filled;
        level.fillMethod = FillMethod::Horizontal;
        level.raycastTarget = false;
        ui::Place knobPlace = at(1, 0.5f, 0, 0, 64, 64);
        knobPlace.pivot = {0.5f, 0.5f};  // centred on the value, at either end too
        UiImage& knob = ui::image(track.object(), "Knob", knobPlace, "ui_round_button");
        knob.raycastTarget = false;
        Text& value =
            ui::label(*panel, "Value", at(0.5f, 0.5f, 250, -14, 120, kTouch), "100%", 34, TextAlign::MiddleLeft);
        value.wrap = false;
        ui::label(*panel, "Hint", at(0.5f, 0, 0, 34, 560, 36), std::string(tr(Tx::VolumeHint)), 22,
                  TextAlign::MiddleCenter, false, kSoft)
            .wrap = false;
        auto& slider = track.object().add<Slider>();
        slider.fill = level;
        slider.knob = *knob.object().get<RectTransform>();
        slider.step = 0.05f;
        auto& volume = volumeRoot.add<VolumePanel>();
        volume.slider = slider;
        volume.heading = *heading;
        volume.percent = value;
        close.bind(volume, "Close");
        sound.object().add<LongPress>().addListener(volume, [&volume] { volume.OpenSound(); });
        music.object().add<LongPress>().addListener(volume, [&volume] { volume.OpenMusic(); });
        volumeRoot.setActive(false);
        panels.emplace_back(*panel);
        addMenuKeys(root, manager, *resetPanel, volumeRoot);
    }

    auto& layout = root.add<MenuLayout>();
    layout.canvas = *root.get<Canvas>();
    layout.background = backdrop.object();
    layout.content = content;
    layout.badge = badge.object();
    layout.title = title.object();
    layout.subtitle = subtitle.object();
    layout.card1 = *first.card;
    layout.card2 = *second.card;
    layout.tools = std::move(tools);
    layout.toolRows = std::move(toolRows);
    layout.panels = std::move(panels);
}

}  // namespace content
