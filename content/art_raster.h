// SPDX-License-Identifier: MIT
#pragma once
// The small software rasteriser behind every picture. Shapes are signed distance
// functions in pixels; a pixel's coverage comes from its distance to the edge, which
// gives anti-aliased edges, outlines and soft glows from the same code. Canvases hold
// premultiplied float RGBA so layers, blurs and additive fire compose without fringes;
// they turn into straight-alpha RGBA8 only at the end.
// Internal to content/: the rest of the game sees only art.h.

#include "content/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace content::art::raster {

constexpr float kPi = 3.14159265358979f;

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float smooth(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// Floor to int for values already known to be in a small range (pixel coordinates).
inline int ifloor(float v) {
    if (!(v > -1.0e6f)) return -1000000;
    if (!(v < 1.0e6f)) return 1000000;
    return static_cast<int>(std::floor(v));
}

struct Color {
    float r = 0, g = 0, b = 0, a = 1;  // straight alpha, 0..1
};
inline Color hex(std::uint32_t v, float a = 1.0f) {
    return {static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
            static_cast<float>(v & 0xFF) / 255.0f, a};
}
inline Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
inline Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
// k < 1 darkens towards black, k > 1 lightens towards white: keeps hues clean.
inline Color shade(Color c, float k) {
    if (k <= 1.0f) return {c.r * k, c.g * k, c.b * k, c.a};
    const float t = clamp01(k - 1.0f);
    return {lerp(c.r, 1.0f, t), lerp(c.g, 1.0f, t), lerp(c.b, 1.0f, t), c.a};
}

// Deterministic generator: the same seed paints the same picture on every machine.
struct Rng {
    std::uint64_t s;
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) / 16777216.0f; }  // [0,1)
    float range(float a, float b) { return a + (b - a) * uniform(); }
};

// Smooth value noise on an integer lattice, about -1..1, and a few octaves of it.
float noise(float x, float y, std::uint32_t seed);
float fbm(float x, float y, std::uint32_t seed, int octaves);

inline float len2(float x, float y) { return std::sqrt(x * x + y * y); }

struct Box {
    float x0, y0, x1, y1;
};

// ---- shapes: dist() is the signed distance in pixels, negative inside ----
struct Circle {
    float cx, cy, r;
    float dist(float x, float y) const { return len2(x - cx, y - cy) - r; }
    Box bounds() const { return {cx - r, cy - r, cx + r, cy + r}; }
};
// Turned shapes keep the cosine and sine of their turn: dist() runs once per pixel.
struct Ellipse {
    float cx, cy, rx, ry, cs = 1, sn = 0;
    static Ellipse make(float cx, float cy, float rx, float ry, float angle) {
        return {cx, cy, rx, ry, std::cos(angle), std::sin(angle)};
    }
    float dist(float x, float y) const;
    Box bounds() const {
        const float m = std::max(rx, ry);
        return {cx - m, cy - m, cx + m, cy + m};
    }
};
struct RoundRect {
    float cx, cy, hw, hh, radius, cs = 1, sn = 0;
    static RoundRect make(float cx, float cy, float hw, float hh, float radius, float angle) {
        return {cx, cy, hw, hh, radius, std::cos(angle), std::sin(angle)};
    }
    float dist(float x, float y) const;
    Box bounds() const {
        const float m = std::hypot(hw, hh);
        return {cx - m, cy - m, cx + m, cy + m};
    }
};
// A segment with a radius growing from r0 at a to r1 at b: limbs, barrels, flames.
struct Capsule {
    float ax, ay, bx, by, r0, r1;
    float dist(float x, float y) const;
    Box bounds() const {
        const float m = std::max(r0, r1);
        return {std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m};
    }
};
struct Polygon {
    std::vector<float> xy;  // x0,y0,x1,y1,...
    float round = 0;        // rounds the corners (grows the shape by this much)
    float dist(float x, float y) const;
    Box bounds() const;
};
// Any shape turned into a band of the given width around its edge.
template <class S>
struct Ring {
    S s;
    float width;
    float dist(float x, float y) const { return std::fabs(s.dist(x, y)) - width * 0.5f; }
    Box bounds() const {
        Box b = s.bounds();
        return {b.x0 - width, b.y0 - width, b.x1 + width, b.y1 + width};
    }
};
template <class S>
struct Grow {
    S s;
    float by;
    float dist(float x, float y) const { return s.dist(x, y) - by; }
    Box bounds() const {
        Box b = s.bounds();
        return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
    }
};

