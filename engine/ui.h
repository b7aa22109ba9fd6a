// SPDX-License-Identifier: MIT
#pragma once
// The UI model that drawing and hit testing share, and the event system that turns
// this frame's pointer events into widget calls.
//
// A screen-space Canvas sits on a UI root object; every widget below it has a
// RectTransform placing it inside its parent's rect. Canvas units are pixels of the
// reference resolution; the canvas scale factor maps them to screen pixels. Rects are
// computed on demand from the current fields (nothing is cached between calls), so a
// panel moved, scaled or re-laid out earlier in a frame is hit where it now is.
//
// Hierarchy order is drawing order: a later sibling (or a child) is drawn after, hence
// on top of, what comes before it. Canvases draw by sortOrder, then by creation order.
// Only the outermost Canvas of a tree counts; a Canvas nested under another one is
// ignored and its object is laid out like any other widget.
//
// UiSystem::processInput runs in step 1 of the frame, after input().beginFrame().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/listeners.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/sprite.h"

namespace engine {

class Engine;
class Object;
class Graphic;

// Screen pixels, origin top-left, y down. Half-open: a point on the right or bottom
// edge belongs to the next widget over, and an empty rect contains nothing.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return w > 0 && h > 0 && p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool empty() const { return !(w > 0 && h > 0); }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

// ---------------------------------------------------------------------------------
// Canvas and layout

// How a canvas turns the screen's size into its scale.
//   WidthOrHeight: a blend of width and height against the reference (matchWidthOrHeight).
//   ShorterSide:   the screen's shorter side against the reference's shorter side, in
//                  landscape and portrait alike: a canvas unit is then the same share of
//                  a phone's short edge however it is held, so a control made 48 units
//                  across is as easy to hit on every screen shape. Layouts that change
//                  with the shape read size() and lay out again when the screen changes
//                  (Engine::addScreenSizeListener).
enum class CanvasScale { WidthOrHeight, ShorterSide };

// The root of a UI tree: covers the whole screen and scales the reference layout to it.
class Canvas final : public Component {
    ZB_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1280, 720};
    CanvasScale scaleRule = CanvasScale::WidthOrHeight;
    // 0 matches the width, 1 the height, in between a logarithmic blend of the two.
    float matchWidthOrHeight = 0.5f;
    // Higher draws later and is hit first.
    int sortOrder = 0;
    // A world-space canvas hangs in the map at its object's position (a life bar over
    // a unit): `referenceResolution` canvas units across, each `worldUnitsPerPixel`
    // world units wide, scaled by the object's scale; it follows the main camera.
    bool worldSpace = false;
    float worldUnitsPerPixel = 0.01f;

    // Screen pixels per canvas unit: exp(lerp(log(sw/rw), log(sh/rh), match)), or
    // min(sw, sh) / min(rw, rh) for ShorterSide.
    float scaleFactor() const;
    // The screen in canvas units.
    Vec2 size() const;
    Rect screenRect() const;

private:
    Vec3 referenceResolutionV() const { return {referenceResolution.x, referenceResolution.y, 0}; }
    void setReferenceResolutionV(Vec3 v) { referenceResolution = {v.x, v.y}; }
    int scaleRuleV() const { return static_cast<int>(scaleRule); }
    void setScaleRuleV(int v);
    void onCreate() override;
};

// Where a widget sits in its parent's rect. Anchors are fractions of the parent rect
// from its bottom-left corner; size = sizeDelta + (anchorMax - anchorMin) * parent
// size; anchoredPosition is the pivot's offset from the anchor reference point
// (the anchors' rect at the pivot fractions), y up, in canvas units. The object's
// transform localScale (x, y) scales the rect about its pivot, multiplied down the
// hierarchy: a panel at scale 0 has an empty rect, and so do all its children.
// localPosition and rotation of UI objects are not used.
//
// An object between widgets with no RectTransform passes its parent's rect through.
class RectTransform final : public Component {
    ZB_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Screen pixels, top-left origin. Applies the parent's VerticalLayout first.
    Rect screenRect() const;
    // The rect's size in its own canvas units, before any scale.
    Vec2 rectSize() const;
    // Screen pixels per canvas unit for what is drawn inside this widget: the canvas
    // scale times every localScale down to this one. Text sizes and outline widths
    // are in canvas units; multiply by .y to get pixels.
    Vec2 pixelsPerUnit() const;
    // The root canvas above (or on) this object; nullptr when there is none (the rect
    // is then placed in the bare screen at scale 1).
    Canvas* canvas() const;

