// SPDX-License-Identifier: MIT
// Map backgrounds: ground, roads from a distance field to the road polylines (round
// joins come for free), obstacles and vignette. Also the title-screen scene, which is a
// map with a few of the game's own figures placed on it.
#include "content/art_parts.h"

#include <future>
#include <string>
#include <vector>

namespace content::art::parts {

using namespace raster;

namespace {

// The colours of one map look. themeFor fills this by position and every member is a Color, so a
// member moved here without the same change in both lists there would swap colours without an
// error.
struct Theme {
    Color grassDark, grassLight, grassDry, blade, bladeLight;
    Color road, roadDark, track, edge, kerb, dust;
    Color leaf, leafLight, bushLeaf;
};

Theme themeFor(int theme) {
    if (theme == 1)
        return {hex(0xc8a664), hex(0xe0c48a), hex(0xb7a14e), hex(0x9c8a3e), hex(0xe8d49a),
                hex(0x6e5442), hex(0x5c4536), hex(0x4d3a2d), hex(0x3e3026), hex(0xd9cdb6), hex(0xc8a06a),
                hex(0x7f9233), hex(0xb2c257), hex(0x8b8f3a)};
    return {hex(0x5aa83c), hex(0x84c653), hex(0x9fcc5a), hex(0x3f8a2e), hex(0xa8da6a),
            hex(0xd4b27c), hex(0xbf9a66), hex(0xa8845a), hex(0x8d6c48), hex(0xe6d2a6), hex(0xcdb385),
            hex(0x3f8f3a), hex(0x7cc45a), hex(0x4ea446)};
}

// The look's scale, or 1 when it is not a usable number (NaN, infinite, below 1).
float usablePpu(const MapLook& look) {
    return look.pixelsPerUnit > 1.0f && std::isfinite(look.pixelsPerUnit) ? look.pixelsPerUnit : 1.0f;
}

// How many of something fit an area, as a count that a float-to-int cast can hold.
int countFor(float amount) { return amount > 0.0f ? static_cast<int>(std::min(amount, 1.0e6f)) : 0; }

// The negated test also catches NaN, so a bad or tiny size becomes 1 pixel. Infinity and very
// large sizes stop at 8192, which bounds the canvas and keeps the rounding within int.
int sidePixels(float world, float ppu) {
    const float v = world * ppu;
    if (!(v >= 1.0f)) return 1;
    if (v > 8192.0f) return 8192;
    return static_cast<int>(std::lround(v));
}

struct Layout {
    int w, h;
    float ppu, worldW, worldH;
    // World coordinates have their origin in the middle and y upwards; pixels start at the top
    // left with y downwards. In a 16 by 9 world at 80 pixels per unit, (2.5, -0.2) lands at (840,
    // 376).
    std::pair<float, float> px(float x, float y) const {
        return {(x + worldW * 0.5f) * ppu, (worldH * 0.5f - y) * ppu};
    }
};

// Distance in pixels from every pixel to the nearest road centre line, filled only
// within reach of a road: further pixels keep a large value.
std::vector<float> roadDistance(const MapLook& look, const Layout& L, float reach) {
    std::vector<float> d(static_cast<std::size_t>(L.w) * static_cast<std::size_t>(L.h), 1e9f);
    // Only the segment's box, grown by reach and clipped to the canvas, is visited. Where boxes
    // overlap the minimum keeps the nearest segment, so crossings and bends merge without seams.
    auto seg = [&](float ax, float ay, float bx, float by) {
        const int x0 = std::max(0, ifloor(std::min(ax, bx) - reach)), x1 = std::min(L.w - 1, ifloor(std::max(ax, bx) + reach));
        const int y0 = std::max(0, ifloor(std::min(ay, by) - reach)), y1 = std::min(L.h - 1, ifloor(std::max(ay, by) + reach));
        const Capsule c{ax, ay, bx, by, 0, 0};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float& v = d[static_cast<std::size_t>(y) * static_cast<std::size_t>(L.w) + static_cast<std::size_t>(x)];
                v = std::min(v, c.dist(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            }
    };
    for (const auto& road : look.roads) {
        if (road.empty()) continue;
        for (std::size_t i = 0; i < road.size(); ++i) {
            auto [ax, ay] = L.px(road[i].first, road[i].second);
            // The last point pairs with itself, so a road of a single point still gives a round
            // spot.
            auto [bx, by] = i + 1 < road.size() ? L.px(road[i + 1].first, road[i + 1].second) : std::pair{ax, ay};
            if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) continue;
            seg(ax, ay, bx, by);
            // Ends a longer road at its last real segment: with three points the pairs are 0-1 and
            // 1-2, and i = 1 breaks here.
            if (road.size() > 1 && i + 2 >= road.size()) break;
        }
    }
    return d;
}

// A slowly varying field sampled every few pixels and read back bilinearly: the ground
// needs many octaves of noise per pixel, and evaluating them all at every pixel was the
// bulk of the start-up time.
struct Field {
    // Two extra columns and rows give at() a right and lower neighbour even for the last pixel: a
    // width of 1280 at shift 3 makes 162 columns, and x = 1279 reads columns 159 and 160.
    int gw = 0, gh = 0, shift = 0;
    float inv = 1.0f;
    std::vector<float> v;
    template <class F>
    Field(int w, int h, int stepShift, F f)
        : gw((w >> stepShift) + 2), gh((h >> stepShift) + 2), shift(stepShift), inv(1.0f / static_cast<float>(1 << stepShift)) {
        v.resize(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
        for (int j = 0; j < gh; ++j)
            for (int i = 0; i < gw; ++i)
                v[static_cast<std::size_t>(j) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(i)] =
                    f(static_cast<float>(i << shift), static_cast<float>(j << shift));
    }
    float at(int x, int y) const {
        const int i = x >> shift, j = y >> shift;
        const float fx = static_cast<float>(x - (i << shift)) * inv;
        const float fy = static_cast<float>(y - (j << shift)) * inv;
        const std::size_t k = static_cast<std::size_t>(j) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(i);
        const std::size_t row = static_cast<std::size_t>(gw);
        return lerp(lerp(v[k], v[k + 1], fx), lerp(v[k + row], v[k + row + 1], fx), fy);
    }
};

// Works out each pixel from layered noise, then lays dust, road surface, ruts and edge over it
// according to its distance to the road. dist must hold one value per pixel of c, row by row. All
// four channels are overwritten, so nothing painted earlier survives.
void paintGround(Canvas& c, const std::vector<float>& dist, const Theme& t, const MapLook& look, float roadHalf) {
    const std::uint32_t seed = look.seed * 7919u + static_cast<std::uint32_t>(look.theme) * 104729u;
    const float ppu = usablePpu(look);
    // Noise frequencies per pixel, derived from lengths in world units, so the patterns keep their
    // size on the map at any scale: at 80 pixels per unit, big gives one step of noise per 136
    // pixels.
    const float big = 1.0f / (ppu * 1.7f), fine = 1.0f / (ppu * 0.09f), edgeF = 1.0f / (ppu * 0.35f);
    const float grainF = 1.0f / (ppu * 0.22f);
    const float fringe = roadHalf * 0.55f + 2.0f;
    const bool dry = look.theme == 1;
    // The fields, then bands of rows, each made on a worker of its own: every value
    // depends on its own place only, so the ground is the same however it is split.
    auto patchesF = aside([&] { return Field(c.w, c.h, 3, [&](float fx, float fy) { return fbm(fx * big, fy * big, seed, 3); }); });
    auto drynessF = aside([&] {
        return Field(c.w, c.h, 3, [&](float fx, float fy) {
            return smooth(0.15f, 0.45f, fbm(fx * big * 1.7f, fy * big * 1.7f, seed + 9, 2));
        });
    });
    auto wobbleF = aside([&] { return Field(c.w, c.h, 2, [&](float fx, float fy) { return noise(fx * edgeF, fy * edgeF, seed + 5); }); });
    auto wearF = aside([&] {
        return Field(c.w, c.h, 2, [&](float fx, float fy) { return fbm(fx * fine * 0.35f, fy * fine * 0.35f, seed + 11, 2); });
    });
    auto rutsF = aside([&] { return Field(c.w, c.h, 2, [&](float fx, float fy) { return noise(fx * 0.05f, fy * 0.05f, seed + 13); }); });
    // This field is made on the calling thread while the workers make the other five; the get()
    // calls then wait for them, before any band reads a field.
    const Field grain(c.w, c.h, 2, [&](float fx, float fy) { return fbm(fx * grainF, fy * grainF, seed + 3, 2); });
    const Field patches = patchesF.get(), dryness = drynessF.get(), wobble = wobbleF.get(), wear = wearF.get(),
                ruts = rutsF.get();
    auto rows = [&](int yFrom, int yTo) {
    for (int y = yFrom; y < yTo; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const float n1 = patches.at(x, y);
            const float n2 = grain.at(x, y);
            Color g = mix(t.grassDark, t.grassLight, clamp01(0.55f + n1 * 1.1f));
            const float dryPatch = dryness.at(x, y);
            g = mix(g, t.grassDry, dryPatch * 0.55f);
            // Per-pixel jitter gives the ground a fine grain without a visible lattice.
            const std::uint32_t hsh = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^ seed;
            // The top byte of a wrapping hash, mapped to -0.5 to 0.5; times 0.035 it shifts the
            // brightness by at most 1.75 percent.
            const float jitter = static_cast<float>((hsh * 2654435761u) >> 24) / 255.0f - 0.5f;
            g = shade(g, 1.0f + n2 * 0.07f + jitter * 0.035f - 0.02f);
            const float d = dist[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.w) + static_cast<std::size_t>(x)];
            if (d < roadHalf + fringe + 2.0f) {
                const float wob = wobble.at(x, y) * roadHalf * 0.06f;
                const float e = roadHalf + wob;
                // Dust thrown onto the ground beside the road.
                if (d > e) {
                    // Falls from 1 at the road's edge to 0 at the end of the fringe, and is
                    // squared below, so halfway out only a quarter of the dust is left.
                    const float k = 1.0f - clamp01((d - e) / fringe);
                    g = mix(g, t.dust, k * k * (0.55f + 0.35f * n2));
                    if (!dry) g = shade(g, 1.0f - 0.18f * smooth(0.0f, 4.0f, 4.0f - (d - e)));
                }
                // A one pixel ramp smooths the road's edge: 1 from half a pixel inside, 0.5 on the
                // edge, 0 from half a pixel outside.
                const float cover = clamp01(e - d + 0.5f);
                if (cover > 0.0f) {
                    const float rn = wear.at(x, y);
                    Color r = mix(t.road, t.roadDark, clamp01(0.5f + rn * 1.2f));
                    r = shade(r, 1.0f + n2 * 0.05f);
                    // Two worn wheel ruts on each side of the centre line.
                    const float tw = roadHalf * 0.1f + 1.0f;
                    // The distance has no sign, so this one test gives a rut on either side, 42
                    // percent of the way from the centre line to the edge. With roadHalf 44 that
                    // is about 18.5 pixels out, fading over 5.4.
                    const float rut = 1.0f - smooth(0.0f, tw, std::fabs(d - roadHalf * 0.42f));
                    r = mix(r, t.track, rut * (0.4f + 0.25f * ruts.at(x, y)));
                    const float edgeW = std::max(2.0f, roadHalf * 0.12f);
                    const float inEdge = smooth(e - edgeW, e - edgeW * 0.3f, d);
                    if (dry) {
                        // Low spots of the noise weaken the kerb to 0.4, which breaks the line
                        // into stones.
                        const float stones = noise((static_cast<float>(x) + 0.5f) * 0.18f, (static_cast<float>(y) + 0.5f) * 0.18f, seed + 17) > -0.35f ? 1.0f : 0.4f;
                        r = mix(r, t.kerb, inEdge * stones);
                        r = mix(r, t.edge, smooth(e - edgeW * 1.4f, e - edgeW, d) * (1 - inEdge) * 0.6f);
                    } else {
                        r = mix(r, t.edge, inEdge * 0.8f);
                        r = mix(r, t.kerb, (1.0f - smooth(0.0f, roadHalf * 0.16f, d)) * 0.35f);
                    }
                    g = mix(g, r, cover);
                }
            }
            float* p = c.at(x, y);
            p[0] = g.r;
            p[1] = g.g;
            p[2] = g.b;
            p[3] = 1.0f;
        }
    }
    };
    constexpr int kBands = 4;
    std::vector<std::future<void>> bands;
    // Band b covers rows h*b/4 up to h*(b+1)/4, so rounding leaves no gap or overlap: 10 rows
    // split as 0-1, 2-4, 5-6 and 7-9. b is captured by value because the loop changes it while
    // workers run.
    for (int b = 1; b < kBands; ++b) bands.push_back(aside([&, b] { rows(c.h * b / kBands, c.h * (b + 1) / kBands); }));
    rows(0, c.h / kBands);
    // The workers refer to this function's locals, so it must not return before all of them are
    // done.
    for (auto& band : bands) band.get();
}

// Off the canvas counts as far from any road, which also covers a random place that falls exactly
// on the right or lower border.
float roadAt(const std::vector<float>& dist, int w, int h, float x, float y) {
    const int ix = ifloor(x), iy = ifloor(y);
    if (ix < 0 || iy < 0 || ix >= w || iy >= h) return 1e9f;
    return dist[static_cast<std::size_t>(iy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ix)];
}

void paintDetails(Canvas& c, const std::vector<float>& dist, const Theme& t, const MapLook& look, float roadHalf) {
    const float ppu = usablePpu(look);
    // Sizes below are given for 96 pixels per unit. Lengths grow with s and counts shrink with s
    // squared, so the density per world area stays put: 1280 by 720 pixels at 80 per unit tries
    // 5104 tufts.
    const float s = ppu / 96.0f;
    Rng r(look.seed * 31u + 7u + static_cast<std::uint64_t>(look.theme));
    const Pen p(c);
    const int tufts = countFor(static_cast<float>(c.w) * static_cast<float>(c.h) / (260.0f * s * s));
    for (int i = 0; i < tufts; ++i) {
        const float x = r.range(0, static_cast<float>(c.w)), y = r.range(0, static_cast<float>(c.h));
        const float light = r.uniform();
        // A place on the road is dropped, not drawn again, so roads leave fewer tufts rather than
        // crowding the rest.
        if (roadAt(dist, c.w, c.h, x, y) < roadHalf + 3.0f * s) continue;
        const Color col = withAlpha(light < 0.5f ? t.blade : t.bladeLight, r.range(0.45f, 0.8f));
        const float h = r.range(3.0f, 5.5f) * s;
        for (int b = -1; b <= 1; ++b) {
            const float a = -kPi * 0.5f + static_cast<float>(b) * 0.45f + r.range(-0.15f, 0.15f);
            p.line(x, y, x + std::cos(a) * h, y + std::sin(a) * h, 0.75f * s, 0.35f * s, col);
        }
    }
    const int dots = countFor(static_cast<float>(c.w) * static_cast<float>(c.h) / (5200.0f * s * s));
    for (int i = 0; i < dots; ++i) {
        const float x = r.range(0, static_cast<float>(c.w)), y = r.range(0, static_cast<float>(c.h));
        const float kind = r.uniform();
        if (roadAt(dist, c.w, c.h, x, y) < roadHalf + 4.0f * s) continue;
        if (look.theme == 1) {
            // Pebbles on the dry ground.
            const float rad = r.range(1.2f, 2.6f) * s;
            p.ellipse(x + 0.6f * s, y + 0.8f * s, rad, rad * 0.75f, withAlpha(hex(0x000000), 0.2f));
            p.ellipse(x, y, rad, rad * 0.75f, p.ball(x, y, rad, kind < 0.5f ? hex(0xb9a990) : hex(0x968a78)));
        } else {
            // Little flower clusters.
            const Color col = kind < 0.45f ? hex(0xffffff) : (kind < 0.8f ? hex(0xffe066) : hex(0xff8fa8));
            for (int k = 0; k < 3; ++k)
                p.circle(x + r.range(-3, 3) * s, y + r.range(-3, 3) * s, 1.1f * s, col);
        }
    }
}

// ---- obstacles: drawn at a nominal radius of 40 and scaled ----

void tree(const Pen& p, const Theme& t, std::uint32_t seed) {
    Rng r(seed);
    p.soft(p.len(14)).ellipse(12, 14, 40, 36, withAlpha(hex(0x0e1a0a), 0.38f));
    p.circle(0, 0, 34, shade(t.leaf, 0.7f));
    for (int i = 0; i < 7; ++i) {
        const float a = static_cast<float>(i) / 7.0f * 2 * kPi + r.range(-0.2f, 0.2f);
        const float x = std::cos(a) * 20, y = std::sin(a) * 20, rad = r.range(15, 19);
        p.circle(x, y, rad, p.ball(x, y, rad, shade(t.leaf, 0.95f), 1.15f, 0.72f));
    }
    p.circle(-3, -3, 20, p.ball(-3, -3, 20, t.leaf, 1.2f, 0.85f));
    for (int i = 0; i < 5; ++i) {
        const float x = r.range(-18, 6), y = r.range(-18, 6), rad = r.range(5, 8);
        p.circle(x, y, rad, withAlpha(t.leafLight, 0.55f));
    }
}

void rock(const Pen& p, std::uint32_t seed, bool moss) {
    Rng r(seed);
    std::vector<float> pts;
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) / 9.0f * 2 * kPi, d = r.range(28, 36);
        pts.push_back(std::cos(a) * d);
        pts.push_back(std::sin(a) * d * 0.85f);
    }
    Pen s = p.moved(8, 9).soft(p.len(10));
    s.poly(pts, withAlpha(hex(0x101010), 0.35f), 2);
    p.poly(pts, p.ball(0, 0, 36, hex(0x9a9c9e), 1.3f, 0.62f), 4);
    p.poly({-20, -16, 4, -26, 14, -8, -6, 0}, withAlpha(hex(0xffffff), 0.22f), 3);
    p.line(-4, 2, 10, 14, 1.0f, withAlpha(hex(0x3a3c3e), 0.6f));
    p.line(10, 14, 22, 10, 0.8f, withAlpha(hex(0x3a3c3e), 0.5f));
    if (moss)
        for (int i = 0; i < 4; ++i)
            p.with(Blend::Atop).circle(r.range(-24, 20), r.range(4, 24), r.range(4, 7), withAlpha(hex(0x6c9a3a), 0.6f));
}

