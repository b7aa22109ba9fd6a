// SPDX-License-Identifier: MIT
#include "engine/sprite_renderer.h"

#include <cmath>

namespace engine {

ZB_DESCRIBE(SpriteRenderer, Component) {
    t.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("figure", &SpriteRenderer::figure)
        .field("restHeadingDegrees", &SpriteRenderer::restHeadingDegrees);
}

const std::string& SpriteRenderer::spriteName() const {
    // Returned by reference, so the empty name must outlive the call.
    static const std::string none;
    return sprite ? sprite->name : none;
}

float figureHeading(Quat r, float restDegrees) {
    Vec3 b = r.rotate({0, 0, 1});
    // Depth can cancel height: b = (0.1, 0.7, -0.7) folds to (0.1, 0), whose squared length 0.01
    // is under 0.04, so the rest heading is used. A vector that short would let tiny turns swing
    // the angle widely.
    float hx = b.x, hy = b.y + b.z;
    // No rotation at all leaves (0, 1): that is the rest pose, not "facing up".
    if (sameRotation(r, Quat::identity()) || (hx * hx + hy * hy) < 0.04f) return restDegrees;
    return std::atan2(hy, hx) * kRadToDeg;
}

float SpriteRenderer::figureHeadingDegrees() const { return figureHeading(transform().rotation(), restHeadingDegrees); }

}  // namespace engine
