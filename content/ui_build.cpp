// SPDX-License-Identifier: MIT
#include "content/ui_build.h"

#include "content/assets.h"

namespace content::ui {

using namespace engine;

// Both anchors coincide, so the size counts as the widget's full size. With at(1, 1, -10, -10,
// 200, 50) the top right corner sits 10 units inside the parent's top right corner.
Place at(float ax, float ay, float x, float y, float w, float h) {
    Place p;
    p.anchorMin = p.anchorMax = p.pivot = {ax, ay};
    p.position = {x, y};
    p.size = {w, h};
    return p;
}

// The anchors span the parent, so the size is a difference from the parent's, and the position
// shifts the centre by half the imbalance of the margins. fill(8, 4, 8, 6) gives size (-16, -10)
// and position (0, 1): 16 narrower, 10 lower and one unit up.
Place fill(float left, float top, float right, float bottom) {
    Place p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    p.position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    p.size = {-(left + right), -(top + bottom)};
    return p;
}

Object& canvas(Engine& e, const std::string& name, int sortOrder) {
    Object& o = e.scene().create(name);
    Canvas& c = o.add<Canvas>();
    c.sortOrder = sortOrder;
    o.add<RectTransform>();
    o.add<HitTester>();
    return o;
}

Object& node(Object& parent, const std::string& name, const Place& place) {
    Object& o = parent.scene().create(name, &parent);
    RectTransform& r = o.add<RectTransform>();
    r.anchorMin = place.anchorMin;
    r.anchorMax = place.anchorMax;
    r.pivot = place.pivot;
    r.anchoredPosition = place.position;
    r.sizeDelta = place.size;
    return o;
}

UiImage& image(Object& parent, const std::string& name, const Place& place, const std::string& spriteName,
               Color color) {
    Object& o = node(parent, name, place);
    UiImage& img = o.add<UiImage>();
    if (!spriteName.empty()) {
        img.sprite = sprite(o.engine(), spriteName);
        // An empty name leaves the image without a sprite, showing its colour alone; the sprite is
        // tested before its borders are asked for.
        if (img.sprite && img.sprite->sliced()) img.imageType = ImageType::Sliced;
    }
    img.color = color;
    return img;
}

Text& label(Object& parent, const std::string& name, const Place& place, const std::string& text, int fontSize,
            TextAlign align, bool bold, Color color) {
    Object& o = node(parent, name, place);
    Text& t = o.add<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.align = align;
    t.bold = bold;
    t.color = color;
    t.shadow = true;
    return t;
}

Button& button(Object& parent, const std::string& name, const Place& place, const std::string& spriteName,
               const std::string& caption, int fontSize) {
    UiImage& face = image(parent, name, place, spriteName);
    Button& b = face.object().add<Button>();
    b.targetGraphic = face;
    // The caption is a child of the face, so it moves and resizes with the button.
    if (!caption.empty()) label(face.object(), "Text", fill(8, 4, 8, 6), caption, fontSize);
    return b;
}

UiImage& icon(Object& parent, const std::string& name, const std::string& spriteName, float size) {
    UiImage& i = image(parent, name, at(0.5f, 0.5f, 0, 0, size, size), spriteName);
    // Pointer hits pass through the picture to the button beneath it.
    i.raycastTarget = false;
    // A picture that is not square fits inside the size by size box undistorted.
    i.preserveAspect = true;
    return i;
}

}  // namespace content::ui