void bush(const Pen& p, const Theme& t, std::uint32_t seed, bool dry) {
    Rng r(seed);
    p.soft(p.len(10)).ellipse(8, 10, 34, 28, withAlpha(hex(0x0e1a0a), 0.33f));
    for (int i = 0; i < 6; ++i) {
        const float a = r.range(0, 2 * kPi), d = r.range(6, 18), rad = r.range(13, 18);
        const float x = std::cos(a) * d, y = std::sin(a) * d * 0.85f;
        p.circle(x, y, rad, p.ball(x, y, rad, t.bushLeaf, 1.2f, 0.72f));
    }
    for (int i = 0; i < 7; ++i)
        p.circle(r.range(-20, 20), r.range(-18, 16), 2.5f, dry ? hex(0xe8d08a) : hex(0xe0403a));
}

void crates(const Pen& p, std::uint32_t seed) {
    Rng r(seed);
    struct B {
        float x, y, s, a;
    };
    const B boxes[] = {{-12, -8, 17, r.range(-0.2f, 0.2f)}, {16, 6, 14, r.range(-0.3f, 0.3f)}, {-8, 20, 12, r.range(-0.3f, 0.3f)}};
    // All shadows go down before any box, or a later shadow would darken a box already painted.
    for (const B& b : boxes) p.soft(p.len(6)).rect(b.x + 6, b.y + 7, b.s, b.s, 2, withAlpha(hex(0x101010), 0.35f), b.a);
    for (const B& b : boxes) {
        const Pen q = p.moved(b.x, b.y).turned(b.a);
        q.rect(0, 0, b.s, b.s, 2, q.linear(-b.s, -b.s, b.s, b.s, hex(0xcf9a58), hex(0x9a6a34)));
        q.ring(0, 0, b.s - 2.5f, 3.5f, withAlpha(hex(0x7a4e24), 0.0f));
        q.line(-b.s + 3, -b.s + 3, b.s - 3, b.s - 3, 1.6f, hex(0x8a5a2a));
        q.line(-b.s + 3, b.s - 3, b.s - 3, -b.s + 3, 1.6f, hex(0x8a5a2a));
        // The frame goes to the canvas directly, past the pen, so position and lengths are
        // converted to pixels by hand. The angle is b.a alone, which fits as long as the pen
        // passed in is not turned itself.
        fill(*q.c, Ring<RoundRect>{RoundRect::make(q.ox, q.oy, q.len(b.s - 2.5f), q.len(b.s - 2.5f), q.len(1), b.a), q.len(3)},
             hex(0x8a5a2a));
    }
}

