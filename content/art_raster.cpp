// SPDX-License-Identifier: MIT
#include "content/art_raster.h"

namespace content::art::raster {

namespace {

// Does the per-pixel arithmetic of the rasteriser: lattice noise, signed distances for the larger
// shapes, pixel blending and operations on whole canvases. A shape's dist() gives fill() a
// coverage, fill() hands it to Canvas::put, and put mixes the colour into premultiplied floats.
// The layer operations then work on whole canvases, and toBitmap() divides the alpha back out.
// Blur and shadow share one plane blur built from running sums, and finishFigure() chains outline,
// shadow and composite in the order they depend on. Nothing here keeps state between calls, so
// equal inputs give equal pixels.
float hashToUnit(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                      seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFFu) / 8388607.5f - 1.0f;
}

// Eases t from 0 to 1 with zero slope and curvature at both ends, so neighbouring noise cells join
// without a crease.
float fade5(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

// Blends the hashes of the four lattice corners round the point. Flooring, not truncating, keeps
// negative coordinates right: -0.25 falls in cell -1 with fraction 0.75.
float noise(float x, float y, std::uint32_t seed) {
    const int ix = ifloor(x), iy = ifloor(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float u = fade5(fx), v = fade5(fy);
    const float a = hashToUnit(ix, iy, seed), b = hashToUnit(ix + 1, iy, seed);
    const float c = hashToUnit(ix, iy + 1, seed), d = hashToUnit(ix + 1, iy + 1, seed);
    return lerp(lerp(a, b, u), lerp(c, d, u), v);
}

// Divides by the sum of the weights, so the result stays within -1..1 for any number of octaves;
// three give a norm of 0.5 + 0.25 + 0.125 = 0.875. At least one octave is required, or norm would
// be zero.
float fbm(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * amp;
        norm += amp;
        // A slight turn per octave hides the lattice.
        const float nx = x * 1.6f - y * 1.2f, ny = x * 1.2f + y * 1.6f;
        // Both new values are computed before x changes, because ny needs the old x. The step
        // doubles the frequency while turning by about 37 degrees.
        x = nx;
        y = ny;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Estimates the distance from the scaled length k0 and its gradient k1. It is exact for a circle
// and on the axes: with radii 4 and 2, a point 6 along the long axis gives 1.5 * 0.5 / 0.375 = 2.
float Ellipse::dist(float x, float y) const {
    const float dx = x - cx, dy = y - cy;
    const float px = dx * cs + dy * sn, py = -dx * sn + dy * cs;
    const float ax = std::max(rx, 0.01f), ay = std::max(ry, 0.01f);
    const float k0 = len2(px / ax, py / ay);
    const float k1 = len2(px / (ax * ax), py / (ay * ay));
    // At the centre the gradient vanishes, so the division is replaced by the depth to the nearest
    // edge.
    if (k1 <= 1e-6f) return -std::min(ax, ay);
    return k0 * (k0 - 1.0f) / k1;
}

// Folds the point into one quadrant and measures from the centre of the corner arc. With half
// sizes 10 and 5 and radius 3, a point at (12, 0) has qx = 5 and lies 5 - 3 = 2 outside. The
// radius is capped at the shorter half side.
float RoundRect::dist(float x, float y) const {
    const float dx = x - cx, dy = y - cy;
    const float px = std::fabs(dx * cs + dy * sn), py = std::fabs(-dx * sn + dy * cs);
    const float r = std::min(radius, std::min(hw, hh));
    const float qx = px - (hw - r), qy = py - (hh - r);
    const float outside = len2(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Projects the point onto the segment and subtracts the radius interpolated at that place. A
// segment of zero length acts as a circle of radius r0.
float Capsule::dist(float x, float y) const {
    const float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    const float l2 = bax * bax + bay * bay;
    const float t = l2 > 0 ? clamp01((pax * bax + pay * bay) / l2) : 0.0f;
    return len2(pax - bax * t, pay - bay * t) - lerp(r0, r1, t);
}

float Polygon::dist(float x, float y) const {
    const std::size_t n = xy.size() / 2;
    // Fewer than three corners enclose nothing; the huge distance makes fill() skip the pixel.
    if (n < 3) return 1e9f;
    float best = 1e18f;
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
        const float l2 = ex * ex + ey * ey;
        const float t = l2 > 0 ? clamp01((wx * ex + wy * ey) / l2) : 0.0f;
        const float qx = wx - ex * t, qy = wy - ey * t;
        best = std::min(best, qx * qx + qy * qy);
        // Even-odd crossing test, so winding does not matter. The two unequal comparisons count a
        // shared corner once and also rule out yi == yj, which keeps the division valid.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    const float d = std::sqrt(best);
    return (inside ? -d : d) - round;
}

// With no points the box stays inverted, and fill() then loops over nothing.
Box Polygon::bounds() const {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        b.x0 = std::min(b.x0, xy[i]);
        b.x1 = std::max(b.x1, xy[i]);
        b.y0 = std::min(b.y0, xy[i + 1]);
        b.y1 = std::max(b.y1, xy[i + 1]);
    }
    return {b.x0 - round, b.y0 - round, b.x1 + round, b.y1 + round};
}

// Does no bounds check: the caller must pass a pixel inside the canvas, as fill() does by clipping
// first. The stored values are premultiplied, so the incoming straight colour is multiplied by its
// coverage here.
void Canvas::put(int x, int y, Color c, float cover, Blend mode) {
    float* p = at(x, y);
    const float sa = clamp01(c.a * cover);
    switch (mode) {
    case Blend::Over: {
        const float k = 1.0f - sa;
        p[0] = c.r * sa + p[0] * k;
        p[1] = c.g * sa + p[1] * k;
        p[2] = c.b * sa + p[2] * k;
        p[3] = sa + p[3] * k;
        break;
    }
    case Blend::Add:
        p[0] = std::min(1.0f, p[0] + c.r * sa);
        p[1] = std::min(1.0f, p[1] + c.g * sa);
        p[2] = std::min(1.0f, p[2] + c.b * sa);
        p[3] = p[3] + sa * (1.0f - p[3]);
        break;
    case Blend::Erase: {
        const float k = 1.0f - sa;
        for (int i = 0; i < 4; ++i) p[i] *= k;
        break;
    }
    case Blend::Atop: {
        // Scaling by the alpha already present and leaving p[3] alone confines the paint to what
        // is drawn: an empty pixel stays empty.
        const float k = 1.0f - sa, da = p[3];
        p[0] = c.r * sa * da + p[0] * k;
        p[1] = c.g * sa * da + p[1] * k;
        p[2] = c.b * sa * da + p[2] * k;
        break;
    }
    }
}

Bitmap Canvas::toBitmap() const {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.rgba.resize(px.size());
    auto to8 = [](float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); };
    for (std::size_t i = 0; i < px.size(); i += 4) {
        const float a = clamp01(px[i + 3]);
        // Alpha below half an 8-bit step would round to 0 anyway, and skipping it avoids dividing
        // by zero.
        if (a < 0.5f / 255.0f) {
            b.rgba[i] = b.rgba[i + 1] = b.rgba[i + 2] = b.rgba[i + 3] = 0;
            continue;
        }
        const float inv = 1.0f / a;
        b.rgba[i] = to8(px[i] * inv);
        b.rgba[i + 1] = to8(px[i + 1] * inv);
        b.rgba[i + 2] = to8(px[i + 2] * inv);
        b.rgba[i + 3] = to8(a);
    }
    return b;
}

void composite(Canvas& dst, const Canvas& src, int dx, int dy, float opacity) {
    for (int y = 0; y < src.h; ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= dst.h) continue;
        for (int x = 0; x < src.w; ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= dst.w) continue;
            const float* s = src.at(x, y);
            const float sa = s[3] * opacity;
            if (sa <= 0.0f) continue;
            float* d = dst.at(tx, ty);
            const float k = 1.0f - sa;
            d[0] = s[0] * opacity + d[0] * k;
            d[1] = s[1] * opacity + d[1] * k;
            d[2] = s[2] * opacity + d[2] * k;
            d[3] = sa + d[3] * k;
        }
    }
}

void drawImage(Canvas& dst, const Canvas& src, float cx, float cy, float angle, float scale, float opacity) {
    if (scale <= 0.0f || src.w == 0 || src.h == 0) return;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float hw = static_cast<float>(src.w) * 0.5f, hh = static_cast<float>(src.h) * 0.5f;
    // Half the diagonal, scaled, covers the picture at any angle; the extra pixel leaves room for
    // the blended edge.
    const float ext = std::hypot(hw, hh) * scale + 1.0f;
    const int x0 = std::max(0, ifloor(cx - ext)), x1 = std::min(dst.w - 1, ifloor(cx + ext));
    const int y0 = std::max(0, ifloor(cy - ext)), y1 = std::min(dst.h - 1, ifloor(cy + ext));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            // Inverse turn, then sample between pixel centres.
            const float sx = (dx * cs + dy * sn) / scale + hw - 0.5f;
            const float sy = (-dx * sn + dy * cs) / scale + hh - 0.5f;
            if (sx <= -1.0f || sy <= -1.0f || sx >= static_cast<float>(src.w) || sy >= static_cast<float>(src.h))
                continue;
            const int ix = ifloor(sx), iy = ifloor(sy);
            const float fx = sx - static_cast<float>(ix), fy = sy - static_cast<float>(iy);
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the column and bit 1 the row. Neighbours outside src add
                // nothing, so the picture's border fades out instead of repeating.
                const int qx = ix + (k & 1), qy = iy + (k >> 1);
                if (qx < 0 || qy < 0 || qx >= src.w || qy >= src.h) continue;
                const float wgt = ((k & 1) ? fx : 1.0f - fx) * ((k >> 1) ? fy : 1.0f - fy);
                const float* s = src.at(qx, qy);
                for (int i = 0; i < 4; ++i) acc[i] += s[i] * wgt;
            }
            const float sa = acc[3] * opacity;
            if (sa <= 0.0f) continue;
            float* d = dst.at(x, y);
            const float k = 1.0f - clamp01(sa);
            for (int i = 0; i < 3; ++i) d[i] = acc[i] * opacity + d[i] * k;
            d[3] = clamp01(sa) + d[3] * k;
        }
    }
}

