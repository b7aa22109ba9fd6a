// SPDX-License-Identifier: MIT
#include "engine/overlay_ui.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine::overlay {

// Builds the widgets of the engine's own screens out of scene objects. A screen starts from a root
// canvas; boxes are then hung below it, either pinned to one point of the parent or stretched over
// it, and pictures, text and buttons are added to those boxes. The button builders go through the
// same picture and label helpers, so a missing sprite or icon still leaves something to draw. The
// references returned are to components and objects the scene holds.
Object& canvas(Engine& engine, const std::string& name, int sortOrder) {
    Object& o = engine.scene().create(name);
    Canvas& c = o.add<Canvas>();
    c.referenceResolution = {kShortSide * 16.0f / 9.0f, kShortSide};
    c.scaleRule = CanvasScale::ShorterSide;
    c.sortOrder = sortOrder;
    o.add<RectTransform>();
    o.add<HitTester>();
    return o;
}

void setPlace(Object& o, float ax, float ay, float x, float y, float w, float h) {
    auto* r = o.get<RectTransform>();
    if (!r) r = &o.add<RectTransform>();
    // With both anchors on one point nothing stretches, so sizeDelta is the widget's size itself.
    r->anchorMin = r->anchorMax = r->pivot = {ax, ay};
    r->anchoredPosition = {x, y};
    r->sizeDelta = {w, h};
}

void placeTop(Object* o, float x, float top, float w, float h) {
    if (!o) return;
    auto* r = o->get<RectTransform>();
    if (!r) return;
    r->anchorMin = r->anchorMax = r->pivot = {0, 1};
    // Offsets count upwards, so a distance down from the top edge is negated.
    r->anchoredPosition = {x, -top};
    r->sizeDelta = {std::max(w, 0.0f), std::max(h, 0.0f)};
}

Object& node(Object& parent, const std::string& name, float ax, float ay, float x, float y, float w, float h) {
    Object& o = parent.scene().create(name, &parent);
    o.add<RectTransform>();
    setPlace(o, ax, ay, x, y, w, h);
    return o;
}

Object& fill(Object& parent, const std::string& name, float left, float top, float right, float bottom) {
    Object& o = parent.scene().create(name, &parent);
    RectTransform& r = o.add<RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    // Margins 12, 6, 12, 8 give an offset of (0, 1) and a size 24 narrower and 14 lower than the
    // parent; the halved differences assume a centred pivot.
    r.anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    r.sizeDelta = {-(left + right), -(top + bottom)};
    return o;
}

UiImage& image(Object& o, const std::shared_ptr<const Sprite>& sprite, Color fallback) {
    UiImage& i = o.add<UiImage>();
    i.sprite = sprite;
    if (sprite) {
        if (sprite->sliced()) i.imageType = ImageType::Sliced;
    } else {
        // The fallback tints only a picture without a sprite; a sprite keeps the component's own
        // colour.
        i.color = fallback;
    }
    return i;
}

Text& label(Object& o, const std::string& text, int fontSize, TextAlign align, bool bold, Color color) {
    Text& t = o.add<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.align = align;
    t.bold = bold;
    t.color = color;
    t.shadow = true;
    // Long words in a narrow screen shrink rather than spill out of their box.
    t.bestFit = true;
    // Half the size, but never under 8: 28 may shrink to 14, while 15 stops at 8.
    t.minFontSize = fontSize / 2 > 8 ? fontSize / 2 : 8;
    return t;
}

Button& button(Object& o, const OverlayStyle& style, bool accent, const std::string& caption, int fontSize) {
    UiImage& face = image(o, accent ? style.accentButton : style.button, style.buttonFallback);
    Button& b = o.add<Button>();
    b.targetGraphic = face;
    if (!caption.empty()) {
        Text& t = label(fill(o, "Text", 12, 6, 12, 8), caption, fontSize, TextAlign::MiddleCenter, true, style.text);
        // One line only, so a long caption shrinks instead of breaking.
        t.wrap = false;
    }
    return b;
}

Button& roundButton(Object& o, const OverlayStyle& style, const std::shared_ptr<const Sprite>& icon,
                    const std::string& fallbackCaption) {
    UiImage& face = image(o, style.roundButton, style.buttonFallback);
    Button& b = o.add<Button>();
    b.targetGraphic = face;
    if (icon) {
        Object& glyph = fill(o, "Icon", 22, 22, 22, 22);
        UiImage& i = glyph.add<UiImage>();
        i.sprite = icon;
        i.preserveAspect = true;
        // The icon lies over the face, so it must let taps through to it.
        i.raycastTarget = false;
    } else {
        label(fill(o, "Text", 4, 4, 4, 4), fallbackCaption, 40, TextAlign::MiddleCenter, true, style.text);
    }
    return b;
}

}  // namespace engine::overlay