void house(const Pen& p, std::uint32_t seed, int theme) {
    (void)seed;
    const Color roof = theme == 1 ? hex(0xb8784a) : hex(0xc8623a);
    p.soft(p.len(10)).rect(10, 12, 40, 32, 3, withAlpha(hex(0x101010), 0.4f));
    p.rect(0, 0, 40, 32, 2, shade(roof, 0.7f));
    p.poly({-38, -30, 38, -30, 38, 0, -38, 0}, p.linear(0, -30, 0, 0, shade(roof, 1.15f), roof));
    p.poly({-38, 0, 38, 0, 38, 30, -38, 30}, p.linear(0, 0, 0, 30, shade(roof, 0.85f), shade(roof, 0.72f)));
    for (float y : {-22.0f, -14.0f, -6.0f, 8.0f, 16.0f, 24.0f})
        p.line(-37, y, 37, y, 0.7f, withAlpha(shade(roof, 0.55f), 0.6f));
    p.line(-39, 0, 39, 0, 2.2f, shade(roof, 0.55f));
    p.rect(20, -16, 5, 5, 1, hex(0x8a8480));
    p.rect(20, -16, 3, 3, 1, hex(0x3a3434));
}

// Any other kind, misspelt ones included, becomes a rock, with moss only on theme 0.
void obstacle(const Pen& p, const Obstacle& o, const Theme& t, int theme, std::uint32_t seed) {
    if (o.kind == "tree")
        tree(p, t, seed);
    else if (o.kind == "bush")
        bush(p, t, seed, theme == 1);
    else if (o.kind == "crates")
        crates(p, seed);
    else if (o.kind == "house")
        house(p, seed, theme);
    else
        rock(p, seed, theme == 0);
}