    // Fills all of the parent: anchors 0..1, no offsets.
    void stretch();

private:
    Vec3 anchorMinV() const { return {anchorMin.x, anchorMin.y, 0}; }
    void setAnchorMinV(Vec3 v) { anchorMin = {v.x, v.y}; }
    Vec3 anchorMaxV() const { return {anchorMax.x, anchorMax.y, 0}; }
    void setAnchorMaxV(Vec3 v) { anchorMax = {v.x, v.y}; }
    Vec3 pivotV() const { return {pivot.x, pivot.y, 0}; }
    void setPivotV(Vec3 v) { pivot = {v.x, v.y}; }
    Vec3 anchoredPositionV() const { return {anchoredPosition.x, anchoredPosition.y, 0}; }
    void setAnchoredPositionV(Vec3 v) { anchoredPosition = {v.x, v.y}; }
    Vec3 sizeDeltaV() const { return {sizeDelta.x, sizeDelta.y, 0}; }
    void setSizeDeltaV(Vec3 v) { sizeDelta = {v.x, v.y}; }
};

// Stacks the active children (those with a RectTransform) top to bottom inside the
// padding. Each child is anchored to the top-left corner and keeps its height
// (sizeDelta.y); with controlChildWidth it also gets the inner width. The children's
// fields are rewritten whenever one of their rects is asked for, so the layout follows
// children being shown or hidden in the same frame.
class VerticalLayout final : public Component {
    ZB_COMPONENT(VerticalLayout)
public:
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    float spacing = 0;
    bool controlChildWidth = true;

    // Writes the children's anchors, anchoredPosition (and sizeDelta.x).
    void apply() const;
};

// ---------------------------------------------------------------------------------
// Graphics

// Something drawn in a widget's rect. raycastTarget decides whether it can be hit.
class Graphic : public Component {
    ZB_COMPONENT(Graphic)
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Moves the edges of the hit area in from the drawn rect, canvas units (left,
    // bottom, right, top); negative values reach out beyond it, so a small picture can
    // still be a finger-sized target.
    float raycastPaddingLeft = 0, raycastPaddingBottom = 0, raycastPaddingRight = 0, raycastPaddingTop = 0;

    // What the renderer draws with: color times the tint of a Button on this object
    // (or its parent) whose targetGraphic is this, with alpha times effectiveAlpha.
    Color drawColor() const;

protected:
    Graphic() = default;
};

enum class ImageType { Simple, Sliced, Filled };
// Horizontal fills from the left, Vertical from the bottom, Radial360 sweeps
// clockwise from the top.
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A sprite (or a plain colour rectangle without one) in the widget's rect. The type
// name in data and scripts is "Image"; engine::Image is the pixel data of sprite.h.
class UiImage final : public Graphic {
    ZB_COMPONENT(UiImage)
public:
    std::shared_ptr<const Sprite> sprite;
    ImageType imageType = ImageType::Simple;  // not `type`: that is the component's type description
    FillMethod fillMethod = FillMethod::Horizontal;
    // Read it through fill(): writers may leave it outside 0..1 (a life bar overfull).
    float fillAmount = 1.0f;
    // Simple and Filled: fit the sprite inside the rect keeping its proportions.
    bool preserveAspect = false;
    // Sliced: texels per canvas unit of the borders, over the sprite's own 100 a unit.
    // 2 draws the borders half as thick, for a canvas whose units are twice as large.
    float pixelsPerUnitMultiplier = 1.0f;

