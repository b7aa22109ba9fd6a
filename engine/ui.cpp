// SPDX-License-Identifier: MIT
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/portable_math.h"
#include "engine/text.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------------
// Rect computation

// The engine's own type test, not dynamic_cast (which compares type names once its
// pointer test fails): the hit test and the drawing walk every UI object.
template <class T>
T* as(const detail::ComponentSlot& c) {
    return detail::componentAs<T>(c.get(), c.type);
}

// The first enabled canvas among the object's components; a disabled one is passed over, so its
// object then counts as having no canvas.
Canvas* canvasOn(const Object& o) {
    for (auto& c : o.components())
        if (auto* canvas = as<Canvas>(c); canvas && canvas->enabled()) return canvas;
    return nullptr;
}

// The outermost enabled Canvas on the object or above it.
Canvas* rootCanvasOf(const Object& o) {
    // Overwritten on the way up, so the canvas nearest the top of the hierarchy is the one left at
    // the end.
    Canvas* found = nullptr;
    for (const Object* at = &o; at; at = at->parent())
        if (Canvas* c = canvasOn(*at)) found = c;
    return found;
}

// Tests the component's own enabled flag only; whether the object is active in the hierarchy is
// for the caller to check.
template <class T>
T* enabledOn(const Object& o) {
    for (auto& c : o.components())
        if (auto* t = as<T>(c); t && c->enabled()) return t;
    return nullptr;
}

// A widget's placement: its screen rect, screen pixels per canvas unit for its
// content, and its own size in canvas units (before scale).
struct Frame {
    // px has its origin at the screen's top left with y down; size is in canvas units, so px.w is
    // size.x times unit.x, without the sign when the widget is mirrored.
    Rect px;
    Vec2 unit{1, 1};
    Vec2 size;
};