void vignette(Canvas& c) {
    const float cx = static_cast<float>(c.w) * 0.5f, cy = static_cast<float>(c.h) * 0.5f;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / cx, dy = (static_cast<float>(y) + 0.5f - cy) / cy;
            // The squared distance is 0 in the middle, 1 at the middle of a side and nearly 2 in a
            // corner. Darkening starts at 0.5 and reaches its full 22 percent at 1.5, so only the
            // corners get it all.
            const float k = 1.0f - 0.22f * smooth(0.5f, 1.5f, dx * dx + dy * dy);
            float* q = c.at(x, y);
            q[0] *= k;
            q[1] *= k;
            q[2] *= k;
        }
}

}  // namespace

namespace {

Layout layoutFor(const MapLook& look) {
    const float ppu = usablePpu(look);
    Layout L{sidePixels(look.worldWidth, ppu), sidePixels(look.worldHeight, ppu), ppu, 0, 0};
    // Taken back from the rounded or capped pixel size, so world (0, 0) is the exact middle of the
    // canvas. A world 200 wide at 80 pixels per unit is capped at 8192 pixels and becomes 102.4
    // wide: it is cropped, not shrunk.
    L.worldW = static_cast<float>(L.w) / ppu;
    L.worldH = static_cast<float>(L.h) / ppu;
    return L;
}

}  // namespace