    float fill() const;  // fillAmount clamped to 0..1 (NaN reads 0)

private:
    int imageTypeV() const { return static_cast<int>(imageType); }
    void setImageTypeV(int v);
    int fillMethodV() const { return static_cast<int>(fillMethod); }
    void setFillMethodV(int v);
};

// Vertical then horizontal: UpperLeft, UpperCenter, ... LowerRight.
enum class TextAlign {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
inline int alignColumn(TextAlign a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
inline int alignRow(TextAlign a) { return static_cast<int>(a) / 3; }     // 0 top, 1 middle, 2 bottom

// A UTF-8 label laid out in the widget's rect. Sizes are canvas units. Not a hit
// target by default, so a label on a button never steals the button's clicks.
//
// With bestFit the label is drawn at the largest size up to fontSize (and down to
// minFontSize) at which the whole text fits its rect, measured by the platform: a
// score that grows a digit, or a longer name, shrinks instead of spilling onto its
// neighbours.
class Text final : public Graphic {
    ZB_COMPONENT(Text)
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 28;
    bool bestFit = false;
    int minFontSize = 10;
    bool bold = false;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;  // lines wrap at the rect's width
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;
    bool shadow = false;  // a dark copy one or two pixels down and right

    // The pixel size the text is drawn at inside `rect` (screen pixels) with
    // `pixelsPerUnit` screen pixels per canvas unit: fontSize scaled, or with bestFit
    // the largest that fits. At least 1.
    int drawnPixelSize(const Rect& rect, float pixelsPerUnit) const;
    // The pixels the text takes drawn at drawnPixelSize (wrapped at the rect's width
    // when wrap is on): what a layout check compares with the rect.
    Vec2 drawnSize(const Rect& rect, float pixelsPerUnit) const;

private:
    struct FitMemo {
        std::string text;
        float w = -1, h = -1;
        int full = 0, minimum = 0;
        bool bold = false, wrap = false;
        int size = 0;
    };
    mutable FitMemo fit_;  // the last fit, reused while nothing it depends on changes
    int alignV() const { return static_cast<int>(align); }
    void setAlignV(int v);
};

// ---------------------------------------------------------------------------------
// Events

struct PointerEventData {
    Vec2 position;       // screen pixels, now
    Vec2 pressPosition;  // where the pointer went down
    Vec2 delta;          // since the previous event of this press
};

// Interfaces a component may also inherit; the event system finds them by
// dynamic_cast on the components of the object it delivers to.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    // A down and an up on the same handler object, with no drag in between.
    virtual void onPointerClick(const PointerEventData&) {}
    // A secondary click (the mouse's right button) on this handler object.
    virtual void onPointerSecondary(const PointerEventData&) {}
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
    virtual void onEndDrag(const PointerEventData&) {}
};

// ---------------------------------------------------------------------------------
// Controls

// Clicks when the pointer goes down and up on it (it needs a Graphic with
// raycastTarget on its object or below to be hit). Not clickable while interactable
// is false, while any Group above forbids interaction, or while inactive.
class Button final : public Component, public PointerHandler {
    ZB_COMPONENT(Button)
public:
    bool interactable = true;
    // Tinted by currentTint(); defaults to the Graphic on this object at creation.
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Listeners run in the order added. An owner that is gone skips its listener.
    int addListener(Ref<Component> owner, std::function<void()> fn);
    void removeListener(int id);
    void removeAllListeners();
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Scene data binding: calls `operation` on `target` by name (with `argument`, none
    // for operations without one) through the component registry. Owned by target.
    // A name the target does not have is logged when bound and when clicked.
    int bind(Ref<Component> target, std::string operation, Value argument = {});

    // Runs the listeners when clickable; does nothing otherwise.
    void click();
    // The press in progress ends without a click: something else (a long press) took
    // it. The next press clicks again.
    void cancelClick();
    // interactable, active, and every Group above allows interaction.
    bool clickable() const;
    bool pressed() const { return pressed_; }
    Color currentTint() const;

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerClick(const PointerEventData&) override;

private:
    void onCreate() override;
    void onDisable() override;
    Listeners<> listeners_;
    bool pressed_ = false;
    bool clickCancelled_ = false;
};

// A second thing to do with a widget, beside its click: held down for `seconds` (a
// phone's long press) or clicked with the mouse's right button. When it fires during a
// press, a Button on the same object does not click at the release. A drag, a release
// or the object going inactive ends the hold. Counts real time, so it holds the same
// at any time scale.
class LongPress final : public Component, public PointerHandler {
    ZB_COMPONENT(LongPress)
public:
    float seconds = 0.5f;

