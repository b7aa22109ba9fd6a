// SPDX-License-Identifier: MIT
// Effects: blasts, explosions, fire and smoke. Fire is painted additively so it glows
// over whatever the renderer lays it on; smoke is plain soft alpha.
#include "content/art_parts.h"

#include <string>

namespace content::art::parts {

using namespace raster;

// The barrel's end is the pen's origin and the flash points along +x, so a caller aims it by
// moving or turning the pen. The glow goes down first, then five tongues, then the bright core
// over them.
void muzzleFlash(const Pen& p, float size, std::uint32_t seed) {
    Rng r(seed);
    const Pen add = p.with(Blend::Add);
    add.soft(size * 0.35f).circle(size * 0.25f, 0, size * 0.45f, withAlpha(pal::fireMid, 0.7f));
    for (int i = -2; i <= 2; ++i) {
        const float a = static_cast<float>(i) * 0.42f + r.range(-0.08f, 0.08f);
        const float l = size * (i == 0 ? 1.0f : r.range(0.45f, 0.65f));
        p.line(0, 0, std::cos(a) * l, std::sin(a) * l, size * 0.16f, 0.3f, pal::fireMid);
    }
    p.line(0, 0, size * 0.75f, 0, size * 0.12f, 0.3f, pal::fireCore);
    p.circle(size * 0.05f, 0, size * 0.16f, hex(0xffffff));
}

// The seed fixes each puff's place, size and shade, so a caller that keeps the seed and changes
// radius, size or phase sees the same puffs drift from frame to frame. One unit of phase turns the
// cloud by 0.4 radians.
void smokePuffs(const Pen& p, int count, float radius, float puffSize, float alpha, float phase, std::uint32_t seed) {
    Rng r(seed);
    for (int i = 0; i < count; ++i) {
        const float a = r.range(0, 2 * kPi) + phase * 0.4f;
        // The square root spreads the puffs evenly over the disc: a draw of 0.25 lands at half the
        // radius, inside which lies a quarter of the area. Without it they would crowd the middle.
        const float d = radius * std::sqrt(r.uniform());
        const float s = puffSize * r.range(0.7f, 1.2f);
        const float x = std::cos(a) * d, y = std::sin(a) * d;
        const float shadeK = r.range(0.9f, 1.1f);
        // The gradient's centre sits up and left of the puff, so it looks lit from there. The far
        // rim is about 1.495 s from that centre, which the gradient's radius of 1.5 s just covers.
        p.soft(s * 0.5f).circle(x, y, s,
                                p.radial(x - s * 0.35f, y - s * 0.35f, s * 1.5f, withAlpha(shade(hex(0xe9ecef), shadeK), alpha),
                                         withAlpha(shade(pal::smoke, shadeK), alpha * 0.85f)));
    }
}

namespace {

// A wide additive glow comes first, then a smaller core in plain paint, so the middle shows its
// own colour instead of adding up to white. Heat is expected in 0 to 1, and both callers keep it
// there.
void fireBlob(const Pen& p, float x, float y, float r, float heat) {
    // heat 1: white-yellow core, 0: dull red.
    const Color core = mix(pal::fireOuter, pal::fireCore, heat);
    const Color edge = mix(withAlpha(hex(0x9a2a10), 0.0f), withAlpha(pal::fireOuter, 0.0f), heat);
    p.with(Blend::Add).soft(r * 0.5f).circle(x, y, r, p.radial(x, y, r, withAlpha(pal::fireMid, 0.55f + 0.4f * heat), edge));
    p.soft(r * 0.3f).circle(x, y, r * 0.7f, p.radial(x, y, r * 0.7f, core, withAlpha(pal::fireMid, 0.0f)));
}

Canvas blast(int f) {
    Canvas c(128, 128);
    const Pen p = Pen(c).moved(64, 64);
    const float t = static_cast<float>(f) / 5.0f;
    Rng r(11);
    // Scorch and dust first, ring over them, flash on top.
    p.soft(10).circle(0, 0, lerp(14, 40, t), withAlpha(hex(0x3a2a1a), 0.35f * (1 - t * 0.6f)));
    // The square root makes the ring leap out and then slow: radius 12 at frame 0, about 32.6 at
    // frame 1 and 58 at frame 5, still inside the 64 pixels from centre to canvas edge.
    const float ring = lerp(12, 58, std::sqrt(t));
    p.soft(3).ring(0, 0, ring, lerp(10, 2, t), withAlpha(hex(0xfff0c0), 0.85f * (1 - t)));
    for (int i = 0; i < 12; ++i) {
        const float a = r.range(0, 2 * kPi), l = r.range(0.6f, 1.0f);
        const float d0 = ring * 0.55f * l, d1 = ring * 0.95f * l;
        p.line(std::cos(a) * d0, std::sin(a) * d0, std::cos(a) * d1, std::sin(a) * d1, 1.6f * (1 - t) + 0.4f, 0.3f,
               withAlpha(pal::fireMid, 1 - t));
    }
    if (f >= 2) smokePuffs(p, 9, lerp(10, 30, t), lerp(8, 15, t), 0.65f * (1.15f - t), t, 12);
    if (f <= 3) {
        const float k = 1.0f - static_cast<float>(f) / 4.0f;
        fireBlob(p, 0, 0, 30 * k + 6, k);
        p.with(Blend::Add).soft(8).circle(0, 0, 20 * k, withAlpha(hex(0xffffff), 0.8f * k));
    }
    return c;
}

// Fire, smoke and debris each draw from their own generator. Frames 0 and 1 skip the smoke and
// frames 6 and 7 the fire; with one shared generator such a gap would shift whatever is drawn
// after it.
Canvas explosion(int f) {
    Canvas c(192, 192);
    const Pen p = Pen(c).moved(96, 96);
    const float t = static_cast<float>(f) / 7.0f;
    Rng r(23);
    p.soft(16).circle(0, 0, lerp(30, 70, t), withAlpha(hex(0x2a1c12), 0.4f * (1 - t * 0.5f)));
    // Black smoke rises as the fire dies: it grows from frame 2 on.
    if (f >= 2) {
        const float st = static_cast<float>(f - 2) / 5.0f;
        Rng sr(29);
        for (int i = 0; i < 14; ++i) {
            const float a = sr.range(0, 2 * kPi), d = sr.range(0.2f, 1.0f) * lerp(20, 64, st);
            const float s = sr.range(14, 24) * lerp(0.8f, 1.4f, st);
            const float x = std::cos(a) * d, y = std::sin(a) * d;
            const float al = 0.85f * (1.0f - st * 0.55f);
            p.soft(s * 0.6f).circle(x, y, s, p.radial(x - s * 0.3f, y - s * 0.3f, s * 1.4f, withAlpha(hex(0x5a5552), al),
                                                        withAlpha(hex(0x1e1c1b), al)));
        }
    }
    // Heat is held at 1 on frame 0 and is down to about 0.26 at frame 5, the last with fire, so
    // the blobs go out while dull red.
    const float heat = clamp01(1.05f - t * 1.1f);
    if (f <= 5) {
        const float size = f == 0 ? 0.6f : lerp(1.15f, 0.55f, t);
        p.with(Blend::Add).soft(30).circle(0, 0, 58 * size, withAlpha(pal::fireOuter, 0.7f * heat + 0.2f));
        for (int i = 0; i < 12; ++i) {
            const float a = r.range(0, 2 * kPi), d = r.range(6, 42) * size * lerp(0.7f, 1.3f, t);
            fireBlob(p, std::cos(a) * d, std::sin(a) * d, r.range(20, 32) * size, heat);
        }
        fireBlob(p, 0, 0, 34 * size, std::min(1.0f, heat + 0.2f));
    }
    if (f <= 1) p.with(Blend::Add).soft(20).circle(0, 0, f == 0 ? 46 : 62, withAlpha(hex(0xfff3d0), 0.85f));
    // Sparks and debris fly out.
    Rng dr(41);
    for (int i = 0; i < 16; ++i) {
        const float a = dr.range(0, 2 * kPi), v = dr.range(40, 90);
        const float d = v * std::sqrt(t) + 10;
        // t is the same for the whole loop, so this leaves on the first pass or not at all: frame
        // 5 (t about 0.71) still has debris, frames 6 and 7 have none.
        if (t > 0.85f) break;
        const float x = std::cos(a) * d, y = std::sin(a) * d;
        if (i % 3 == 0)
            p.rect(x, y, 2.5f, 1.6f, 0.5f, hex(0x2a2622), a);
        else
            p.line(x, y, x - std::cos(a) * 6, y - std::sin(a) * 6, 1.3f, 0.3f, withAlpha(pal::fireMid, 1 - t));
    }
    return c;
}

// A tongue of flame pointing to -y (up in the picture), base at (x, y).
void tongue(const Pen& p, float x, float y, float h, float w, float sway) {
    p.with(Blend::Add).soft(w).circle(x, y - h * 0.35f, w * 1.3f, withAlpha(pal::fireOuter, 0.45f));
    // The brighter a stroke, the less it rises and leans: the tips reach h, 0.75 h and 0.45 h with
    // full, 0.8 and half sway. That keeps the core inside the outer flame.
    p.line(x, y, x + sway, y - h, w, 0.4f, pal::fireOuter);
    p.line(x, y - h * 0.05f, x + sway * 0.8f, y - h * 0.75f, w * 0.72f, 0.3f, pal::fireMid);
    p.line(x, y - h * 0.1f, x + sway * 0.5f, y - h * 0.45f, w * 0.42f, 0.2f, pal::fireCore);
}

Canvas flames(int f) {
    Canvas c(80, 80);
    const Pen p = Pen(c).moved(40, 60).scaled(1.4f);
    Rng r(51);
    // Four frames make one full turn of the sine, a quarter turn each, so frame 3 leads back into
    // frame 0. The offset of 1.7 per tongue keeps them from swelling together.
    const float ph = static_cast<float>(f) * kPi * 0.5f;
    const float xs[] = {-14, 10, -4, 16, 3, -18};
    for (int i = 0; i < 6; ++i) {
        const float h = r.range(20, 34) * (0.8f + 0.25f * std::sin(ph + static_cast<float>(i) * 1.7f));
        const float sway = 4.0f * std::sin(ph * 1.0f + static_cast<float>(i));
        tongue(p, xs[i], r.range(-4, 8), h, r.range(5, 7.5f), sway);
    }
    smokePuffs(p.moved(0, -34), 3, 6, 5, 0.3f, static_cast<float>(f), 52u + static_cast<std::uint32_t>(f));
    return c;
}

// The generators are seeded alike for each frame, so ground, glow and flame bases stand still and
// only the height and sway of the tongues change with f.
Canvas molotov(int f) {
    Canvas c(128, 128);
    const Pen p = Pen(c).moved(64, 64);
    Rng r(61);
    // Burnt ground, the spilled fuel glowing, and small flames licking over it.
    p.soft(10).circle(0, 0, 56, withAlpha(hex(0x2a1a10), 0.55f));
    for (int i = 0; i < 8; ++i) {
        const float a = r.range(0, 2 * kPi), d = r.range(8, 30);
        p.with(Blend::Add).soft(14).circle(std::cos(a) * d, std::sin(a) * d, r.range(14, 22),
                                           withAlpha(pal::fireOuter, 0.5f));
    }
    p.with(Blend::Add).soft(16).circle(0, 0, 34, withAlpha(pal::fireMid, 0.55f));
    const float ph = static_cast<float>(f) * kPi * 0.5f;
    Rng fr(62);
    for (int i = 0; i < 11; ++i) {
        const float a = fr.range(0, 2 * kPi), d = fr.range(0, 36);
        const float h = fr.range(14, 24) * (0.75f + 0.3f * std::sin(ph + static_cast<float>(i) * 2.1f));
        tongue(p, std::cos(a) * d, std::sin(a) * d * 0.8f + 6, h, fr.range(4, 6), 3.0f * std::sin(ph + static_cast<float>(i)));
    }
    return c;
}

Canvas frozenCloud(int f) {
    Canvas c(112, 112);
    const Pen p = Pen(c).moved(56, 56);
    Rng r(71);
    for (int i = 0; i < 16; ++i) {
        // Sixteen puffs stand about 0.39 radians apart. Frame 1 turns them by 0.2, about half a
        // gap, so puffs and gaps trade places between the two frames.
        const float a = static_cast<float>(i) / 16.0f * 2 * kPi + static_cast<float>(f) * 0.2f;
        // A ring of puffs round the figure, thin in the middle: the frozen enemy stays
        // in sight through its smoke.
        const float d = r.range(36, 44);
        const float s = r.range(8, 12) * (1.0f + 0.08f * static_cast<float>(f));
        const float x = std::cos(a) * d, y = std::sin(a) * d;
        p.soft(s * 0.6f).circle(x, y, s, p.radial(x - s * 0.3f, y - s * 0.3f, s * 1.4f, withAlpha(hex(0xeef2f6), 0.55f),
                                                    withAlpha(hex(0x9aa6b2), 0.4f)));
    }
    p.soft(24).circle(0, 0, 30, withAlpha(hex(0xc8d3de), 0.1f));
    return c;
}

Canvas smokeBurst(int f) {
    Canvas c(128, 128);
    const Pen p = Pen(c).moved(64, 64);
    const float t = static_cast<float>(f) / 3.0f;
    // Half see-through: the enemies it catches must stay in sight.
    smokePuffs(p, 14, lerp(14, 40, t), lerp(10, 20, t), lerp(0.55f, 0.4f, t), t, 81);
    smokePuffs(p, 6, lerp(6, 16, t), lerp(9, 16, t), 0.4f, t, 82);
    return c;
}

}  // namespace

// Each count belongs to the divisor in its painter: six blast frames go with f / 5, eight
// explosion frames with f / 7, four smoke frames with f / 3, so t runs from 0 to 1. Change both
// together. menuBackground finds some of these pictures by name.
void addEffects(std::vector<Picture>& out) {
    for (int f = 0; f < 6; ++f) out.push_back(makePicture("fx_blast_" + std::to_string(f), blast(f)));
    for (int f = 0; f < 8; ++f) out.push_back(makePicture("fx_explosion_" + std::to_string(f), explosion(f)));
    for (int f = 0; f < 4; ++f) out.push_back(makePicture("fx_flames_" + std::to_string(f), flames(f)));
    for (int f = 0; f < 4; ++f) out.push_back(makePicture("fx_molotov_" + std::to_string(f), molotov(f)));
    for (int f = 0; f < 2; ++f) out.push_back(makePicture("fx_frozen_" + std::to_string(f), frozenCloud(f)));
    for (int f = 0; f < 4; ++f) out.push_back(makePicture("fx_smoke_" + std::to_string(f), smokeBurst(f)));
    Canvas c(48, 32);
    muzzleFlash(Pen(c).moved(3, 16), 42, 5);
    Picture m = makePicture("fx_muzzle", c);
    // The pivot is a fraction of the width and repeats the pen's shift of 3 pixels on a 48 pixel
    // canvas; the two must change together.
    m.pivotX = 3.0f / 48.0f;  // the flash starts at the barrel's end
    out.push_back(std::move(m));
}

}  // namespace content::art::parts
