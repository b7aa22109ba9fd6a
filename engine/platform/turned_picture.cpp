// SPDX-License-Identifier: MIT
#include "engine/platform/turned_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine::platform {

namespace {

// Pictures larger than this on a side after scaling are refused: a figure is a few
// dozen pixels, and a bad scale must not ask for gigabytes.
constexpr float kLargestSide = 4096.0f;

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

// The picture at a point in texel units (0..w over its width, top row at 0),
// bilinear with its edge texels repeated up to its border, as a GPU samples a quad's
// texture clamped to its edge; transparent outside the picture, which the quad would
// not cover. A magnified picture so keeps the sharp border it has drawn as a quad.
Premultiplied sample(const Image& img, float x, float y) {
    Premultiplied out;
    const float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
    if (!(x >= 0.0f && x < W && y >= 0.0f && y < H)) return out;
    const float fx = std::clamp(x - 0.5f, 0.0f, W - 1.0f), fy = std::clamp(y - 0.5f, 0.0f, H - 1.0f);
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    for (int j = 0; j < 2; ++j) {
        const int yy = std::min(y0 + j, img.height - 1);
        const float wy = j == 0 ? 1.0f - ty : ty;
        for (int i = 0; i < 2; ++i) {
            const int xx = std::min(x0 + i, img.width - 1);
            const float w = (i == 0 ? 1.0f - tx : tx) * wy;
            if (w == 0.0f) continue;
            const std::uint8_t* p =
                img.rgba.data() + (static_cast<std::size_t>(yy) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(xx)) * 4u;
            const float a = static_cast<float>(p[3]) * w;
            out.r += static_cast<float>(p[0]) * a;
            out.g += static_cast<float>(p[1]) * a;
            out.b += static_cast<float>(p[2]) * a;
            out.a += a;
        }
    }
    return out;
}

std::uint8_t byteOf(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

TurnedPicture turnPicture(const Image& src, Vec2 pivot, float degrees, float scaleX, float scaleY) {
    TurnedPicture out;
    const std::size_t need = static_cast<std::size_t>(std::max(src.width, 0)) * static_cast<std::size_t>(std::max(src.height, 0)) * 4u;
    if (src.width <= 0 || src.height <= 0 || src.rgba.size() < need) return out;
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX == 0.0f || scaleY == 0.0f || !std::isfinite(degrees))
        return out;
    const float W = static_cast<float>(src.width), H = static_cast<float>(src.height);
    if (std::fabs(scaleX) * W > kLargestSide || std::fabs(scaleY) * H > kLargestSide) return out;
    const float rad = degrees * 0.017453292519943295f;
    const float c = std::cos(rad), s = std::sin(rad);

    // The picture's corners around the pivot, in output pixels with y up, turned.
    const float left = -pivot.x * W * scaleX, right = (1.0f - pivot.x) * W * scaleX;
    const float bottom = -pivot.y * H * scaleY, top = (1.0f - pivot.y) * H * scaleY;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (float lx : {left, right})
        for (float ly : {bottom, top}) {
            const float X = lx * c - ly * s, Y = -(lx * s + ly * c);  // y down on screen
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
        }
    // A pixel of margin: the samples near an edge reach half a texel past it.
    const int x0 = static_cast<int>(std::floor(minX)) - 1, y0 = static_cast<int>(std::floor(minY)) - 1;
    const int x1 = static_cast<int>(std::ceil(maxX)) + 1, y1 = static_cast<int>(std::ceil(maxY)) + 1;
    out.image.width = x1 - x0;
    out.image.height = y1 - y0;
    out.pivotX = -x0;
    out.pivotY = -y0;
    out.image.rgba.assign(static_cast<std::size_t>(out.image.width) * static_cast<std::size_t>(out.image.height) * 4u, 0);

    // Samples per pixel along each axis: one where the picture keeps its size or
    // grows, more where it shrinks, so every texel still counts.
    const float shrink = 1.0f / std::min(std::fabs(scaleX), std::fabs(scaleY));
    const int n = std::clamp(static_cast<int>(std::ceil(shrink - 1e-3f)), 1, 4);
    const float step = 1.0f / static_cast<float>(n);
    const float perSample = 1.0f / static_cast<float>(n * n);
    const float ix = 1.0f / scaleX, iy = 1.0f / scaleY;
    for (int j = 0; j < out.image.height; ++j) {
        for (int i = 0; i < out.image.width; ++i) {
            Premultiplied acc;
            for (int sj = 0; sj < n; ++sj) {
                for (int si = 0; si < n; ++si) {
                    const float X = static_cast<float>(i + x0) + (static_cast<float>(si) + 0.5f) * step;
                    const float Y = static_cast<float>(j + y0) + (static_cast<float>(sj) + 0.5f) * step;
                    const float u = X, v = -Y;  // y up
                    const float lx = u * c + v * s, ly = -u * s + v * c;
                    const float tx = pivot.x * W + lx * ix;
                    const float ty = H - (pivot.y * H + ly * iy);
                    const Premultiplied p = sample(src, tx, ty);
                    acc.r += p.r;
                    acc.g += p.g;
                    acc.b += p.b;
                    acc.a += p.a;
                }
            }
            if (acc.a <= 0.0f) continue;
            std::uint8_t* px = out.image.rgba.data() +
                               (static_cast<std::size_t>(j) * static_cast<std::size_t>(out.image.width) + static_cast<std::size_t>(i)) * 4u;
            px[0] = byteOf(acc.r / acc.a);
            px[1] = byteOf(acc.g / acc.a);
            px[2] = byteOf(acc.b / acc.a);
            px[3] = byteOf(acc.a * perSample);
        }
    }
    // Only the pixels that show: a blended copy pays for every pixel it covers, clear
    // ones too, and a turned picture's corners are mostly clear.
    int minCol = out.image.width, maxCol = -1, minRow = out.image.height, maxRow = -1;
    for (int j = 0; j < out.image.height; ++j)
        for (int i = 0; i < out.image.width; ++i)
            if (out.image.rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(out.image.width) + static_cast<std::size_t>(i)) * 4u + 3u]) {
                minCol = std::min(minCol, i);
                maxCol = std::max(maxCol, i);
                minRow = std::min(minRow, j);
                maxRow = std::max(maxRow, j);
            }
    if (maxCol < 0) {
        // Nothing shows: one clear pixel at the pivot, so the caller still has a picture.
        out.image.width = out.image.height = 1;
        out.image.rgba.assign(4, 0);
        out.pivotX = out.pivotY = 0;
        return out;
    }
    if (minCol > 0 || minRow > 0 || maxCol + 1 < out.image.width || maxRow + 1 < out.image.height) {
        Image cropped;
        cropped.width = maxCol - minCol + 1;
        cropped.height = maxRow - minRow + 1;
        cropped.rgba.resize(static_cast<std::size_t>(cropped.width) * static_cast<std::size_t>(cropped.height) * 4u);
        for (int j = 0; j < cropped.height; ++j) {
            const std::uint8_t* from = out.image.rgba.data() +
                                       (static_cast<std::size_t>(j + minRow) * static_cast<std::size_t>(out.image.width) + static_cast<std::size_t>(minCol)) * 4u;
            std::copy(from, from + static_cast<std::size_t>(cropped.width) * 4u,
                      cropped.rgba.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(cropped.width) * 4u);
        }
        out.image = std::move(cropped);
        out.pivotX -= minCol;
        out.pivotY -= minRow;
    }
    return out;
}

}  // namespace engine::platform