    int addListener(Ref<Component> owner, std::function<void()> fn);
    // Runs the listeners (and cancels the press's click, if one is in progress).
    void fire();
    bool holding() const { return holding_; }

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerSecondary(const PointerEventData&) override;

private:
    void onFrame() override;
    void onDisable() override { holding_ = false; }
    Listeners<> listeners_;
    bool holding_ = false;
    float heldFor_ = 0.0f;
    Vec2 pressedAt_;
};

// A value from 0 to 1, set by a press or a drag along the widget's width (left is 0).
// `fill`, an image filled horizontally, and `knob`, a child placed by its anchors,
// show it. Listeners hear each change, with the new value.
class Slider final : public Component, public PointerHandler, public DragHandler {
    ZB_COMPONENT(Slider)
public:
    float value = 1.0f;
    Ref<UiImage> fill;
    Ref<RectTransform> knob;
    // Snaps to steps of this size (0.05: twenty steps); 0 for none.
    float step = 0.0f;

    int addListener(Ref<Component> owner, std::function<void(float)> fn);
    // Clamps (and snaps) the value, shows it, and tells the listeners when it changed.
    void setValue(float v);
    // Shows the value without telling anyone (after setting `value` from outside).
    void show();

    void onPointerDown(const PointerEventData& e) override { follow(e.position); }
    void onBeginDrag(const PointerEventData& e) override { follow(e.position); }
    void onDrag(const PointerEventData& e) override { follow(e.position); }

private:
    void onStart() override { show(); }
    void follow(Vec2 screen);
    Listeners<float> listeners_;
};

// A one-line text entry. A click on it focuses it, a press anywhere else unfocuses it.
// While focused, each frame's typed text is appended and Backspace removes one whole
// code point; Return unfocuses. The text (or the placeholder when empty) is written
// to textComponent. Writes to `text` from outside are noticed in the next frame's
// step 1 and reported like typing; setText reports at once.
class InputField final : public Component, public PointerHandler {
    ZB_COMPONENT(InputField)
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // Unicode code points; 0 means none
    bool interactable = true;
    bool focused = false;
    Ref<Text> textComponent;

    int addValueChangedListener(Ref<Component> owner, std::function<void(const std::string&)> fn);
    void removeValueChangedListener(int id);
    // Return while the field has the focus: the typing is done (the field lets go of
    // the focus first, so a listener that refocuses it keeps it).
    int addSubmitListener(Ref<Component> owner, std::function<void(const std::string&)> fn);

    // Cut to characterLimit; fires value-changed when it differs from the old text.
    void setText(std::string value);
    void focus();
    void unfocus() { focused = false; }
    bool focusable() const;  // interactable, active, and every Group above allows it

    void onPointerClick(const PointerEventData&) override;

private:
    friend class UiSystem;
    void onCreate() override;
    void onDisable() override;
    // Step 1: noticing outside writes, then typing while focused.
    void handleFrameInput();
    void commit(std::string value);
    void show() const;