namespace {

// One running-sum box pass over n samples spaced by stride floats, zero outside.
void boxLine(float* data, int n, std::size_t stride, int r, std::vector<float>& tmp) {
    tmp.resize(static_cast<std::size_t>(n));
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    float sum = 0.0f;
    // The window centred on sample 0 holds samples 0 to r. Dividing by the full 2r + 1 even there
    // makes edges fade: with r = 1, a row of ones starts at 2/3.
    for (int i = 0; i <= r && i < n; ++i) sum += data[static_cast<std::size_t>(i) * stride];
    for (int i = 0; i < n; ++i) {
        tmp[static_cast<std::size_t>(i)] = sum * inv;
        const int add = i + r + 1, sub = i - r;
        if (add < n) sum += data[static_cast<std::size_t>(add) * stride];
        if (sub >= 0) sum -= data[static_cast<std::size_t>(sub) * stride];
    }
    // Results wait in tmp until now because the running sum still subtracts original samples.
    for (int i = 0; i < n; ++i) data[static_cast<std::size_t>(i) * stride] = tmp[static_cast<std::size_t>(i)];
}

// Turns a blur radius into a box half-width: 3 becomes 2 and 10 becomes 6. The minimum is 1, so a
// caller wanting no blur must skip the call, as dropShadow() does.
int boxRadius(float radius) { return std::max(1, static_cast<int>(std::lround(std::clamp(radius, 0.0f, 200.0f) * 0.6f))); }

// Blurs one plane of w x h floats with the given stride between samples of a row.
void blurPlane(float* base, int w, int h, std::size_t pixelStride, int r) {
    std::vector<float> tmp;
    const std::size_t rowStride = static_cast<std::size_t>(w) * pixelStride;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxLine(base + static_cast<std::size_t>(y) * rowStride, w, pixelStride, r, tmp);
        for (int x = 0; x < w; ++x) boxLine(base + static_cast<std::size_t>(x) * pixelStride, h, rowStride, r, tmp);
    }
}

}  // namespace