// The frame of the whole screen: 1080 by 1920 pixels at scale 2 is 540 by 960 canvas units. A
// scale of 0 or less leaves the default size rather than dividing by it.
Frame screenFrame(const Engine& engine, float scale) {
    Engine& e = const_cast<Engine&>(engine);
    float w = static_cast<float>(e.platform().screenWidth());
    float h = static_cast<float>(e.platform().screenHeight());
    Frame f;
    f.px = {0, 0, w, h};
    f.unit = {scale, scale};
    f.size = scale > 0 ? Vec2{w / scale, h / scale} : Vec2{};
    return f;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A world-space canvas's own frame: centred on its object, sized in world units.
Frame worldFrame(const Canvas& canvas) {
    Frame f;
    Camera* camera = mainCamera(canvas.engine());
    // Without a main camera a world canvas has no place on the screen, so it gets the default
    // frame.
    if (!camera) return f;
    const Object& o = canvas.object();
    Vec3 scale = o.transform().lossyScale();
    // Screen pixels per canvas unit: a camera at 100 pixels per world unit and 0.01 world units
    // per canvas unit give 1, before the object's own scale.
    float ppu = camera->pixelsPerUnit() * canvas.worldUnitsPerPixel;
    f.unit = {ppu * scale.x, ppu * scale.y};
    f.size = canvas.referenceResolution;
    Vec3 centre = camera->worldToScreen(o.transform().position());
    // A negative scale mirrors the content through unit, but the rect itself needs a positive
    // width and height.
    float w = std::fabs(f.size.x * f.unit.x), h = std::fabs(f.size.y * f.unit.y);
    f.px = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    return f;
}

// Works down from the root canvas by recursion: the parent's frame comes first, and the object's
// anchors, pivot and offset are then resolved inside it. The root canvas's object takes the canvas
// frame and its own RectTransform is not read. A nested canvas is treated as a plain object, since
// only the root is compared.
Frame frameOf(const Object& o, const Canvas* root) {
    if (root && &root->object() == &o)
        return root->worldSpace ? worldFrame(*root) : screenFrame(o.engine(), root->scaleFactor());
    // With no canvas above, the recursion ends at the topmost object, which is placed in the
    // screen at one pixel per unit.
    Frame parent = o.parent() ? frameOf(*o.parent(), root) : screenFrame(o.engine(), 1.0f);
    auto* rt = o.get<RectTransform>();
    // An object without a RectTransform passes its parent's frame on unchanged, so it can group
    // widgets without moving them.
    if (!rt) return parent;
    // The parent's layout writes this object's anchors, offset and perhaps width, so it has to run
    // before they are read below. An inactive object is not laid out and keeps the values it has.
    if (o.parent() && o.activeInHierarchy())
        if (auto* layout = enabledOn<VerticalLayout>(*o.parent())) layout->apply();

    // sizeDelta is added to the span between the anchors: in a parent 800 units wide, anchors 0
    // and 1 with a sizeDelta of -40 give 760, while equal anchors give sizeDelta itself.
    Vec2 size{rt->sizeDelta.x + (rt->anchorMax.x - rt->anchorMin.x) * parent.size.x,
              rt->sizeDelta.y + (rt->anchorMax.y - rt->anchorMin.y) * parent.size.y};
    // A parent smaller than the margins would give a negative size, which the sign tests further
    // down would take for mirroring.
    size.x = std::max(size.x, 0.0f);
    size.y = std::max(size.y, 0.0f);

    // Pivot in screen pixels; anchors and offsets are measured y up, the screen y down.
    float refX = lerp(rt->anchorMin.x, rt->anchorMax.x, rt->pivot.x);
    // With both anchors apart, the pivot picks the reference point between them: anchors 0 and 1
    // with pivot 0.5 refer to the parent's middle.
    float refY = lerp(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y);
    float pivotX = parent.px.x + refX * parent.px.w + rt->anchoredPosition.x * parent.unit.x;
    // In a parent 800 pixels high at y 0 with unit 2, a reference of 0.5 and an offset of 10 give
    // 800 - 400 - 20 = 380, so a positive offset moves the widget up.
    float pivotY = parent.px.y + parent.px.h - refY * parent.px.h - rt->anchoredPosition.y * parent.unit.y;

    // Scale is applied after the size is known and about the pivot: it changes the pixels covered
    // and the unit passed to children, but not size.
    Vec3 scale = o.transform().localScale();
    Frame f;
    f.unit = {parent.unit.x * scale.x, parent.unit.y * scale.y};
    f.size = size;
    float w = size.x * f.unit.x;
    float h = size.y * f.unit.y;
    float left = pivotX - rt->pivot.x * w;
    float top = pivotY - (1.0f - rt->pivot.y) * h;
    if (w < 0) {  // a mirrored widget still covers a proper rect
        left += w;
        w = -w;
    }
    if (h < 0) {
        top += h;
        h = -h;
    }
    f.px = {left, top, w, h};
    return f;
}

// Finds the root canvas by climbing first. Code that walks a whole canvas passes the root instead,
// which saves that climb for each object.
Frame frameOf(const Object& o) { return frameOf(o, rootCanvasOf(o)); }

// ---------------------------------------------------------------------------------
// Hit testing

const Graphic* hitGraphic(const Object& o) {
    // The graphic that makes an object touchable; with several, the first enabled one with
    // raycastTarget set decides, and its padding is used.
    for (auto& c : o.components())
        if (auto* g = as<Graphic>(c); g && g->enabled() && g->raycastTarget) return g;
    return nullptr;
}

Rect paddedRect(const Graphic& g, const Frame& f) {
    Rect r = f.px;
    // An empty rect is returned before padding, so negative padding cannot turn an empty widget
    // into a touchable one.
    if (r.empty()) return r;
    float l = g.raycastPaddingLeft * f.unit.x, rt = g.raycastPaddingRight * f.unit.x;
    float t = g.raycastPaddingTop * f.unit.y, b = g.raycastPaddingBottom * f.unit.y;
    // Padding is in canvas units and positive values shrink the rect: 10 on the left at unit 2
    // moves the left edge 20 pixels in. Negative values enlarge it.
    Rect out{r.x + l, r.y + t, r.w - l - rt, r.h - t - b};
    // The sum is not finite as soon as one of its parts is not, so one test covers the four
    // values.
    if (!std::isfinite(out.x + out.y + out.w + out.h)) return {};
    return out;
}

// Hierarchy order (drawing order); the caller reverses for topmost first.
void collectHits(const Object& o, const Canvas* root, Vec2 p, std::vector<Object*>& out) {
    // Returning here drops the whole subtree, and so does the Group test below: a child cannot
    // become touchable again under a Group that lets the pointer through.
    if (!o.activeInHierarchy()) return;
    if (auto* g = enabledOn<Group>(o); g && !g->blocksPointer) return;
    if (const Graphic* g = hitGraphic(o); g && paddedRect(*g, frameOf(o, root)).contains(p))
        out.push_back(const_cast<Object*>(&o));
    for (Object* c : o.children()) collectHits(*c, root, p, out);
}

std::vector<Object*> raycastCanvas(const Object& canvasObject, Vec2 p) {
    std::vector<Object*> out;
    // The object may sit below another canvas, so the frames are measured from the outermost
    // canvas, not from the object the search starts at.
    collectHits(canvasObject, rootCanvasOf(canvasObject), p, out);
    // The walk lists a parent before its children and earlier siblings before later ones, so the
    // reversed list starts with what is drawn last.
    std::reverse(out.begin(), out.end());
    return out;
}

// The first object from `hit` up to its canvas root with an enabled component of type I.
template <class I>
Object* handlerAbove(Object* hit) {
    if (!hit) return nullptr;
    Canvas* root = rootCanvasOf(*hit);
    for (Object* at = hit; at; at = at->parent()) {
        for (auto& c : at->components())
            if (c->enabled() && dynamic_cast<I*>(c.get())) return at;
        // The canvas object itself has just been looked at, so a handler on it still counts;
        // objects above the canvas do not.
        if (root && at == &root->object()) break;
    }
    return nullptr;
}

// Calls `fn` on every enabled component of `o` implementing I. The list is taken
// first: a handler may add components to its own object.
template <class I, class F>
void deliver(Object* o, F fn) {
    if (!o) return;
    std::vector<I*> targets;
    for (auto& c : o->components())
        if (c->enabled())
            if (auto* i = dynamic_cast<I*>(c.get())) targets.push_back(i);
    for (I* i : targets) fn(*i);
}

// ---------------------------------------------------------------------------------
// UTF-8

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Keeps the well-formed, printable code points of typed text: a broken byte or a
// control character from the platform never reaches a name that is sent on.
std::string sanitizeTyped(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp = 0;
        const std::size_t len = text::decode(in, i, cp);
        // The control characters refused here are one byte long, so one step is right for them as
        // well as for a broken byte.
        if (len == 0 || cp < 0x20 || cp == 0x7F) {
            ++i;
            continue;
        }
        out.append(in.substr(i, len));
        i += len;
    }
    return out;
}

// Cuts after `limit` code points (counted by their lead bytes).
void cutToCodePoints(std::string& s, int limit) {
    // A limit of 0 or less means no limit.
    if (limit <= 0) return;
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Only a further lead byte triggers the cut, so the last character kept stays whole: "aéb"
        // with limit 2 is cut at byte 3, after both bytes of "é".
        if (count == limit) {
            s.resize(i);
            return;
        }
        ++count;
    }
}

