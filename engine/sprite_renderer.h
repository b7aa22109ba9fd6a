// SPDX-License-Identifier: MIT
#pragma once
// Draws a sprite at its object's transform. Sorting: lower `sortingOrder` first; within
// one order, objects higher on the screen first, so lower ones stand in front.
//
// A `figure` is a top-down unit (soldier, vehicle, shooter) drawn with its nose along
// the heading its 3D rotation gives: turns about x and y show as a visible turn on the
// map instead of a sprite squashed edge-on.

#include <memory>

#include "engine/component.h"
#include "engine/sprite.h"

namespace engine {

class SpriteRenderer final : public Component {
    ZB_COMPONENT(SpriteRenderer)
public:
    std::shared_ptr<const Sprite> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool figure = false;
    // Heading of a figure whose rotation points at the viewer (no turn yet).
    float restHeadingDegrees = -90.0f;

    // The direction a figure faces on the map, degrees (0 = +x), from its world rotation.
    float figureHeadingDegrees() const;
    const std::string& spriteName() const;
};

// The heading of a top-down figure with world rotation `r`: the figure's back axis
// (0, 0, 1) turned by r, with its depth folded into up/down (a tilt back reads as
// facing up). `rest` is used when the rotation leaves no clear heading.
float figureHeading(Quat r, float restDegrees);

}  // namespace engine