    Listeners<const std::string&> valueChanged_;
    Listeners<const std::string&> submitted_;
    std::string known_;  // the text last reported to listeners
};

// Fades, disables and/or lets the pointer through a whole subtree.
class Group final : public Component {
    ZB_COMPONENT(Group)
public:
    float alpha = 1.0f;  // multiplies down nested groups; 0 still blocks the pointer
    bool interactable = true;
    bool blocksPointer = true;  // false: this object and its subtree are never hit
};

// Marks a widget whose rect hides the world behind it (a HUD bar, a side column):
// UiSystem::coveredRects lists them, so world-side rules (where a tower may stand,
// what part of the field a player sees) can keep clear of the HUD whatever its
// current layout.
class Cover final : public Component {
    ZB_COMPONENT(Cover)
};

// Where a press hits the object, in screen pixels: its rect moved by the raycast
// padding of its hit-testable Graphic; empty when it has none or is collapsed.
Rect hitRect(const Object& object);

// Product of the alphas of the enabled Groups on the object and above it.
float effectiveAlpha(const Object& object);
// False when an enabled Group on the object or above it is not interactable.
bool groupsAllowInteraction(const Object& object);

// The per-canvas hit query, on the canvas object. A canvas is hit-tested whether or not
// it carries one; disabling it takes that canvas out of event delivery.
class HitTester final : public Component {
    ZB_COMPONENT(HitTester)
public:
    // Every active object under this canvas with an enabled raycastTarget Graphic
    // whose rect contains the point, topmost (last drawn) first. Skips subtrees under a
    // Group that does not block the pointer; empty rects never hit.
    std::vector<Object*> raycast(Vec2 screen) const;
};

// ---------------------------------------------------------------------------------
// The event system (engine.ui())
//
// Down: the topmost hit object is the press target; walking up from it (through its
// canvas root), the first object with a PointerHandler gets the press and the first
// with a DragHandler is the drag target. A topmost hit with no handler above still
// swallows the press (a panel in front of a button). Move while pressed, once more
// than dragThreshold pixels from the down point: onBeginDrag, then onDrag per move.
// Up: onPointerUp to the press object; without a drag, onPointerClick when the up lands
// on the same handler object; after a drag, onEndDrag and no click.
class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    float dragThreshold = 8.0f;  // screen pixels

    // Step 1 of the frame: delivers this frame's pointer events in order, then typing
    // to the focused input field.
    void processInput();

    // Root canvases in drawing order (sortOrder, then creation order); active only.
    std::vector<Canvas*> canvases() const;
    // Every UI object under the point over all canvases, topmost first.
    std::vector<Object*> raycastAll(Vec2 screen) const;
    bool pointerOverUi(Vec2 screen) const { return !raycastAll(screen).empty(); }
    // Screen rects (pixels) of every active, enabled Cover on an active canvas that is
    // not collapsed or faded out, in drawing order.
    std::vector<Rect> coveredRects() const;

    // Whether an input field has the keyboard now (a page opens a phone's on-screen
    // keyboard meanwhile).
    bool typing() const;
    // The input field a press at `screen` (pixels) would reach and could focus, with the
    // layout of the last frame; nullptr when none. A page asks it while the touch is
    // still in the browser's hands, as some browsers open the on-screen keyboard only
    // for a focus made then.
    InputField* fieldUnder(Vec2 screen) const;

    // The press in progress (none between presses) and whether it became a drag.
    Object* pressedObject() const;
    Object* dragObject() const;
    bool dragging() const { return dragging_; }

private:
    friend class InputField;
    friend class Canvas;
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p, bool deliverClick);
    void secondaryClick(Vec2 p);
    void fieldCreated(InputField& field);
    void canvasCreated(Canvas& canvas);

    Engine& engine_;
    // Every created field, in its objects' creation order (the order of a scan of the
    // scene), so the per-frame typing pass never walks the whole scene.
    std::vector<Ref<InputField>> fields_;
    std::vector<Ref<InputField>> fieldPass_;
    // Likewise every created canvas, so the hit test and the drawing never scan the
    // scene for them (a battle holds thousands of objects, a life bar canvas on each
    // enemy among them). Entries of destroyed canvases are dropped when next read.
    mutable std::vector<Ref<Canvas>> canvases_;
    bool down_ = false;
    bool dragging_ = false;
    Ref<Object> press_;  // object with the PointerHandler(s), may be none
    Ref<Object> drag_;   // object with the DragHandler(s), may be none
    Vec2 pressPosition_{};
    Vec2 lastPosition_{};
};

}  // namespace engine