// ---- paints ----
struct Linear {
    float x0, y0, x1, y1;
    Color c0, c1;
    Color operator()(float x, float y) const {
        const float dx = x1 - x0, dy = y1 - y0;
        const float l2 = dx * dx + dy * dy;
        const float t = l2 > 0 ? clamp01(((x - x0) * dx + (y - y0) * dy) / l2) : 0.0f;
        return mix(c0, c1, t);
    }
};
struct Radial {
    float cx, cy, r;
    Color c0, c1;
    float power = 1.0f;
    Color operator()(float x, float y) const {
        const float t = clamp01(len2(x - cx, y - cy) / r);
        return mix(c0, c1, power == 1.0f ? t : std::pow(t, power));
    }
};

enum class Blend { Over, Add, Erase, Atop };

// Premultiplied float RGBA.
struct Canvas {
    int w = 0, h = 0;
    std::vector<float> px;
    Canvas() = default;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0.0f) {}
    float* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u]; }
    const float* at(int x, int y) const {
        return &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u];
    }
    void put(int x, int y, Color c, float cover, Blend mode);
    Bitmap toBitmap() const;
};

template <class P>
inline Color paintAt(const P& p, float x, float y) {
    if constexpr (std::is_same_v<P, Color>) {
        (void)x;
        (void)y;
        return p;
    } else {
        return p(x, y);
    }
}

// feather > 1 widens the anti-aliased edge into a soft one (glows, smoke).
template <class S, class P>
void fill(Canvas& c, const S& shape, const P& paint, Blend mode = Blend::Over, float feather = 1.0f) {
    Box b = shape.bounds();
    const float pad = feather + 1.0f;
    const int x0 = std::max(0, ifloor(b.x0 - pad)), y0 = std::max(0, ifloor(b.y0 - pad));
    const int x1 = std::min(c.w - 1, ifloor(b.x1 + pad)), y1 = std::min(c.h - 1, ifloor(b.y1 + pad));
    const float half = feather * 0.5f;
    for (int y = y0; y <= y1; ++y) {
        const float fy = static_cast<float>(y) + 0.5f;
        for (int x = x0; x <= x1; ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            const float d = shape.dist(fx, fy);
            if (d >= half) continue;
            const float cover = d <= -half ? 1.0f : (half - d) / feather;
            c.put(x, y, paintAt(paint, fx, fy), cover, mode);
        }
    }
}

// Affine pen: figures are drawn in their own units and placed, turned and scaled as a
// whole (death falls, recoil, throws) without rewriting the drawing.
struct Pen {
    Canvas* c;
    float ox = 0, oy = 0, ang = 0, sc = 1;
    Blend mode = Blend::Over;
    float feather = 1.0f;

    Pen(Canvas& canvas) : c(&canvas) {}
    Pen moved(float x, float y) const {
        Pen p = *this;
        auto [tx, ty] = tf(x, y);
        p.ox = tx;
        p.oy = ty;
        return p;
    }
    Pen turned(float a) const {
        Pen p = *this;
        p.ang += a;
        return p;
    }
    Pen scaled(float s) const {
        Pen p = *this;
        p.sc *= s;
        return p;
    }
    Pen with(Blend m) const {
        Pen p = *this;
        p.mode = m;
        return p;
    }
    Pen soft(float f) const {
        Pen p = *this;
        p.feather = f;
        return p;
    }
    std::pair<float, float> tf(float x, float y) const {
        const float cs = std::cos(ang), sn = std::sin(ang);
        return {ox + (x * cs - y * sn) * sc, oy + (x * sn + y * cs) * sc};
    }
    float len(float v) const { return v * sc; }