// The order matters: the road distances steer ground and details, obstacles cover both, and the
// vignette comes last so that it darkens everything alike.
Canvas paintMapCanvas(const MapLook& look) {
    const Layout L = layoutFor(look);
    const float ppu = L.ppu;
    const float roadHalf = std::clamp(std::isfinite(look.roadWidth) ? look.roadWidth : 1.0f, 0.0f, 50.0f) * ppu * 0.5f;
    const Theme t = themeFor(look.theme == 1 ? 1 : 0);
    MapLook fixed = look;
    // The theme also feeds the random seeds, so an unknown value must become 0 there too, or it
    // would take the green colours with a different pattern.
    fixed.theme = look.theme == 1 ? 1 : 0;
    // The reach must cover what paintGround looks at, 1.55 roadHalf + 4: with roadHalf 44 that is
    // 72.2 against a reach of 76.4. A wider fringe there needs a wider reach here.
    const std::vector<float> dist = roadDistance(fixed, L, roadHalf * 1.6f + 6.0f);
    Canvas c(L.w, L.h);
    paintGround(c, dist, t, fixed, roadHalf);
    paintDetails(c, dist, t, fixed, roadHalf);
    std::uint32_t seed = look.seed * 131u;
    for (const Obstacle& o : look.obstacles) {
        auto [x, y] = L.px(o.x, o.y);
        const float rad = o.radius * ppu;
        // Written as a negation so that a NaN radius is skipped as well. A skipped obstacle does
        // not advance the seed, which the shapes of the ones after it depend on.
        if (!(std::isfinite(x) && std::isfinite(y) && rad > 0.5f && rad < 4096.0f)) continue;
        // The painters work at a nominal radius of 40: a radius of 0.7 units at 80 pixels per unit
        // is 56 pixels, a scale of 1.4.
        obstacle(Pen(c).moved(x, y).scaled(rad / 40.0f), o, t, fixed.theme, ++seed);
    }
    vignette(c);
    return c;
}

}  // namespace content::art::parts

