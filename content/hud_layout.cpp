// SPDX-License-Identifier: MIT
#include "content/hud_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/camera.h"
#include "engine/engine.h"

namespace content {

using namespace engine;

namespace {

constexpr float kMargin = 6;     // from the screen's edges
constexpr float kButton = 52;    // a round control
constexpr float kButtonGap = 2;
constexpr float kSlotGap = 2;
constexpr float kSlotHeight = 52;
constexpr float kMaxSlotWidth = 74;  // wider slots only spread the weapons apart
constexpr float kStrip = 28;         // the readouts' strip, wide screens
constexpr float kTopBar = 56;        // readouts in two rows beside the buttons
constexpr float kShopRow = kSlotHeight + 8;
constexpr int kSlots = 9;

// The three buttons side by side, ending at `right`, their tops at `top`.
void placeButtons(HudPlan& p, float right, float top) {
    p.menu = {right - kButton, top, kButton, kButton};
    p.speed = {p.menu.x - kButtonGap - kButton, top, kButton, kButton};
    p.start = {p.speed.x - kButtonGap - kButton, top, kButton, kButton};
}

// Slots of one row spread over [left, right], as wide as they may be, centred.
void placeSlotRow(HudPlan& p, int first, int count, float left, float right, float top, float pitch) {
    float used = pitch * static_cast<float>(count);
    float x = left + (right - left - used) * 0.5f;
    for (int i = 0; i < count; ++i)
        p.slots[static_cast<std::size_t>(first + i)] = {x + pitch * static_cast<float>(i) + kSlotGap * 0.5f, top,
                                                        pitch - kSlotGap, kSlotHeight};
}

// Readouts across one row from `left` to `right`, shares of the width by how much
// each usually has to show (a score grows long, the lives stay short).
void placeReadoutsInOneRow(HudPlan& p, float left, float right, float top, float h) {
    const float shares[5] = {1.1f, 0.75f, 0.75f, 1.5f, 1.5f};
    Rect* targets[5] = {&p.money, &p.lives, &p.round, &p.score, &p.mapName};
    float gap = 6, total = 0;
    for (float s : shares) total += s;
    float unit = (right - left - gap * 4) / total;
    float x = left;
    for (int i = 0; i < 5; ++i) {
        float w = unit * shares[i];
        *targets[i] = {x, top, w, h};
        x += w + gap;
    }
}

// Money, lives and round above; score and map name below.
void placeReadoutsInTwoRows(HudPlan& p, float left, float right, float top, float rowH) {
    float gap = 4, w = right - left;
    float third = (w - 2 * gap) / 3;
    p.money = {left, top, third * 1.2f, rowH};
    p.lives = {p.money.x + p.money.w + gap, top, third * 0.9f, rowH};
    p.round = {p.lives.x + p.lives.w + gap, top, right - (p.lives.x + p.lives.w + gap), rowH};
    float y = top + rowH + 2;
    float half = (w - gap) / 2;
    p.score = {left, y, half, rowH};
    p.mapName = {left + half + gap, y, half, rowH};
}

}  // namespace

HudPlan planHud(Vec2 canvasSize) {
    HudPlan p;
    float W = std::max(canvasSize.x, 1.0f), H = std::max(canvasSize.y, 1.0f);
    p.screen = {W, H};
    // One row of nine slots beside the three buttons needs this much width, one row
    // alone this much; below that the weapons take two rows.
    const float buttons = 3 * kButton + 2 * kButtonGap;
    const float rowWithButtons = 2 * kMargin + buttons + 6 + kSlots * (kMinTarget + kSlotGap);
    const float rowAlone = 2 * kMargin + kSlots * (kMinTarget + kSlotGap);
    p.shape = W >= rowWithButtons ? HudPlan::Shape::Wide
              : W >= rowAlone     ? HudPlan::Shape::Landscape
                                  : HudPlan::Shape::Upright;

    if (p.shape == HudPlan::Shape::Wide) {
        p.topBar = {0, 0, W, kStrip};
        placeReadoutsInOneRow(p, kMargin, W - kMargin, 2, kStrip - 4);
        p.shopBar = {0, H - kShopRow, W, kShopRow};
        placeButtons(p, W - kMargin, p.shopBar.y + (kShopRow - kButton) * 0.5f);
        float right = p.start.x - 6;
        float pitch = std::min((right - kMargin) / kSlots, kMaxSlotWidth + kSlotGap);
        placeSlotRow(p, 0, kSlots, kMargin, right, p.shopBar.y + 4, pitch);
    } else {
        p.topBar = {0, 0, W, kTopBar};
        placeButtons(p, W - kMargin, (kTopBar - kButton) * 0.5f);
        placeReadoutsInTwoRows(p, kMargin, p.start.x - 6, 3, 24);
        if (p.shape == HudPlan::Shape::Landscape) {
            p.shopBar = {0, H - kShopRow, W, kShopRow};
            float pitch = std::min((W - 2 * kMargin) / kSlots, kMaxSlotWidth + kSlotGap);
            placeSlotRow(p, 0, kSlots, kMargin, W - kMargin, p.shopBar.y + 4, pitch);
        } else {
            float barH = 2 * kSlotHeight + 12;
            p.shopBar = {0, H - barH, W, barH};
            float pitch = std::min((W - 2 * kMargin) / 5, kMaxSlotWidth + kSlotGap);
            placeSlotRow(p, 0, 5, kMargin, W - kMargin, p.shopBar.y + 4, pitch);
            placeSlotRow(p, 5, 4, kMargin, W - kMargin, p.shopBar.y + 8 + kSlotHeight, pitch);
        }
    }
    float top = p.topBar.h;
    p.field = {0, top, W, std::max(p.shopBar.y - top, 0.0f)};
    p.panelArea = {kMargin, top + kMargin, std::max(W - 2 * kMargin, 0.0f), std::max(H - top - 2 * kMargin, 0.0f)};
    float hintW = std::min(W - 2 * kMargin, 400.0f);
    p.hint = {(W - hintW) * 0.5f, p.shopBar.y - 6 - 26, hintW, 26};
    p.nextWave = {kMargin, top + 4, std::min(W - 2 * kMargin, 214.0f), 46};
    const float bubbleW = std::min(W - 2 * kMargin, 330.0f), bubbleH = 44;
    // Beside the card where the screen is wide enough, else under it at its tallest
    // (it grows by a line when one enemy ends the match): off the roads' first bends.
    const float besideCard = p.nextWave.x + p.nextWave.w + 6;
    p.hintLeak = besideCard + bubbleW <= W - kMargin
                     ? Rect{besideCard, p.nextWave.y, bubbleW, bubbleH}
                     : Rect{kMargin, p.nextWave.y + p.nextWave.h + 16 + 6, bubbleW, bubbleH};
    // Beside the start button: above it on the weapons' bar, below the card when the
    // button is up on the readouts' bar (the card would otherwise stand in its way).
    const float startRight = p.menu.x + p.menu.w;
    p.hintStart = p.shape == HudPlan::Shape::Wide
                      ? Rect{startRight - bubbleW, p.shopBar.y - 6 - bubbleH, bubbleW, bubbleH}
                      : Rect{std::max(kMargin, startRight - bubbleW),
                             p.nextWave.y + p.nextWave.h + 16 + 6, bubbleW, bubbleH};
    return p;
}

float hudCanvasScale(Vec2 screen) {
    float s = std::min(screen.x, screen.y) / kHudShortSide;
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

Vec2 hudCanvasSize(Vec2 screen) {
    float s = hudCanvasScale(screen);
    return {std::max(screen.x, 1.0f) / s, std::max(screen.y, 1.0f) / s};
}

CameraFrame frameBattle(Vec2 screen, const BattleView& view) {
    CameraFrame f;
    const float W = std::max(screen.x, 1.0f), H = std::max(screen.y, 1.0f);
    if (!(view.mapSize.x > 0) || !(view.mapSize.y > 0)) return f;
    const float s = hudCanvasScale(screen);
    const HudPlan plan = planHud(hudCanvasSize(screen));
    const float fieldTop = plan.field.y * s, fieldBottom = (plan.field.y + plan.field.h) * s;
    const float fieldH = fieldBottom - fieldTop;
    const float roadsH = std::max(view.roadsTop - view.roadsBottom, 0.0f);

    float ppu = W / view.mapSize.x;
    if (fieldH > 0 && roadsH * ppu > fieldH) ppu = fieldH / roadsH;
    if (!std::isfinite(ppu) || !(ppu > 0)) return f;
    f.pixelsPerUnit = ppu;

    // A world y is at screen row H/2 - (y - centreY) * ppu.
    const float mapH = view.mapSize.y * ppu;
    float centreY = 0;
    if (fieldH > 0 && mapH <= fieldH) {
        centreY = (fieldTop + mapH * 0.5f - H * 0.5f) / ppu;
    } else if (fieldH > 0) {
        // Rows with the camera on the map's centre; a larger centreY moves all down.
        auto row = [&](float y) { return H * 0.5f - y * ppu; };
        // No bare ground beside the map inside the field while some of the map is hidden.
        float shift = 0;
        if (row(view.mapSize.y * 0.5f) > fieldTop)
            shift = fieldTop - row(view.mapSize.y * 0.5f);
        else if (row(-view.mapSize.y * 0.5f) < fieldBottom)
            shift = fieldBottom - row(-view.mapSize.y * 0.5f);
        // Then the roads, which matter more, between the bars.
        if (row(view.roadsTop) + shift < fieldTop)
            shift = fieldTop - row(view.roadsTop);
        else if (row(view.roadsBottom) + shift > fieldBottom)
            shift = fieldBottom - row(view.roadsBottom);
        centreY = shift / ppu;
    }
    f.centreY = std::isfinite(centreY) ? centreY : 0.0f;
    return f;
}

Rect mapOnCanvas(Vec2 screen, const BattleView& view) {
    const CameraFrame f = frameBattle(screen, view);
    const float s = hudCanvasScale(screen);
    const float W = std::max(screen.x, 1.0f), H = std::max(screen.y, 1.0f);
    const float w = view.mapSize.x * f.pixelsPerUnit, h = view.mapSize.y * f.pixelsPerUnit;
    const float top = H * 0.5f - (view.mapSize.y * 0.5f - f.centreY) * f.pixelsPerUnit;
    return {(W - w) * 0.5f / s, top / s, w / s, h / s};
}

namespace {

float overlapArea(const Rect& a, const Rect& b) {
    float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0f;
}

}  // namespace

std::array<Rect, 4> offMapBands(const HudPlan& plan, const Rect& map) {
    const Rect& f = plan.field;
    const float fieldBottom = f.y + f.h, mapBottom = map.y + map.h, mapRight = map.x + map.w;
    const float top = std::clamp(map.y, f.y, fieldBottom), bottom = std::clamp(mapBottom, f.y, fieldBottom);
    const float left = std::clamp(map.x, f.x, f.x + f.w), right = std::clamp(mapRight, f.x, f.x + f.w);
    return {Rect{f.x, top, left - f.x, bottom - top}, Rect{right, top, f.x + f.w - right, bottom - top},
            Rect{f.x, f.y, f.w, top - f.y}, Rect{f.x, bottom, f.w, fieldBottom - bottom}};
}

Rect placePanel(const HudPlan& plan, Vec2 size, PanelSide side, const Rect* map) {
    Rect zone{plan.field.x + kMargin, plan.field.y + kMargin, plan.field.w - 2 * kMargin, plan.field.h - 2 * kMargin};
    if (size.y > zone.h || size.x > zone.w) zone = plan.panelArea;
    float w = std::min(size.x, zone.w), h = std::min(size.y, zone.h);
    float x = side == PanelSide::Right ? zone.x + zone.w - w : zone.x + (zone.w - w) * 0.5f;
    // Over the weapons, it hangs from the top bar, hiding as few of them as it can.
    const bool overWeapons = zone.y + zone.h > plan.field.y + plan.field.h;
    Rect best{x, overWeapons ? zone.y : zone.y + (zone.h - h) * 0.5f, w, h};
    if (!map || overWeapons) return best;
    // Centred unless the top or the bottom of the zone leaves more of the map in sight.
    float covered = overlapArea(best, *map);
    for (float y : {zone.y, zone.y + zone.h - h}) {
        Rect r{x, y, w, h};
        float c = overlapArea(r, *map);
        if (c < covered - 0.5f) {
            best = r;
            covered = c;
        }
    }
    return best;
}

std::optional<Rect> placeBeside(const HudPlan& plan, Vec2 size, float minWidth, const Rect& target) {
    const Rect field{plan.field.x + kMargin, plan.field.y + kMargin, plan.field.w - 2 * kMargin,
                     plan.field.h - 2 * kMargin};
    // Over the weapons if need be, never over the readouts.
    const Rect& screen = plan.panelArea;
    constexpr float kGap = 6;
    const float left = target.x, right = target.x + target.w, top = target.y, bottom = target.y + target.h;
    auto inside = [](const Rect& r, const Rect& zone) {
        return r.x >= zone.x - 0.01f && r.y >= zone.y - 0.01f && r.x + r.w <= zone.x + zone.w + 0.01f &&
               r.y + r.h <= zone.y + zone.h + 0.01f;
    };
    auto clampTo = [](float v, float lo, float hi) { return hi < lo ? lo : std::clamp(v, lo, hi); };
    for (const Rect* zoneOf : {&field, &screen}) {
        const Rect& zone = *zoneOf;
        if (size.y > zone.h || minWidth > zone.w) continue;
        const float h = size.y;
        // Beside it, the roomier side first; as wide as that side allows, down to minWidth.
        const float roomRight = zone.x + zone.w - (right + kGap), roomLeft = (left - kGap) - zone.x;
        const float y = clampTo(target.y + target.h * 0.5f - h * 0.5f, zone.y, zone.y + zone.h - h);
        for (bool toRight : {roomRight >= roomLeft, roomRight < roomLeft}) {
            const float w = std::min(size.x, toRight ? roomRight : roomLeft);
            if (w < minWidth) continue;
            Rect r{toRight ? right + kGap : left - kGap - w, y, w, h};
            if (inside(r, zone)) return r;
        }
        // Below or above it, the roomier first.
        const float w = std::min(size.x, zone.w);
        const float x = clampTo(target.x + target.w * 0.5f - w * 0.5f, zone.x, zone.x + zone.w - w);
        const float roomBelow = zone.y + zone.h - (bottom + kGap), roomAbove = (top - kGap) - zone.y;
        for (bool below : {roomBelow >= roomAbove, roomBelow < roomAbove}) {
            Rect r{x, below ? bottom + kGap : top - kGap - h, w, h};
            if (inside(r, zone)) return r;
        }
    }
    return std::nullopt;
}

Rect placeCoveringLeast(const HudPlan& plan, Vec2 size, const Rect& target) {
    const Rect& zone = plan.panelArea;
    const float w = std::min(size.x, zone.w), h = std::min(size.y, zone.h);
    Rect best{zone.x, zone.y, w, h};
    float least = overlapArea(best, target);
    for (Rect r : {Rect{zone.x + zone.w - w, zone.y, w, h}, Rect{zone.x, zone.y + zone.h - h, w, h},
                   Rect{zone.x + zone.w - w, zone.y + zone.h - h, w, h}}) {
        const float covered = overlapArea(r, target);
        if (covered < least) {
            best = r;
            least = covered;
        }
    }
    return best;
}

void placeAt(RectTransform& rt, const Rect& r, const Rect& parent) {
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
    rt.anchoredPosition = {r.x - parent.x, -(r.y - parent.y)};
    rt.sizeDelta = {r.w, r.h};
}

namespace {

Vec2 canvasSizeOf(const Object& o) {
    if (auto* rt = o.get<RectTransform>())
        if (Canvas* c = rt->canvas()) return c->size();
    return {640, 360};
}

void put(const Ref<Object>& o, const Rect& r, const Rect& parent) {
    if (!o) return;
    if (auto* rt = o->get<RectTransform>()) placeAt(*rt, r, parent);
}

// A readout: its icon a square at the left, its number in the rest.
void putReadout(const Ref<Object>& o, const Rect& r, const Rect& parent) {
    if (!o) return;
    put(o, r, parent);
    float s = r.h;
    if (Object* icon = o->findChild("Icon")) put(icon, {r.x + 1, r.y + 1, s - 2, s - 2}, r);
    if (Object* value = o->findChild("Value")) put(value, {r.x + s + 3, r.y, std::max(r.w - s - 3, 0.0f), r.h}, r);
}

// A slot: the weapon above, its price below, the "i" in the corner. The weapon's hit
// area reaches over the whole slot, so a drag may start anywhere on it.
void putSlot(const Ref<Object>& slot, const Rect& r, const Rect& parent) {
    if (!slot) return;
    put(slot, r, parent);
    float priceH = std::min(18.0f, r.h * 0.34f);
    for (Object* child : slot->children()) {
        auto* rt = child->get<RectTransform>();
        if (!rt) continue;
        if (child->name() == "Price") {
            placeAt(*rt, {r.x + 2, r.y + r.h - priceH - 1, r.w - 4, priceH}, r);
        } else if (child->name() == "Info") {
            placeAt(*rt, {r.x + r.w - 15, r.y + 2, 13, 13}, r);
        } else if (auto* image = child->get<UiImage>()) {
            Rect pic{r.x + 3, r.y + 3, r.w - 6, r.h - priceH - 5};
            placeAt(*rt, pic, r);
            image->raycastPaddingLeft = -3;
            image->raycastPaddingRight = -3;
            image->raycastPaddingTop = -3;
            image->raycastPaddingBottom = -(priceH + 2);
        }
    }
}

}  // namespace

ZB_DESCRIBE(HudLayout, Component) {
    t.field("topBar", &HudLayout::topBar)
        .field("shopBar", &HudLayout::shopBar)
        .field("backdrop", &HudLayout::backdrop)
        .field("hint", &HudLayout::hint)
        .field("nextWave", &HudLayout::nextWave)
        .field("hintStart", &HudLayout::hintStart)
        .field("hintLeak", &HudLayout::hintLeak)
        .field("money", &HudLayout::money)
        .field("lives", &HudLayout::lives)
        .field("round", &HudLayout::round)
        .field("score", &HudLayout::score)
        .field("mapName", &HudLayout::mapName)
        .field("start", &HudLayout::start)
        .field("pause", &HudLayout::pause)
        .field("speed", &HudLayout::speed)
        .field("menu", &HudLayout::menu)
        .field("slots", &HudLayout::slots)
        .field("offMap", &HudLayout::offMap)
        .op("Apply", &HudLayout::apply);
}

void HudLayout::onCreate() {
    apply();
    engine().addScreenSizeListener(Ref<Component>(*this), [this](int, int) { apply(); });
}

void HudLayout::apply() {
    plan_ = planHud(canvasSizeOf(object()));
    const Rect screen{0, 0, plan_.screen.x, plan_.screen.y};
    put(topBar, plan_.topBar, screen);
    putReadout(money, plan_.money, plan_.topBar);
    putReadout(lives, plan_.lives, plan_.topBar);
    putReadout(round, plan_.round, plan_.topBar);
    putReadout(score, plan_.score, plan_.topBar);
    put(mapName, plan_.mapName, plan_.topBar);
    // Root-level, drawn over whichever bar holds them in this shape.
    for (auto [button, rect] : {std::pair{start, plan_.start}, {pause, plan_.start}, {speed, plan_.speed},
                                {menu, plan_.menu}})
        put(button, rect, screen);
    put(shopBar, plan_.shopBar, screen);
    for (std::size_t i = 0; i < slots.size() && i < plan_.slots.size(); ++i) putSlot(slots[i], plan_.slots[i], plan_.shopBar);
    put(backdrop, plan_.field, screen);
    std::optional<Rect> map;
    if (Camera* camera = mainCamera(engine()))
        if (auto* framing = camera->get<BattleCamera>()) map = framing->mapRect();
    std::array<Rect, 4> bands{};
    if (map) bands = offMapBands(plan_, *map);
    for (std::size_t i = 0; i < offMap.size() && i < bands.size(); ++i) {
        if (!offMap[i]) continue;
        // A sliver of a unit is rounding, not ground a tower could stand on.
        bool shown = bands[i].w >= 1.0f && bands[i].h >= 1.0f;
        offMap[i]->setActive(shown);
        if (shown) put(offMap[i], bands[i], screen);
    }
    put(hint, plan_.hint, screen);
    // A tall screen leaves a band of the field under the map: the card and the hints go
    // there, off the map, when it holds them.
    Rect card = plan_.nextWave, startHint = plan_.hintStart, leakHint = plan_.hintLeak;
    if (map) {
        const float mapBottom = map->y + map->h, fieldBottom = plan_.field.y + plan_.field.h;
        const float cardTallest = card.h + 16;
        if (fieldBottom - mapBottom >= 6 + cardTallest + 6 + leakHint.h + 6) {
            card.y = mapBottom + 6;
            leakHint = {card.x, card.y + cardTallest + 6, leakHint.w, leakHint.h};
            if (plan_.shape != HudPlan::Shape::Wide) startHint.y = leakHint.y;
        }
    }
    put(nextWave, card, screen);
    put(hintStart, startHint, screen);
    put(hintLeak, leakHint, screen);
}

ZB_DESCRIBE(PanelFit, Component) {
    t.property("size", &PanelFit::sizeV, &PanelFit::setSizeV)
        .property("side", &PanelFit::sideV, &PanelFit::setSideV)
        .op("Apply", &PanelFit::apply);
}

void PanelFit::onCreate() {
    apply();
    engine().addScreenSizeListener(Ref<Component>(*this), [this](int, int) { apply(); });
}

void PanelFit::apply() {
    auto* rt = get<RectTransform>();
    if (!rt) return;
    HudPlan plan = planHud(canvasSizeOf(object()));
    std::optional<Rect> map;
    if (Camera* camera = mainCamera(engine()))
        if (auto* framing = camera->get<BattleCamera>()) map = framing->mapRect();
    Rect r = placePanel(plan, size, side, map ? &*map : nullptr);
    // Placed in the screen's units: the panel's parent is the canvas root or a node
    // that fills it.
    placeAt(*rt, r, {0, 0, plan.screen.x, plan.screen.y});
}

}  // namespace content

namespace content {

ZB_DESCRIBE(BattleCamera, Component) {
    t.field("mapWidth", &BattleCamera::mapWidth)
        .field("mapHeight", &BattleCamera::mapHeight)
        .field("roadsTop", &BattleCamera::roadsTop)
        .field("roadsBottom", &BattleCamera::roadsBottom)
        .op("Apply", &BattleCamera::apply);
}

void BattleCamera::onCreate() {
    apply();
    engine().addScreenSizeListener(Ref<Component>(*this), [this](int, int) { apply(); });
}

namespace {

Vec2 screenOf(Engine& e) {
    Platform& p = e.platform();
    return {static_cast<float>(p.screenWidth()), static_cast<float>(p.screenHeight())};
}

}  // namespace

void BattleCamera::apply() {
    auto* camera = get<Camera>();
    const Vec2 screen = screenOf(engine());
    if (!camera || !(screen.x > 0) || !(screen.y > 0)) return;
    const CameraFrame f = frameBattle(screen, view());
    camera->orthographicSize = screen.y * 0.5f / f.pixelsPerUnit;
    Vec3 p = transform().position();
    transform().setPosition({0, f.centreY, p.z});
}

Rect BattleCamera::mapRect() const { return mapOnCanvas(screenOf(engine()), view()); }

}  // namespace content