// Takes the trailing continuation bytes and then their lead byte, so "€" loses its three bytes at
// once; an empty string is left alone.
void popCodePoint(std::string& s) {
    while (!s.empty() && isContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

template <class E>
E enumFrom(int v, E last) {
    // Numbers outside the enum are moved to its nearest end. This relies on the enumerators
    // running from 0 without gaps and on `last` being the highest, so a new enumerator at the end
    // has to be named by the callers.
    return static_cast<E>(std::clamp(v, 0, static_cast<int>(last)));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Canvas

ZB_DESCRIBE(Canvas, Component) {
    // The scale rule passes through a setter that clamps it to the enum, and scaleFactor has a
    // getter alone because it is worked out from the screen.
    t.property("referenceResolution", &Canvas::referenceResolutionV, &Canvas::setReferenceResolutionV)
        .property("scaleRule", &Canvas::scaleRuleV, &Canvas::setScaleRuleV)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("worldSpace", &Canvas::worldSpace)
        .field("worldUnitsPerPixel", &Canvas::worldUnitsPerPixel)
        .field("sortOrder", &Canvas::sortOrder)
        .property("scaleFactor", &Canvas::scaleFactor);
}

// canvases() looks through the system's own list instead of the scene, so a canvas that did not
// report here would be neither hit nor counted.
void Canvas::onCreate() { engine().ui().canvasCreated(*this); }

float Canvas::scaleFactor() const {
    float sw = static_cast<float>(engine().platform().screenWidth());
    float sh = static_cast<float>(engine().platform().screenHeight());
    float rw = referenceResolution.x, rh = referenceResolution.y;
    // Written as a negated test so that a NaN size also ends at scale 1.
    if (!(sw > 0 && sh > 0 && rw > 0 && rh > 0)) return 1.0f;
    float s = 1.0f;
    if (scaleRule == CanvasScale::ShorterSide) {
        // A screen of 1920 by 1080 with a reference of 800 by 600 gives 1080 / 600 = 1.8, and
        // turning the screen on its side gives the same.
        s = std::min(sw, sh) / std::min(rw, rh);
    } else {
        float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // Blending logarithms weighs doubling and halving alike: ratios 2 and 0.5 at match 0.5
        // give 1, where a plain average would give 1.25.
        s = portable::exp(lerp(portable::log(sw / rw), portable::log(sh / rh), match));
    }
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

void Canvas::setScaleRuleV(int v) { scaleRule = enumFrom(v, CanvasScale::ShorterSide); }

// The size that children are laid out in: a screen of 1920 by 1080 at scale 1.8 is about 1067 by
// 600 units.
Vec2 Canvas::size() const { return worldSpace ? referenceResolution : screenFrame(engine(), scaleFactor()).size; }

// A screen canvas covers the whole screen at any scale, so 1 serves here.
Rect Canvas::screenRect() const { return worldSpace ? worldFrame(*this).px : screenFrame(engine(), 1.0f).px; }

// ---------------------------------------------------------------------------------
// RectTransform

ZB_DESCRIBE(RectTransform, Component) {
    t.property("anchorMin", &RectTransform::anchorMinV, &RectTransform::setAnchorMinV)
        .property("anchorMax", &RectTransform::anchorMaxV, &RectTransform::setAnchorMaxV)
        .property("pivot", &RectTransform::pivotV, &RectTransform::setPivotV)
        .property("anchoredPosition", &RectTransform::anchoredPositionV, &RectTransform::setAnchoredPositionV)
        .property("sizeDelta", &RectTransform::sizeDeltaV, &RectTransform::setSizeDeltaV)
        .op("Stretch", &RectTransform::stretch);
}

// Worked out again on each call by climbing to the root canvas. Asking is not free of effects: a
// VerticalLayout on the parent, or further up, rewrites its children's transforms on the way.
Rect RectTransform::screenRect() const { return frameOf(object()).px; }
Vec2 RectTransform::rectSize() const { return frameOf(object()).size; }
Vec2 RectTransform::pixelsPerUnit() const { return frameOf(object()).unit; }
Canvas* RectTransform::canvas() const { return rootCanvasOf(object()); }

// With the anchors at the parent's corners and no extra size, the rect follows the parent at scale
// 1; the pivot is left as it was and no longer matters for the place.
void RectTransform::stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

// ---------------------------------------------------------------------------------
// VerticalLayout

ZB_DESCRIBE(VerticalLayout, Component) {
    t.field("paddingLeft", &VerticalLayout::paddingLeft)
        .field("paddingRight", &VerticalLayout::paddingRight)
        .field("paddingTop", &VerticalLayout::paddingTop)
        .field("paddingBottom", &VerticalLayout::paddingBottom)
        .field("spacing", &VerticalLayout::spacing)
        .field("controlChildWidth", &VerticalLayout::controlChildWidth);
}

// Stacks the active children from the top down in hierarchy order. frameOf calls it whenever it
// measures such a child, so it must give the same result when repeated, and offsets written to
// these children by hand do not last.
void VerticalLayout::apply() const {
    Vec2 inner = frameOf(object()).size;
    float width = std::max(inner.x - paddingLeft - paddingRight, 0.0f);
    float y = paddingTop;
    for (Object* child : object().children()) {
        // Inactive children take no room, so the ones below them move up.
        if (!child->activeSelf()) continue;
        auto* rt = child->get<RectTransform>();
        if (!rt) continue;
        // Both anchors at the parent's top left turn sizeDelta into the child's plain size and
        // make the offsets below count from that corner.
        rt->anchorMin = rt->anchorMax = {0, 1};
        if (controlChildWidth) rt->sizeDelta.x = width;
        float w = rt->sizeDelta.x, h = rt->sizeDelta.y;
        // The offset places the pivot, not the edge: with y at 10, a height of 40 and pivot 0.5 it
        // is -(10 + 20) = -30. With spacing 5 the next child then starts at y = 55.
        rt->anchoredPosition = {paddingLeft + rt->pivot.x * w, -(y + (1.0f - rt->pivot.y) * h)};
        y += h + spacing;
    }
}

// ---------------------------------------------------------------------------------
// Graphics

ZB_DESCRIBE(Graphic, Component) {
    t.field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget)
        .field("raycastPaddingLeft", &Graphic::raycastPaddingLeft)
        .field("raycastPaddingBottom", &Graphic::raycastPaddingBottom)
        .field("raycastPaddingRight", &Graphic::raycastPaddingRight)
        .field("raycastPaddingTop", &Graphic::raycastPaddingTop);
}

Color Graphic::drawColor() const {
    // Only a button on this object or its parent can name this graphic as its target
    // in the game's widgets; looking no further keeps drawing cheap.
    auto tintFrom = [this](const Object* at) -> const Button* {
        if (!at) return nullptr;
        for (auto& comp : at->components())
            if (const Button* b = as<Button>(comp); b && b->targetGraphic.get() == this) return b;
        return nullptr;
    };
    Color c = color;
    const Button* b = tintFrom(&object());
    // A button on the object itself wins; the parent's is asked only when there is none, as for a
    // label inside a button.
    if (!b) b = tintFrom(object().parent());
    if (b) c = multiply(c, b->currentTint());
    // Group fading multiplies alpha alone, after the tint, so a disabled button inside a faded
    // panel shows both effects.
    c.a *= effectiveAlpha(object());
    return c;
}

// Described by hand: the type is UiImage in C++ (engine::Image is pixel data), but
// data files and scripts know it as "Image".
const TypeInfo& UiImage::staticType() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Image";
        i.base = &Graphic::staticType();
        TypeBuilder<UiImage> b(i);
        UiImage::describe(b);
        registerType(i);
        return i;
    }();
    return info;
}

void UiImage::describe(TypeBuilder<UiImage>& t) {
    t.field("sprite", &UiImage::sprite)
        .property("imageType", &UiImage::imageTypeV, &UiImage::setImageTypeV)
        .property("fillMethod", &UiImage::fillMethodV, &UiImage::setFillMethodV)
        .field("fillAmount", &UiImage::fillAmount)
        .field("preserveAspect", &UiImage::preserveAspect)
        .field("pixelsPerUnitMultiplier", &UiImage::pixelsPerUnitMultiplier);
}

// A NaN amount fails the comparison and counts as empty.
float UiImage::fill() const { return fillAmount > 0.0f ? std::min(fillAmount, 1.0f) : 0.0f; }
void UiImage::setImageTypeV(int v) { imageType = enumFrom(v, ImageType::Filled); }
void UiImage::setFillMethodV(int v) { fillMethod = enumFrom(v, FillMethod::Radial360); }

ZB_DESCRIBE(Text, Graphic) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("bestFit", &Text::bestFit)
        .field("minFontSize", &Text::minFontSize)
        .field("bold", &Text::bold)
        .property("align", &Text::alignV, &Text::setAlignV)
        .field("wrap", &Text::wrap)
        .field("outlineColor", &Text::outlineColor)
        .field("outlineWidth", &Text::outlineWidth)
        .field("shadow", &Text::shadow);
}

