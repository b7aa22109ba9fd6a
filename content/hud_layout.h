// SPDX-License-Identifier: MIT
#pragma once
// Where the battle HUD goes on a screen of a given shape, and the components that put
// it there and keep it there when the window changes.
//
// The HUD canvas scales by the screen's shorter side, 360 canvas units across it, so
// a unit is the same share of a phone's short edge however it is held and a 48-unit
// control is a 48-pixel target on a 360-pixel-high screen. Everything a player
// touches is at least that big. The camera shows the map's whole width, so the map
// fills a landscape screen edge to edge and the HUD must sit on the map's margins,
// away from the roads:
//   Wide (16:9 and wider): a slim strip of readouts along the top, and one bar along
//     the bottom holding the nine weapons and, at its right end, start, speed and
//     menu: every control within a thumb's reach of a phone held in landscape.
//   Landscape (4:3 to 16:10): the map is shorter than the screen, so the buttons move
//     up beside the readouts, which take two rows; the weapons keep the bottom bar.
//   Upright (square and portrait): the same top bar; the weapons in two rows at the
//     bottom, where the thumb of the hand holding the phone is.
// Panels open centred in the field between the bars (the upgrade panel against its
// right edge, clear of most of the map), and over the weapons only when the field is
// too short for them.
//
// Plans are in canvas units with the origin at the top-left and y growing downwards,
// like screen pixels: multiply by the canvas scale to get pixels.

#include <array>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ui.h"

namespace content {

inline constexpr float kHudShortSide = 360.0f;  // canvas units across the screen's short side
inline constexpr float kMinTarget = 48.0f;     // smallest control a finger should have to hit

struct HudPlan {
    enum class Shape { Wide, Landscape, Upright };
    Shape shape = Shape::Wide;
    engine::Vec2 screen;
    engine::Rect topBar;
    // Readouts: each an icon and its number.
    engine::Rect money, lives, round, score, mapName;
    // The round controls; the pause button takes the start button's place.
    engine::Rect start, speed, menu;
    engine::Rect shopBar;
    std::array<engine::Rect, 9> slots;
    // What the bars leave of the map, and where a panel too tall for it may go.
    engine::Rect field, panelArea;
    engine::Rect hint;  // the drag hint, just above the weapons
    // The next wave's card, under the readouts at the left, and the first match's two
    // other hints: one by the start button, one under the card (the lives and what a
    // leak takes of them).
    engine::Rect nextWave, hintStart, hintLeak;
};

HudPlan planHud(engine::Vec2 canvasSize);

// The HUD canvas's units for a screen of `screen` pixels: pixels per unit, and the
// canvas's size in units.
float hudCanvasScale(engine::Vec2 screen);
engine::Vec2 hudCanvasSize(engine::Vec2 screen);

// What a battle must keep in sight: the map (its size in world units, centred on the
// world's origin) and the band of it the roads cross (world y, the road's edges).
struct BattleView {
    engine::Vec2 mapSize{16, 9};
    float roadsTop = 4.5f, roadsBottom = -4.5f;
};

// Where the battle camera looks on a screen of `screen` pixels: pixels per world unit
// and the world y at the screen's centre (x stays on the map's centre).
struct CameraFrame {
    float pixelsPerUnit = 100;
    float centreY = 0;
};
// The whole map width across the screen, as the camera's own fit gives it, as long as
// the roads then fit between the bars; when they cannot, it draws back until they do
// (the map then narrower than the screen). A map taller than the field covers it with
// no bare ground showing, moved up or down only as far as the roads need; a map
// shorter than the field hangs from its top, so panels can open below it, not over it.
CameraFrame frameBattle(engine::Vec2 screen, const BattleView& view);
// The map's rect on the HUD canvas (canvas units, top-left origin) under that frame.
engine::Rect mapOnCanvas(engine::Vec2 screen, const BattleView& view);

// The parts of the field beyond the map's edges (left, right, above, below), where the
// view shows more than the map: empty rects where the map reaches the field's edge.
std::array<engine::Rect, 4> offMapBands(const HudPlan& plan, const engine::Rect& map);

enum class PanelSide { Centre, Right };
// A panel of `size` canvas units: inside the field when it fits, else below the top
// bar over the weapons (hanging from the bar, to hide as few weapons as it can); never
// larger than the screen allows. Given the map's rect, a panel in the field goes to
// its top or its bottom when that covers less of the map.
engine::Rect placePanel(const HudPlan& plan, engine::Vec2 size, PanelSide side = PanelSide::Centre,
                        const engine::Rect* map = nullptr);

// A panel of `size` canvas units beside `target` (a tower's rect), never over it:
// right or left of it, the roomier side first, then below or above it; in the field
// between the bars when it fits there, else over the weapons' bar, never over the
// readouts. Where a side has less room than the whole width, the panel narrows, down
// to `minWidth`, to stay beside. Nothing when no such place exists.
std::optional<engine::Rect> placeBeside(const HudPlan& plan, engine::Vec2 size, float minWidth,
                                        const engine::Rect& target);
// For a screen too small for any of those: the corner of the panel area that covers
// least of the target.
engine::Rect placeCoveringLeast(const HudPlan& plan, engine::Vec2 size, const engine::Rect& target);

// Writes a plan rect (canvas units, top-left origin) into a widget whose parent sits
// at `parent` in the same units.
void placeAt(engine::RectTransform& rt, const engine::Rect& r, const engine::Rect& parent);

// On the HUD canvas root: lays the top bar, the shop bar and the field backdrop out
// from the current plan once it is created and again whenever the screen changes.
class HudLayout final : public engine::Component {
    ZB_COMPONENT(HudLayout)
public:
    engine::Ref<engine::Object> topBar, shopBar, backdrop, hint, nextWave, hintStart, hintLeak;
    engine::Ref<engine::Object> money, lives, round, score, mapName;
    engine::Ref<engine::Object> start, pause, speed, menu;
    std::vector<engine::Ref<engine::Object>> slots;  // the nine slot frames, shop order
    // Dimmed covers over the ground beyond the map (left, right, above, below): no tower
    // stands off the map, where a wide or tall screen shows more than it.
    std::vector<engine::Ref<engine::Object>> offMap;