    template <class P>
    void circle(float x, float y, float r, const P& p) const {
        auto [tx, ty] = tf(x, y);
        fill(*c, Circle{tx, ty, r * sc}, p, mode, feather);
    }
    template <class P>
    void ellipse(float x, float y, float rx, float ry, const P& p, float a = 0) const {
        auto [tx, ty] = tf(x, y);
        fill(*c, Ellipse::make(tx, ty, rx * sc, ry * sc, a + ang), p, mode, feather);
    }
    template <class P>
    void rect(float x, float y, float hw, float hh, float r, const P& p, float a = 0) const {
        auto [tx, ty] = tf(x, y);
        fill(*c, RoundRect::make(tx, ty, hw * sc, hh * sc, r * sc, a + ang), p, mode, feather);
    }
    template <class P>
    void line(float ax, float ay, float bx, float by, float r0, float r1, const P& p) const {
        auto [tax, tay] = tf(ax, ay);
        auto [tbx, tby] = tf(bx, by);
        fill(*c, Capsule{tax, tay, tbx, tby, r0 * sc, r1 * sc}, p, mode, feather);
    }
    template <class P>
    void line(float ax, float ay, float bx, float by, float r, const P& p) const {
        line(ax, ay, bx, by, r, r, p);
    }
    template <class P>
    void poly(std::initializer_list<float> pts, const P& p, float round = 0) const {
        poly(std::vector<float>(pts), p, round);
    }
    template <class P>
    void poly(const std::vector<float>& pts, const P& p, float round = 0) const {
        Polygon g;
        g.xy.reserve(pts.size());
        for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
            auto [tx, ty] = tf(pts[i], pts[i + 1]);
            g.xy.push_back(tx);
            g.xy.push_back(ty);
        }
        g.round = round * sc;
        fill(*c, g, p, mode, feather);
    }
    template <class P>
    void ring(float x, float y, float r, float width, const P& p) const {
        auto [tx, ty] = tf(x, y);
        fill(*c, Ring<Circle>{Circle{tx, ty, r * sc}, width * sc}, p, mode, feather);
    }
    // Paints in transformed coordinates.
    Linear linear(float x0, float y0, float x1, float y1, Color c0, Color c1) const {
        auto [a, b] = tf(x0, y0);
        auto [d, e] = tf(x1, y1);
        return {a, b, d, e, c0, c1};
    }
    Radial radial(float x, float y, float r, Color c0, Color c1, float power = 1.0f) const {
        auto [a, b] = tf(x, y);
        return {a, b, r * sc, c0, c1, power};
    }
    // A lit ball: light from the top-left of the picture, whatever the pen's turn.
    Radial ball(float x, float y, float r, Color base, float hi = 1.25f, float lo = 0.8f) const {
        auto [a, b] = tf(x, y);
        const float rr = r * sc;
        return {a - rr * 0.35f, b - rr * 0.4f, rr * 1.45f, shade(base, hi), shade(base, lo), 1.0f};
    }
};

// ---- layer operations ----
// Draws src over dst shifted by (dx, dy) pixels, scaled by opacity.
void composite(Canvas& dst, const Canvas& src, int dx = 0, int dy = 0, float opacity = 1.0f);
// Draws src turned by angle and scaled about its centre, with that centre at (cx, cy) in dst.
void drawImage(Canvas& dst, const Canvas& src, float cx, float cy, float angle, float scale, float opacity = 1.0f);
// Three box passes approximate a gaussian of the given radius (pixels) on all channels.
void blur(Canvas& c, float radius);
// A soft shadow of src's silhouette, shifted and blurred, painted into dst.
void dropShadow(Canvas& dst, const Canvas& src, float dx, float dy, float radius, Color col);
// Puts a band of colour of the given width around src's silhouette, behind it.
void outline(Canvas& c, float width, Color col);
// Pulls every colour towards a tint, keeping light and dark: the frozen look.
void tint(Canvas& c, Color col, float amount);
// Multiplies every pixel's alpha.
void fade(Canvas& c, float opacity);

// Canvas plus the usual finish: outline, then a soft shadow under it.
Canvas finishFigure(const Canvas& layer, float outlineWidth, Color outlineCol, float shadowDx, float shadowDy,
                    float shadowBlur, float shadowAlpha);

}  // namespace content::art::raster