void Text::setAlignV(int v) { align = enumFrom(v, TextAlign::LowerRight); }

namespace {
// Whole pixels from 1 to 4096: 12.6 gives 13, and infinity gives 4096 because the limit is applied
// before rounding.
int pixelsOf(float v) {
    if (!(v > 1.0f)) return 1;  // NaN too
    return static_cast<int>(std::lround(std::min(v, 4096.0f)));
}
}  // namespace

int Text::drawnPixelSize(const Rect& rect, float pixelsPerUnit) const {
    // The size asked for on this screen, a font size of 24 at 1.5 pixels per unit being 36.
    // Without bestFit it is used even if the text runs over the rect.
    int full = pixelsOf(static_cast<float>(fontSize) * pixelsPerUnit);
    if (!bestFit || text.empty()) return full;
    // A minimum above the font size is lowered to it, so fitting can shrink text but not enlarge
    // it.
    int minimum = std::min(full, pixelsOf(static_cast<float>(minFontSize) * pixelsPerUnit));
    // Measuring text repeatedly is the costly part, so the last answer is kept with the inputs it
    // came from. Anything new that affects the fit has to join both this comparison and the
    // assignment at the end, or a stale size is returned.
    FitMemo& m = fit_;
    if (m.text == text && m.w == rect.w && m.h == rect.h && m.full == full && m.minimum == minimum && m.bold == bold &&
        m.wrap == wrap)
        return m.size;
    Platform& platform = engine().platform();
    // A wrap width of 0 stands for text that is not wrapped.
    int wrapWidth = wrap ? std::max(1, pixelsOf(rect.w)) : 0;
    auto fits = [&](int size) {
        // Half a pixel of slack keeps a rounding difference from costing a whole size.
        Vec2 got = platform.measureText(text, size, bold, wrapWidth);
        return got.x <= rect.w + 0.5f && got.y <= rect.h + 0.5f;
    };
    // The largest size that fits: sizes that fit form a prefix, so halve the range.
    int best = minimum;
    // The full size is tried first, so text that has room needs a single measurement.
    if (fits(full)) {
        best = full;
    } else {
        // With minimum 10, full 20 and 15 the largest that fits, the tries are 14 (fits), 17 (too
        // big), 15 (fits) and 16 (too big), leaving best at 15. If none fits, best stays at the
        // minimum and the text may run over.
        int lo = minimum, hi = full - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            if (fits(mid)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    m = {text, rect.w, rect.h, full, minimum, bold, wrap, best};
    return best;
}

Vec2 Text::drawnSize(const Rect& rect, float pixelsPerUnit) const {
    // The same wrap width as in drawnPixelSize, so the measured size belongs to the layout that
    // was fitted.
    int wrapWidth = wrap ? std::max(1, pixelsOf(rect.w)) : 0;
    return engine().platform().measureText(text, drawnPixelSize(rect, pixelsPerUnit), bold, wrapWidth);
}

// ---------------------------------------------------------------------------------
// Button

ZB_DESCRIBE(Button, Component) {
    t.field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .property("clickable", &Button::clickable)
        .property("listenerCount", &Button::listenerCount)
        .op("Click", &Button::click);
}

void Button::onCreate() {
    // A target set beforehand is kept; otherwise the button tints the graphic on its own object,
    // if there is one.
    if (!targetGraphic) targetGraphic = get<Graphic>();
}

// Events are delivered to enabled components only, so a button disabled while held would miss its
// release and come back looking pressed.
void Button::onDisable() { pressed_ = false; }

// The owner ties the listener to a component's life, and the returned id is what removeListener
// takes.
int Button::addListener(Ref<Component> owner, std::function<void()> fn) {
    return listeners_.add(std::move(owner), std::move(fn));
}

void Button::removeListener(int id) { listeners_.remove(id); }
void Button::removeAllListeners() { listeners_.clear(); }

int Button::bind(Ref<Component> target, std::string operation, Value argument) {
    // Nothing is added for an empty target: the return value 0 tells the caller that there is no
    // binding.
    if (!target) {
        engine().log().warning("button '" + object().name() + "': bound to nothing (" + operation + ")");
        return 0;
    }
    // An unknown operation is reported at once but still bound, so the caller gets an id, and an
    // error at click time is logged by the listener.
    if (!target->type().operation(operation))
        engine().log().warning("button '" + object().name() + "': " + target->type().name + " has no operation '" +
                               operation + "'");
    Component* raw = target.get();
    return listeners_.add(target, [raw, op = std::move(operation), arg = std::move(argument)] {
        // Only called while the owner (raw) lives: the listener list checks it first.
        std::string error = callOperation(*raw, op, arg);
        if (!error.empty()) raw->engine().log().warning("button binding: " + error);
    });
}

// Worked out when asked, so disabling a Group or hiding a panel above takes effect at once without
// telling the button.
bool Button::clickable() const {
    return interactable && enabled() && object().activeInHierarchy() && groupsAllowInteraction(object());
}

void Button::click() {
    // Tested here and not only on the pointer's path, because scripts and bindings reach this
    // through the "Click" operation too.
    if (clickable()) listeners_.invoke();
}

Color Button::currentTint() const {
    // Comes before the pressed test: a press on a disabled button still sets pressed_, but must
    // not show.
    if (!clickable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void Button::onPointerDown(const PointerEventData&) {
    pressed_ = true;
    // A cancelled press released elsewhere gets no click to use the mark up, so the next press
    // clears it; otherwise that press would lose its own click.
    clickCancelled_ = false;
}
void Button::onPointerUp(const PointerEventData&) { pressed_ = false; }
void Button::onPointerClick(const PointerEventData&) {
    // Uses up the mark left by cancelClick, so one long press costs exactly the click of its own
    // release.
    if (clickCancelled_) {
        clickCancelled_ = false;
        return;
    }
    click();
}

// Called by LongPress during the press: the tint goes back at once, and the click that the release
// may still bring is dropped.
void Button::cancelClick() {
    pressed_ = false;
    clickCancelled_ = true;
}

// ---------------------------------------------------------------------------------
// LongPress

ZB_DESCRIBE(LongPress, Component) {
    t.field("seconds", &LongPress::seconds).property("holding", &LongPress::holding).op("Fire", &LongPress::fire);
}

int LongPress::addListener(Ref<Component> owner, std::function<void()> fn) {
    return listeners_.add(std::move(owner), std::move(fn));
}

void LongPress::fire() {
    // Only a running hold has a click still to come. Fired by the operation or a secondary click
    // without one, there is nothing to cancel.
    if (holding_)
        if (Button* b = get<Button>()) b->cancelClick();
    // Cleared before the listeners run, so the next step does not fire the same hold again.
    holding_ = false;
    listeners_.invoke();
}

void LongPress::onPointerDown(const PointerEventData& e) {
    holding_ = true;
    heldFor_ = 0.0f;
    pressedAt_ = e.position;
}

void LongPress::onPointerUp(const PointerEventData&) { holding_ = false; }

// A secondary click stands for the long press and needs no waiting.
void LongPress::onPointerSecondary(const PointerEventData&) { fire(); }

void LongPress::onFrame() {
    if (!holding_) return;
    // A press that moved off its place (a drag, with or without a drag handler to take
    // it) is someone moving the view, not holding this.
    if (engine().ui().dragging() ||
        (engine().input().pointerPosition() - pressedAt_).length() > engine().ui().dragThreshold) {
        // The hold ends for good: moving back to where the press began does not resume it.
        holding_ = false;
        return;
    }
    // Steps run faster than real time at fast-forward; a press is held in real time.
    heldFor_ += kFrameSeconds / static_cast<float>(std::max(1, engine().stepsPerFrame()));
    // At two steps per frame each step adds 1/120 s, so a hold of 0.5 s takes 60 steps, which are
    // the same 30 drawn frames as at normal speed.
    if (heldFor_ >= seconds) fire();
}

// ---------------------------------------------------------------------------------
// Slider

ZB_DESCRIBE(Slider, Component) {
    t.field("value", &Slider::value)
        .field("fill", &Slider::fill)
        .field("knob", &Slider::knob)
        .field("step", &Slider::step)
        .op("SetValue", &Slider::setValue);
}

int Slider::addListener(Ref<Component> owner, std::function<void(float)> fn) {
    return listeners_.add(std::move(owner), std::move(fn));
}

void Slider::setValue(float v) {
    // clamp would let a NaN through, and it would then reach the fill, the knob and the listeners.
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    // Snaps to the nearest multiple: with step 0.25, 0.6 becomes 2.4 steps, then 2, then 0.5. The
    // second clamp is for steps that do not divide 1: with 0.6, a value of 1 rounds to two steps,
    // or 1.2.
    if (step > 0.0f) v = std::clamp(std::round(v / step) * step, 0.0f, 1.0f);
    const bool changed = v != value;
    value = v;
    // Shown even when the value is unchanged, which brings fill and knob in line with a value
    // written directly, and before the listeners, so they find the widgets up to date.
    show();
    if (changed) listeners_.invoke(v);
}

void Slider::show() {
    if (fill) fill->fillAmount = value;
    if (knob) {
        // The knob moves by its horizontal anchors, so its own offset and size are kept and it
        // follows the track when that is resized.
        knob->anchorMin = {value, knob->anchorMin.y};
        knob->anchorMax = {value, knob->anchorMax.y};
    }
}

void Slider::follow(Vec2 screen) {
    auto* rect = get<RectTransform>();
    if (!rect) return;
    const Rect r = rect->screenRect();
    // Prevents a division by zero on a track without width.
    if (!(r.w > 0.0f)) return;
    // On a track starting at x 100 and 200 pixels wide, a pointer at 150 gives 0.25; positions
    // beyond the ends are clamped by setValue.
    setValue((screen.x - r.x) / r.w);
}

// ---------------------------------------------------------------------------------
// InputField

ZB_DESCRIBE(InputField, Component) {
    t.field("text", &InputField::text)
        .field("placeholder", &InputField::placeholder)
        .field("characterLimit", &InputField::characterLimit)
        .field("interactable", &InputField::interactable)
        .field("focused", &InputField::focused)
        .field("textComponent", &InputField::textComponent)
        .op("SetText", &InputField::setText)
        .op("Focus", &InputField::focus)
        .op("Unfocus", &InputField::unfocus);
}

void InputField::onCreate() {
    engine().ui().fieldCreated(*this);
    cutToCodePoints(text, characterLimit);
    // The starting text counts as known, so it raises no change event on the first frame.
    known_ = text;
    show();
}

void InputField::onDisable() { focused = false; }

int InputField::addValueChangedListener(Ref<Component> owner, std::function<void(const std::string&)> fn) {
    return valueChanged_.add(std::move(owner), std::move(fn));
}

void InputField::removeValueChangedListener(int id) { valueChanged_.remove(id); }

int InputField::addSubmitListener(Ref<Component> owner, std::function<void(const std::string&)> fn) {
    return submitted_.add(std::move(owner), std::move(fn));
}

bool InputField::focusable() const {
    return interactable && enabled() && object().activeInHierarchy() && groupsAllowInteraction(object());
}

void InputField::focus() {
    // Refused before the other fields are touched, so a failed attempt leaves the focus where it
    // was.
    if (!focusable()) return;
    // One field takes the keyboard at a time.
    for (InputField* other : scene().findAll<InputField>())
        if (other != this) other->focused = false;
    focused = true;
}

void InputField::onPointerClick(const PointerEventData&) { focus(); }

void InputField::setText(std::string value) { commit(std::move(value)); }

// The one path by which text changes are limited, shown and announced, whether they come from
// setText, the keyboard or a direct write found by handleFrameInput.
void InputField::commit(std::string value) {
    cutToCodePoints(value, characterLimit);
    text = value;
    show();
    // Compared with known_ and not with text: after a direct write text already holds the new
    // value, and the change would go unnoticed.
    if (value == known_) return;
    // Stored before the listeners run, so one that sets the same text again returns at the test
    // above instead of recursing without end.
    known_ = value;
    // A listener may set the text again; it gets its own call with the newer text.
    valueChanged_.invoke(value);
}

void InputField::show() const {
    if (!textComponent) return;
    // The placeholder goes to the text component only; text stays empty, so it cannot be submitted
    // by mistake.
    const std::string& shown = text.empty() ? placeholder : text;
    if (textComponent->text != shown) textComponent->text = shown;
}

void InputField::handleFrameInput() {
    // text can be written without setText, by data or a script; such a write gets its limit and
    // its change event here, on the next pass.
    if (text != known_) commit(text);
    // A field can lose its right to focus while its component stays enabled, for instance when a
    // Group above stops interaction.
    if (focused && !focusable()) focused = false;
    if (focused) {
        Input& input = engine().input();
        std::string typed = sanitizeTyped(input.text());
        // Typed text is added before the keys are handled, so a Backspace in the same frame
        // removes from the end of the new text.
        if (!typed.empty()) commit(text + typed);
        for (const std::string& key : input.keysWentDown()) {
            // Return, or a listener called by an earlier key, may have taken the focus away; the
            // remaining keys are then not for this field.
            if (!focused) break;
            if (key == "Backspace" && !text.empty()) {
                std::string shorter = text;
                popCodePoint(shorter);
                commit(std::move(shorter));
            } else if (key == "Return") {
                // Focus is given up before the submit listeners run, so a listener that calls
                // focus() keeps it.
                focused = false;
                submitted_.invoke(text);
            }
        }
    }
    // Repeated even without input, since placeholder and textComponent can also be changed
    // directly.
    show();
}

// ---------------------------------------------------------------------------------
// Group and hit tester

ZB_DESCRIBE(Group, Component) {
    t.field("alpha", &Group::alpha).field("interactable", &Group::interactable).field("blocksPointer", &Group::blocksPointer);
}

float effectiveAlpha(const Object& object) {
    float a = 1.0f;
    for (const Object* at = &object; at; at = at->parent())
        for (auto& c : at->components())
            if (auto* g = as<Group>(c); g && g->enabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
    return a;
}

// One enabled Group with interactable off blocks everything below it, and a Group further down
// cannot allow it again.
bool groupsAllowInteraction(const Object& object) {
    for (const Object* at = &object; at; at = at->parent())
        for (auto& c : at->components())
            if (auto* g = as<Group>(c); g && g->enabled() && !g->interactable) return false;
    return true;
}

Rect hitRect(const Object& object) {
    const Graphic* g = hitGraphic(object);
    // An object without a touchable graphic has an empty rect, even if its RectTransform has a
    // size.
    if (!g) return {};
    return paddedRect(*g, frameOf(object));
}

// Carries no data: raycastAll skips a canvas whose HitTester is disabled, so its enabled flag is
// the switch.
ZB_DESCRIBE(HitTester, Component) {}
// Marks an object whose rect coveredRects should report.
ZB_DESCRIBE(Cover, Component) {}

// Looks below this object alone, ignoring other canvases that may lie in front and the tester's
// own enabled flag.
std::vector<Object*> HitTester::raycast(Vec2 screen) const { return raycastCanvas(object(), screen); }

// ---------------------------------------------------------------------------------
// UiSystem

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}
UiSystem::~UiSystem() = default;

std::vector<Canvas*> UiSystem::canvases() const {
    // Canvases that are gone leave empty references; they are removed first because the loop below
    // reads each entry's object.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> out;
    const Object* last = nullptr;
    for (const Ref<Canvas>& kept : canvases_) {
        const Object& o = kept->object();
        // An object with two canvases is one entry, as in a scan of the scene.
        if (&o == last || !o.activeInHierarchy()) continue;
        // Comparing with the last object is enough, since canvasCreated keeps the list ordered by
        // object serial and two canvases of one object are therefore neighbours.
        last = &o;
        Canvas* c = canvasOn(o);
        // A nested canvas is left out: the walk from its root reaches its objects already, and
        // they would be hit twice.
        if (c && rootCanvasOf(o) == c) out.push_back(c);
    }
    // Back to front by sortOrder; the stable sort keeps canvases of equal order in serial order,
    // so the result does not vary between calls.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

std::vector<Object*> UiSystem::raycastAll(Vec2 screen) const {
    std::vector<Object*> out;
    auto all = canvases();
    // From the front canvas to the back, with each canvas's hits already topmost first, so the
    // first entry is the object under the pointer.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Object& o = (*it)->object();
        // A canvas without a HitTester is still searched; only a disabled one takes it out.
        if (auto* tester = o.get<HitTester>(); tester && !tester->enabled()) continue;
        auto hits = raycastCanvas(o, screen);
        out.insert(out.end(), hits.begin(), hits.end());
    }
    return out;
}

std::vector<Rect> UiSystem::coveredRects() const {
    std::vector<Rect> out;
    for (Canvas* canvas : canvases()) {
        // World-space canvases belong to the scene and do not count as covering the screen.
        if (!canvas->enabled() || canvas->worldSpace) continue;
        std::vector<Object*> objects;
        canvas->object().collectHierarchy(objects, false);
        for (Object* o : objects) {
            auto* cover = o->get<Cover>();
            // A fully faded cover hides nothing, and the negated comparison leaves out a NaN alpha
            // as well.
            if (!cover || !cover->enabled() || !(effectiveAlpha(*o) > 0.0f)) continue;
            Rect r = frameOf(*o, canvas).px;
            if (!r.empty()) out.push_back(r);
        }
    }
    return out;
}

Object* UiSystem::pressedObject() const { return down_ ? press_.get() : nullptr; }
Object* UiSystem::dragObject() const { return down_ ? drag_.get() : nullptr; }

void UiSystem::processInput() {
    // Held by value, so the loop does not depend on the input's own list while handlers run.
    const std::vector<PointerEvent> events = engine_.input().pointerEvents();
    for (const PointerEvent& e : events) {
        switch (e.type) {
            case PointerEvent::Type::Down: pointerDown(e.position); break;
            case PointerEvent::Type::Move: pointerMove(e.position); break;
            // A real release may bring a click, unlike the one pointerDown makes up for a lost
            // release.
            case PointerEvent::Type::Up: pointerUp(e.position, true); break;
            case PointerEvent::Type::Secondary: secondaryClick(e.position); break;
        }
    }
    // The fields active when the pass begins; one made by a listener waits for the next frame.
    std::erase_if(fields_, [](const Ref<InputField>& f) { return !f; });
    // Pointer events come before this pass, so a field focused by a click also takes the text
    // typed in the same frame.
    fieldPass_.clear();
    for (const Ref<InputField>& f : fields_)
        if (f->object().activeInHierarchy()) fieldPass_.push_back(f);
    // An earlier field's listener may have removed a later field, so each reference is asked again
    // just before use.
    for (const Ref<InputField>& f : fieldPass_)
        if (InputField* field = f.get()) field->handleFrameInput();
}

bool UiSystem::typing() const {
    // The focused flag alone is not enough: it can stay set on a field hidden since its last pass.
    for (const Ref<InputField>& f : fields_)
        if (const InputField* field = f.get(); field && field->focused && field->focusable()) return true;
    return false;
}

InputField* UiSystem::fieldUnder(Vec2 screen) const {
    // As a press finds its handler: the topmost hit, then up to the first handler.
    const auto hits = raycastAll(screen);
    Object* handler = handlerAbove<PointerHandler>(hits.empty() ? nullptr : hits.front());
    // The nearest handler decides: a button lying inside a field's object takes the press itself,
    // so no field is reported there.
    InputField* field = handler ? handler->get<InputField>() : nullptr;
    return field && field->enabled() && field->focusable() ? field : nullptr;
}

void UiSystem::canvasCreated(Canvas& canvas) {
    // The search below reads the serial of the entries it meets, so empty references have to go
    // first.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    auto at = std::upper_bound(canvases_.begin(), canvases_.end(), canvas.object().serial(),
                               [](std::uint64_t serial, const Ref<Canvas>& c) { return serial < c->object().serial(); });
    // Inserted after entries with an equal or lower serial, which keeps the order canvases()
    // relies on.
    canvases_.insert(at, Ref<Canvas>(canvas));
}

void UiSystem::fieldCreated(InputField& field) {
    // Empty references go first here too, and the list stays in serial order, which is the order
    // in which fields take their input.
    std::erase_if(fields_, [](const Ref<InputField>& f) { return !f; });
    auto at = std::upper_bound(fields_.begin(), fields_.end(), field.object().serial(),
                               [](std::uint64_t serial, const Ref<InputField>& f) {
                                   return serial < f->object().serial();
                               });
    fields_.insert(at, Ref<InputField>(field));
}

void UiSystem::pointerDown(Vec2 p) {
    // A second down without an up (a lost release): the old press ends without a click.
    if (down_) pointerUp(lastPosition_, false);
    auto hits = raycastAll(p);
    Object* top = hits.empty() ? nullptr : hits.front();
    press_ = handlerAbove<PointerHandler>(top);
    // Found separately from the press handler: with a button inside a draggable view, the button
    // gets the press and the view the drag.
    drag_ = handlerAbove<DragHandler>(top);
    // The press is recorded in full before a handler runs, so a handler asking for pressedObject()
    // gets this press.
    down_ = true;
    dragging_ = false;
    pressPosition_ = lastPosition_ = p;

    // A press anywhere but on the focused field takes the keyboard away from it.
    for (InputField* field : engine_.scene().findAll<InputField>())
        if (field->focused && &field->object() != press_.get()) field->focused = false;

    PointerEventData ev{p, p, {}};
    deliver<PointerHandler>(press_.get(), [&](PointerHandler& h) { h.onPointerDown(ev); });
}

// Finds its target as a press does but leaves the press state alone, so it can arrive during a
// press without ending it.
void UiSystem::secondaryClick(Vec2 p) {
    auto hits = raycastAll(p);
    Object* target = handlerAbove<PointerHandler>(hits.empty() ? nullptr : hits.front());
    PointerEventData ev{p, p, {}};
    deliver<PointerHandler>(target, [&](PointerHandler& h) { h.onPointerSecondary(ev); });
}

void UiSystem::pointerMove(Vec2 p) {
    // Without a press there is nothing to drag, and movement alone reaches no handler.
    if (!down_) return;
    // The step since the last event has to be taken before lastPosition_ is overwritten on the
    // next line.
    PointerEventData ev{p, pressPosition_, p - lastPosition_};
    lastPosition_ = p;
    // Measured from where the press began, not from the last event, so many small moves add up to
    // a drag.
    if (!dragging_ && drag_ && (p - pressPosition_).length() > dragThreshold) {
        dragging_ = true;
        deliver<DragHandler>(drag_.get(), [&](DragHandler& h) { h.onBeginDrag(ev); });
    }
    // The move that starts a drag is delivered here as well, right after onBeginDrag, so its
    // distance is not lost.
    if (dragging_) deliver<DragHandler>(drag_.get(), [&](DragHandler& h) { h.onDrag(ev); });
}

void UiSystem::pointerUp(Vec2 p, bool deliverClick) {
    if (!down_) return;
    PointerEventData ev{p, pressPosition_, p - lastPosition_};
    // Kept in locals because the members are cleared before the handlers run.
    Object* press = press_.get();
    Object* drag = drag_.get();
    bool dragged = dragging_;
    // What lies under the release is decided before any handler runs: an up handler
    // that hides its own panel must not turn a click into a miss.
    Object* upHandler = nullptr;
    // A drag or a made-up release brings no click, so the search is spared.
    if (deliverClick && !dragged && press) {
        auto hits = raycastAll(p);
        upHandler = handlerAbove<PointerHandler>(hits.empty() ? nullptr : hits.front());
    }
    // Cleared before the handlers are called: they then see no press in progress, and a pointerUp
    // called from one of them returns at once.
    down_ = false;
    dragging_ = false;
    press_ = nullptr;
    drag_ = nullptr;
    lastPosition_ = p;

    deliver<PointerHandler>(press, [&](PointerHandler& h) { h.onPointerUp(ev); });
    // A click needs the release over the same handler as the press. It follows onPointerUp, so a
    // button is no longer drawn pressed when its listeners run.
    if (upHandler && upHandler == press)
        deliver<PointerHandler>(press, [&](PointerHandler& h) { h.onPointerClick(ev); });
    if (dragged) deliver<DragHandler>(drag, [&](DragHandler& h) { h.onEndDrag(ev); });
}

}  // namespace engine

namespace engine {
namespace {
// Known by name from start-up: a script or data file may name a widget type before
// any widget of it has been asked for its description.
[[maybe_unused]] const bool kWidgetTypesKnown = [] {
    // These calls are made for their effect: the first request for a type builds its description,
    // and the returned reference is not needed.
    Canvas::staticType();
    RectTransform::staticType();
    VerticalLayout::staticType();
    // Asks for Graphic's description too, as its base, so Graphic has no line of its own.
    UiImage::staticType();
    Text::staticType();
    Button::staticType();
    InputField::staticType();
    Group::staticType();
    HitTester::staticType();
    Cover::staticType();
    return true;
}();
}  // namespace
}  // namespace engine