    void apply();
    const HudPlan& plan() const { return plan_; }

private:
    void onCreate() override;
    HudPlan plan_;
};

// On the battle camera, after its ScaleCamera: frames the map by frameBattle once it
// is created and again whenever the screen changes.
class BattleCamera final : public engine::Component {
    ZB_COMPONENT(BattleCamera)
public:
    // The map's size and the roads' band, world units (see BattleView).
    float mapWidth = 16, mapHeight = 9;
    float roadsTop = 4.5f, roadsBottom = -4.5f;

    void apply();
    BattleView view() const { return {{mapWidth, mapHeight}, roadsTop, roadsBottom}; }
    // The map's rect on the HUD canvas for the current screen.
    engine::Rect mapRect() const;

private:
    void onCreate() override;
};

// On a panel: keeps it placed by placePanel as the screen changes. A panel added to
// the battle later (a notice, a new score, a game over) gets the same treatment by
// carrying one of these.
class PanelFit final : public engine::Component {
    ZB_COMPONENT(PanelFit)
public:
    engine::Vec2 size{300, 200};
    PanelSide side = PanelSide::Centre;

    void apply();

private:
    void onCreate() override;
    engine::Vec3 sizeV() const { return {size.x, size.y, 0}; }
    void setSizeV(engine::Vec3 v) { size = {v.x, v.y}; }
    int sideV() const { return static_cast<int>(side); }
    void setSideV(int v) { side = v == 1 ? PanelSide::Right : PanelSide::Centre; }
};

}  // namespace content
