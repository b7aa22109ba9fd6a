// SPDX-License-Identifier: MIT
#pragma once
// What the engine's own screens (the advert overlays, the desktop share panel) are
// drawn with, and the few builders they share. They live on a canvas of their own
// over the scene, scaled by the screen's shorter side: 720 units across it, so a
// 96-unit button is 48 px on a 360-px-high phone.

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace engine {

class Engine;
class Object;

// The game's look for these screens; any picture left empty is drawn as a plain
// rectangle in the fallback colour.
struct OverlayStyle {
    std::shared_ptr<const Sprite> panel;         // 9-sliced
    std::shared_ptr<const Sprite> button;        // 9-sliced, the plain action
    std::shared_ptr<const Sprite> accentButton;  // 9-sliced, the main action
    std::shared_ptr<const Sprite> roundButton;
    std::shared_ptr<const Sprite> closeIcon;
    Color text{1, 1, 1, 1};
    Color accent = Color::rgba8(255, 214, 90);
    Color panelFallback = Color::rgba8(32, 42, 58, 240);
    Color buttonFallback = Color::rgba8(245, 179, 53);
};

namespace overlay {

inline constexpr float kShortSide = 720.0f;  // canvas units across the screen's shorter side
inline constexpr float kTouch = 96.0f;

// A root canvas drawn above everything of the scene (sortOrder), with its hit tester.
Object& canvas(Engine& engine, const std::string& name, int sortOrder);
// A widget anchored at (ax, ay) of its parent, pivot there too, offset (x, y) up.
Object& node(Object& parent, const std::string& name, float ax, float ay, float x, float y, float w, float h);
// Fills the parent, inset by the margins.
Object& fill(Object& parent, const std::string& name, float left = 0, float top = 0, float right = 0,
             float bottom = 0);
UiImage& image(Object& o, const std::shared_ptr<const Sprite>& sprite, Color fallback);
Text& label(Object& o, const std::string& text, int fontSize, TextAlign align, bool bold, Color color);
// A button face with a caption (or an icon when `icon` is given) on `o`.
Button& button(Object& o, const OverlayStyle& style, bool accent, const std::string& caption, int fontSize);
Button& roundButton(Object& o, const OverlayStyle& style, const std::shared_ptr<const Sprite>& icon,
                    const std::string& fallbackCaption);
void setPlace(Object& o, float ax, float ay, float x, float y, float w, float h);
// Places a child from its panel's top-left corner, y down (nothing without a RectTransform).
void placeTop(Object* o, float x, float top, float w, float h);

}  // namespace overlay
}  // namespace engine
