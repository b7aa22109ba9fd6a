// SPDX-License-Identifier: MIT
#pragma once
// Small builders for UI trees, so scene code reads as a layout: where a widget sits
// (anchored to a corner, an edge or the centre of its parent, in canvas units of the
// 1280x720 reference screen) and what it shows.

#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace content::ui {

// Where a widget sits in its parent: an anchor point (0..1 from the bottom-left) that
// is also its pivot, an offset from it (y up) and a size.
struct Place {
    engine::Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    engine::Vec2 position{}, size{100, 100};
};
Place at(float ax, float ay, float x, float y, float w, float h);
// Fills the parent, inset by the given margins.
Place fill(float left = 0, float top = 0, float right = 0, float bottom = 0);

engine::Object& canvas(engine::Engine& e, const std::string& name, int sortOrder);
engine::Object& node(engine::Object& parent, const std::string& name, const Place& place);
engine::UiImage& image(engine::Object& parent, const std::string& name, const Place& place,
                       const std::string& sprite, engine::Color color = {1, 1, 1, 1});
engine::Text& label(engine::Object& parent, const std::string& name, const Place& place, const std::string& text,
                    int fontSize, engine::TextAlign align = engine::TextAlign::MiddleCenter, bool bold = true,
                    engine::Color color = {1, 1, 1, 1});
// A button: an image (sliced when the sprite has borders) with an optional caption.
engine::Button& button(engine::Object& parent, const std::string& name, const Place& place,
                       const std::string& sprite, const std::string& caption = "", int fontSize = 26);
// An icon on a button face.
engine::UiImage& icon(engine::Object& parent, const std::string& name, const std::string& sprite, float size);

}  // namespace content::ui
