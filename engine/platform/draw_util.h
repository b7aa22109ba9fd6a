// SPDX-License-Identifier: MIT
#pragma once
// Small drawing helpers shared by the world and UI passes: colour to bytes, float
// edges to whole pixels, and textured quads through SDL_RenderGeometry.

#include <cstdint>

#include <SDL.h>

#include "engine/math.h"
#include "engine/sprite.h"

namespace engine::platform {

// 0..1 to 0..255, clamped; NaN gives 0.
Uint8 toByte(float v);
// The colour with its alpha multiplied by `alpha` (a group fading a whole panel).
SDL_Color toColor(Color c, float alpha);
// A float pixel coordinate rounded to a whole pixel, clamped far off screen so no
// huge or non-finite value ever reaches an int conversion.
int toPixel(float v);
// The whole-pixel rect between float edges: neighbours that share an edge share
// the pixel column, leaving no gap and no overlap.
SDL_Rect snapRect(float x0, float y0, float x1, float y1);

// The texels of a picture that can show: the rect around every texel with any alpha,
// grown by one texel on each side (bilinear filtering reaches a sample point up to a
// texel and a half from a texel's corner), within the picture. A pixel whose sample
// point falls outside reads only transparent texels and keeps its colour. False when
// no texel has any alpha (or the picture is malformed).
bool visibleTexels(const Image& image, SDL_Rect& out);

// True for SDL's software renderer (and for none at all).
bool softwareRenderer(SDL_Renderer* renderer);

// The texture format pictures are uploaded in for this renderer: the byte order of a
// window's own pixels (B, G, R, A) on the software renderer, whose blended copies
// between two formats of the same order take a fast path and between two others a
// slow generic one; RGBA, as the pictures are made, on a GPU.
Uint32 pictureFormat(SDL_Renderer* renderer);
// RGBA bytes into `format` (pictureFormat's), in place.
void toPictureFormat(std::uint8_t* pixels, std::size_t bytes, Uint32 format);

// A number no other picture uploaded in this process has: what tells two contents of
// the same texture rect apart (an atlas slot handed to another picture, a label
// painted anew) where a texture pointer cannot.
std::uint64_t newContentSerial();

// A texture stretched over any four screen points, in order top-left, top-right,
// bottom-right, bottom-left of the picture; `uv` gives the matching texture
// coordinates (the whole texture when null).
void drawQuad(SDL_Renderer* r, SDL_Texture* tex, const SDL_FPoint quad[4], SDL_Color c, const SDL_FPoint* uv = nullptr);

}  // namespace engine::platform
