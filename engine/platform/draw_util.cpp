// SPDX-License-Identifier: MIT
#include "engine/platform/draw_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

namespace engine::platform {

// Turns float colours and coordinates into the bytes and whole pixels SDL takes, finds the part of
// a picture worth drawing, and picks and applies the byte order for uploads. Pixels pass through
// toPictureFormat() with the format pictureFormat() chose for the same renderer, so texture and
// data agree. Apart from the serial counter, nothing is kept between calls.
Uint8 toByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<Uint8>(v * 255.0f + 0.5f);
}

SDL_Color toColor(Color c, float alpha) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a * alpha)}; }

int toPixel(float v) {
    // std::clamp would let NaN through to lround, whose result is then unspecified.
    if (std::isnan(v)) return 0;
    constexpr float kFar = 1.0e7f;
    return static_cast<int>(std::lround(std::clamp(v, -kFar, kFar)));
}

SDL_Rect snapRect(float x0, float y0, float x1, float y1) {
    // Edges are rounded, not widths: 0 to 10.4 and 10.4 to 20.8 become columns 0 to 10 and 10 to
    // 21.
    int l = toPixel(std::min(x0, x1)), r = toPixel(std::max(x0, x1));
    int t = toPixel(std::min(y0, y1)), b = toPixel(std::max(y0, y1));
    return {l, t, r - l, b - t};
}

bool visibleTexels(const Image& img, SDL_Rect& out) {
    const int w = img.width, h = img.height;
    if (w <= 0 || h <= 0 || img.rgba.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u) return false;
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = img.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4u;
        for (int x = 0; x < w; ++x) {
            if (row[static_cast<std::size_t>(x) * 4u + 3u] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return false;
    // The right and bottom ends are exclusive: visible columns 3 to 5 of 10 give left 2 and right
    // 7, a width of 5.
    int left = std::max(0, minX - 1), right = std::min(w, maxX + 2);
    int top = std::max(0, minY - 1), bottom = std::min(h, maxY + 2);
    out = {left, top, right - left, bottom - top};
    return true;
}

bool softwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return !renderer || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
}

Uint32 pictureFormat(SDL_Renderer* renderer) {
    // A null renderer counts as software above, yet gets RGBA here.
    return renderer && softwareRenderer(renderer) ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32;
}

void toPictureFormat(std::uint8_t* pixels, std::size_t bytes, Uint32 format) {
    if (format != SDL_PIXELFORMAT_BGRA32) return;
    // Swapping red and blue is its own inverse, so a buffer must pass through once.
    for (std::size_t i = 0; i + 3 < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

std::uint64_t newContentSerial() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the number only has to be unique, and orders no other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void drawQuad(SDL_Renderer* r, SDL_Texture* tex, const SDL_FPoint quad[4], SDL_Color c, const SDL_FPoint* uv) {
    static const SDL_FPoint whole[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (!uv) uv = whole;
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {quad[i], c, uv[i]};
    // The vertex colour carries the tint here; a leftover texture tint would apply twice.
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, tex, v, 4, indices, 6);
}

}  // namespace engine::platform