namespace content::art {

// Uses the same layout as the painter, rounding and cap included, so a point agrees with the
// picture without painting it.
std::pair<float, float> mapToPixel(const MapLook& look, float x, float y) { return parts::layoutFor(look).px(x, y); }

}  // namespace content::art

namespace content::art::parts {

namespace {

// Returns the first picture of that name, or null. The pointer leads into pics and lasts only as
// long as that vector is left unchanged.
const Picture* find(const std::vector<Picture>& pics, const std::string& name) {
    for (const Picture& p : pics)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace

Canvas menuGround() {
    MapLook look;
    look.pixelsPerUnit = 80;
    look.seed = 4;
    look.roadWidth = 1.1f;
    // Roads keep to the right and the bottom: the upper left stays calm for the title.
    look.roads = {{{-8.5f, -2.6f}, {-4.0f, -2.9f}, {-0.5f, -1.6f}, {2.5f, -0.2f}, {5.0f, 1.6f}, {8.5f, 2.4f}},
                  {{3.6f, 4.8f}, {3.2f, 2.2f}, {2.5f, -0.2f}, {3.4f, -2.6f}, {5.5f, -4.8f}}};
    look.obstacles = {{"tree", 6.6f, 3.6f, 0.7f},  {"tree", 7.4f, -1.0f, 0.6f}, {"rock", 0.8f, -3.6f, 0.4f},
                      {"bush", -2.0f, -3.9f, 0.35f}, {"house", 6.2f, -3.2f, 0.75f}, {"crates", -6.5f, -3.8f, 0.4f},
                      {"tree", -7.3f, -4.0f, 0.5f},  {"bush", 1.2f, 1.4f, 0.3f},   {"tree", 5.0f, 4.0f, 0.45f}};
    Canvas c = paintMapCanvas(look);
    // A soft darkening behind the title, kept light so the scene still reads.
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // An ellipse around pixel (380, 200), 30 percent darker in the middle and fading out
            // 520 pixels to the sides and 260 up and down. These are pixels, so they depend on the
            // scale of 80 set above.
            const float dx = (static_cast<float>(x) - 380.0f) / 520.0f, dy = (static_cast<float>(y) - 200.0f) / 260.0f;
            const float k = 1.0f - 0.3f * (1.0f - smooth(0.0f, 1.0f, dx * dx + dy * dy));
            float* q = c.at(x, y);
            for (int i = 0; i < 3; ++i) q[i] *= k;
        }
    return c;
}

Picture menuBackground(const std::vector<Picture>& painted) { return menuBackground(painted, menuGround()); }

// Takes the ground by value and draws into its own canvas, so the ground can be painted apart from
// the figures. The figures must already be in painted; a missing one is left out and the rest
// still appears.
Picture menuBackground(const std::vector<Picture>& painted, Canvas c) {
    const float sc = 80.0f / 128.0f;
    auto place = [&](const char* name, float wx, float wy, float angle, float scale = 1.0f) {
        const Picture* pic = find(painted, name);
        if (!pic) return;
        const Canvas src = toCanvas(pic->bitmap);
        // The same conversion as Layout::px for a 16 by 9 world at 80 pixels per unit, so it must
        // follow menuGround: (4.2, 0.95) becomes (976, 284).
        drawImage(c, src, (wx + 8.0f) * 80.0f, (4.5f - wy) * 80.0f, angle, sc * scale);
    };
    // Later pictures cover earlier ones: this fire lies under the vehicles, and the explosion is
    // placed last, over them.
    place("fx_molotov_1", 4.2f, 0.95f, 0, 0.9f);
    place("vehicle7_move_0", 6.6f, 2.05f, -0.28f);
    place("vehicle3_move_1", 1.1f, -0.9f, -0.45f);
    place("soldier1_run_1", -1.4f, -2.05f, -0.35f);
    place("soldier2_run_3", -2.3f, -2.4f, -0.3f);
    place("soldier4_run_0", -3.2f, -2.75f, -0.1f);
    place("soldier6_run_2", 3.3f, -2.1f, 1.0f);
    place("fx_blast_2", 3.2f, -2.4f, 0);
    place("soldier1_death_3", 3.9f, -3.4f, 0.8f);
    struct Tower {
        float x, y, angle;
        const char* shooter;
    };
    for (const Tower& t : {Tower{4.8f, -0.3f, 2.6f, "shooter_ak47_fire_0"}, Tower{0.7f, 0.4f, -0.5f, "shooter_bazuca_idle"},
                           Tower{-1.0f, -4.0f, 1.3f, "shooter_ponto50_fire_1"}}) {
        // The base goes first and unturned; the shooter is drawn over it at its own angle.
        place("tower_base", t.x, t.y, 0);
        place(t.shooter, t.x, t.y, t.angle);
    }
    place("fx_explosion_2", 7.6f, 2.5f, 0, 0.8f);
    Picture pic = makePicture("menu_background", c, 80.0f);
    return pic;
}

}  // namespace content::art::parts
