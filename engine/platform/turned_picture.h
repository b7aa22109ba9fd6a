// SPDX-License-Identifier: MIT
#pragma once
// A picture turned and scaled on the CPU once, so that drawing it is a plain copy of
// whole pixels: a rasterizer pays for a turned quad at every pixel of every frame
// (SDL's software renderer several times what a copy costs), and a copy draws the same
// pixels through the GPU renderer and the software one alike.
//
// Each output pixel averages a few bilinear samples of the picture with their colours
// weighted by their alpha, so edges blend into transparency instead of darkening, and
// a picture made much smaller than its texels does not shimmer. The result is cut to
// the pixels that show (a blended copy pays for clear ones too).

#include "engine/sprite.h"

namespace engine::platform {

struct TurnedPicture {
    Image image;            // straight alpha, like every Image
    int pivotX = 0, pivotY = 0;  // the pixel corner the picture's pivot lands on (may lie outside it)
};

// `source` turned counter-clockwise (as seen on screen) by `degrees` about its pivot
// (0..1 from the left and from the bottom) and scaled to `scaleX` x `scaleY` output
// pixels per texel; a negative scale mirrors that axis. An empty image for a malformed
// picture or a scale that is zero or not finite.
TurnedPicture turnPicture(const Image& source, Vec2 pivot, float degrees, float scaleX, float scaleY);

}  // namespace engine::platform