// The channels can be blurred separately because colour is premultiplied; clear pixels bring in no
// colour of their own.
void blur(Canvas& c, float radius) {
    const int r = boxRadius(radius);
    for (std::size_t ch = 0; ch < 4; ++ch) blurPlane(c.px.data() + ch, c.w, c.h, 4u, r);
}

void dropShadow(Canvas& dst, const Canvas& src, float dx, float dy, float radius, Color col) {
    // The shadow has one colour, so only its coverage needs blurring.
    std::vector<float> a(static_cast<std::size_t>(src.w) * static_cast<std::size_t>(src.h));
    // The colour's alpha is folded in here, so the loop below uses the blurred value directly as
    // opacity. The blur stays within src's size, so figures need an empty margin for a soft edge.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = src.px[i * 4u + 3u] * col.a;
    if (radius > 0.0f) blurPlane(a.data(), src.w, src.h, 1u, boxRadius(radius));
    const int ox = static_cast<int>(std::lround(dx)), oy = static_cast<int>(std::lround(dy));
    for (int y = 0; y < src.h; ++y) {
        const int ty = y + oy;
        if (ty < 0 || ty >= dst.h) continue;
        for (int x = 0; x < src.w; ++x) {
            const int tx = x + ox;
            if (tx < 0 || tx >= dst.w) continue;
            const float sa = a[static_cast<std::size_t>(y) * static_cast<std::size_t>(src.w) + static_cast<std::size_t>(x)];
            if (sa <= 0.0f) continue;
            float* d = dst.at(tx, ty);
            const float k = 1.0f - sa;
            d[0] = col.r * sa + d[0] * k;
            d[1] = col.g * sa + d[1] * k;
            d[2] = col.b * sa + d[2] * k;
            d[3] = sa + d[3] * k;
        }
    }
}

void outline(Canvas& c, float width, Color col) {
    if (width <= 0.0f) return;
    const int r = static_cast<int>(std::ceil(width)) + 1;
    struct Tap {
        int ox, oy;
        float w;
    };
    std::vector<Tap> taps;
    for (int oy = -r; oy <= r; ++oy)
        for (int ox = -r; ox <= r; ++ox) {
            // Full weight inside the width, falling to nothing over one pixel: for width 2, a tap
            // at distance 2 weighs 0.5 and one at 2.5 is dropped.
            const float wgt = clamp01(width + 0.5f - std::hypot(static_cast<float>(ox), static_cast<float>(oy)));
            if (wgt > 0) taps.push_back({ox, oy, wgt});
        }
    // Strongest taps first, so most pixels settle after a look or two.
    std::stable_sort(taps.begin(), taps.end(), [](const Tap& a, const Tap& b) { return a.w > b.w; });
    Canvas out(c.w, c.h);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const float* s = c.at(x, y);
            float* o = out.at(x, y);
            if (s[3] >= 0.999f) {
                for (int i = 0; i < 4; ++i) o[i] = s[i];
                continue;
            }
            float m = 0.0f;
            for (const Tap& t : taps) {
                // Alpha is at most 1, so once the best value reaches the next weight no later tap
                // can raise it. This relies on the sort above.
                if (t.w <= m) break;
                const int qx = x + t.ox, qy = y + t.oy;
                if (qx < 0 || qy < 0 || qx >= c.w || qy >= c.h) continue;
                m = std::max(m, c.at(qx, qy)[3] * t.w);
            }
            const float a = m * col.a;
            // The band fills just the share the pixel leaves clear, which puts it behind the
            // figure. Reading c and writing out keeps the band from growing out of itself.
            const float k = 1.0f - s[3];
            o[0] = s[0] + col.r * a * k;
            o[1] = s[1] + col.g * a * k;
            o[2] = s[2] + col.b * a * k;
            o[3] = s[3] + a * k;
        }
    }
    c = std::move(out);
}

void tint(Canvas& c, Color col, float amount) {
    for (std::size_t i = 0; i < c.px.size(); i += 4) {
        const float a = c.px[i + 3];
        if (a <= 0.0f) continue;
        const float r = c.px[i] / a, g = c.px[i + 1] / a, b = c.px[i + 2] / a;
        const float l = 0.3f * r + 0.59f * g + 0.11f * b;
        // Brightness scales the tint from 0.45 for black to 1.3 for white, so shading survives.
        // Colours are unpremultiplied for this and multiplied back by an unchanged alpha.
        const float k = 0.45f + 0.85f * l;
        c.px[i] = lerp(r, clamp01(col.r * k), amount) * a;
        c.px[i + 1] = lerp(g, clamp01(col.g * k), amount) * a;
        c.px[i + 2] = lerp(b, clamp01(col.b * k), amount) * a;
    }
}

// Scales all four channels, since premultiplied colour must shrink along with its alpha.
void fade(Canvas& c, float opacity) {
    for (float& v : c.px) v *= opacity;
}

// Outlines first so that the shadow is cast by the outlined shape, then lays the figure over its
// shadow. The layer passed in is left unchanged.
Canvas finishFigure(const Canvas& layer, float outlineWidth, Color outlineCol, float shadowDx, float shadowDy,
                    float shadowBlur, float shadowAlpha) {
    Canvas lined = layer;
    outline(lined, outlineWidth, outlineCol);
    Canvas out(layer.w, layer.h);
    dropShadow(out, lined, shadowDx, shadowDy, shadowBlur, Color{0.05f, 0.07f, 0.05f, shadowAlpha});
    composite(out, lined);
    return out;
}

}  // namespace content::art::raster
