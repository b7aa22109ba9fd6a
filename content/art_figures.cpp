// SPDX-License-Identifier: MIT
// Enemy soldiers and vehicles, seen from above with the front to +x.
#include "content/art_parts.h"

#include <functional>
#include <string>

namespace content::art::parts {

using namespace raster;

namespace {

// What sets one soldier class apart at a glance.
struct Kit {
    // kitFor fills these by position, so the order of the fields is part of its tables: moving one
    // recolours each class without a compile error.
    Color uniform, vest, pack, helmet, boots, gun, accent;
    int hat = 0;  // 0 round helmet, 1 wide-brim hat, 2 helmet with goggles, 3 heavy helmet with visor
    // Multiplies most body widths in drawSoldier. At 1.18 the torso's half-width across the
    // shoulders goes from 14 to about 16.5, while hands and boots keep their size.
    float bulk = 1.0f;
    bool pads = false;
};

// Classes 2, 4 and 6 have their own kit. Any other number, class 1 among them, takes the default
// green one, so an unknown class still draws as a complete soldier.
Kit kitFor(int cls) {
    switch (cls) {
    case 2:
        return {hex(0xd8b878), hex(0xb89660), hex(0xa8844e), hex(0xc7a266), hex(0x5c4a32), pal::metal, hex(0xc0392b), 1,
                1.0f, false};
    case 4:
        return {hex(0x5f86b0), hex(0x2f3d52), hex(0x3a4a60), hex(0x2c3a4f), hex(0x22262c), hex(0x2a2d33), hex(0xf0a030),
                2, 1.05f, false};
    case 6:
        return {hex(0x44464d), hex(0x5a5d64), hex(0x33353a), hex(0x2a2b30), hex(0x1c1d20), hex(0x25272b), hex(0xd8352a),
                3, 1.18f, true};
    default:
        return {hex(0x86a24c), hex(0x6a8438), hex(0x5e7032), hex(0x5f7f34), hex(0x4a3c28), pal::metal, hex(0x3f5a24), 0,
                1.0f, false};
    }
}

// Figures are drawn in small units and blown up to fill their frame.
constexpr float kFigureScale = 1.3f;

// One stance, in the small units that exist before kFigureScale, with the front at +x. L is the
// side at negative y and R the side at positive y. The defaults put the left hand far forward and
// the right one close in.
struct Pose {
    float footL = 0, footR = 0;  // foot offsets along x
    float handLx = 20, handLy = -3, handRx = 8, handRy = 7;
    float gunAngle = -0.08f;
    // When false, drawSoldier leaves out the weapon but still draws arms and hands where the pose
    // puts them.
    bool gun = true;
};

// Paints around the pen's own origin, facing +x, so the caller places and turns the head by moving
// the pen. Later shapes cover earlier ones, which makes the order inside each case matter.
void drawHead(const Pen& p, const Kit& k) {
    const float b = k.bulk;
    switch (k.hat) {
    case 1:  // wide brim hat with a red scarf at the neck
        p.ellipse(-3, 0, 7, 8.5f, k.accent);
        p.circle(0, 0, 12.5f * b, p.ball(0, 0, 12.5f, shade(k.helmet, 0.92f), 1.12f, 0.8f));
        p.ring(0, 0, 12.0f, 1.2f, withAlpha(shade(k.helmet, 0.7f), 0.7f));
        p.circle(0.5f, 0, 7.0f, p.ball(0.5f, 0, 7.0f, k.helmet, 1.2f, 0.85f));
        p.ellipse(0.5f, 0, 7.2f, 2.0f, withAlpha(shade(k.helmet, 0.6f), 0.8f), 0);
        break;
    case 2:  // helmet and goggles strapped on its front
        p.circle(0, 0, 9.5f, p.ball(0, 0, 9.5f, k.helmet, 1.35f, 0.8f));
        p.ring(0, 0, 8.8f, 1.3f, withAlpha(hex(0x111418), 0.6f));
        p.rect(7.0f, 0, 2.2f, 6.5f, 1.5f, hex(0x16181c));
        p.circle(7.6f, -3.2f, 2.3f, k.accent);
        p.circle(7.6f, 3.2f, 2.3f, k.accent);
        // Both glints sit 0.4 back and 0.6 towards -y from their lens centres, so the two lenses
        // look lit from the same side.
        p.circle(7.2f, -3.8f, 0.9f, hex(0xfff0c0));
        p.circle(7.2f, 2.6f, 0.9f, hex(0xfff0c0));
        break;
    case 3:  // heavy helmet, red visor band
        p.circle(0, 0, 10.5f, p.ball(0, 0, 10.5f, k.helmet, 1.45f, 0.85f));
        p.line(7.5f, -6.5f, 7.5f, 6.5f, 2.0f, k.accent);
        p.line(-2, -9, -2, 9, 1.0f, withAlpha(hex(0x000000), 0.35f));
        break;
    default:  // round helmet with a net
        p.circle(0, 0, 10.0f, p.ball(0, 0, 10.0f, k.helmet, 1.3f, 0.8f));
        // Leafy scrim on the helmet: blots kept inside its rim.
        for (int i = 0; i < 7; ++i) {
            // The first blot is in the middle, the other six on a circle of 5.5. With their own
            // radius of 2.3 they reach 7.8, well inside the helmet's 10. Steps of 2.4 radians
            // scatter them without two landing on the same spot.
            const float a = static_cast<float>(i) * 2.4f, d = i == 0 ? 0.0f : 5.5f;
            p.circle(std::cos(a) * d, std::sin(a) * d, 2.3f, withAlpha(shade(k.helmet, i % 2 ? 0.68f : 1.25f), 0.8f));
        }
        p.circle(-2.5f, -3.0f, 2.4f, withAlpha(hex(0xffffff), 0.25f));
        break;
    }
}

// The hat number also picks the weapon: 3 gives the machine gun, 1 a rifle with wooden furniture,
// the rest a rifle in shades of the gun colour. Changing a class's hat therefore changes what it
// carries.
void drawRifle(const Pen& p, const Kit& k) {
    // Stock at x=0, muzzle at +x.
    if (k.hat == 3) {  // the heavy carries a light machine gun
        p.rect(10, 0, 12, 3.2f, 1.2f, k.gun);
        p.line(20, 0, 31, 0, 1.7f, shade(k.gun, 0.8f));
        p.rect(8, 4.5f, 4, 3.5f, 1, hex(0x5a5e3a));
        p.rect(1, 0, 3.5f, 2.6f, 1, shade(k.gun, 1.2f));
        return;
    }
    p.rect(2, 0, 4, 2.2f, 1.2f, k.hat == 1 ? pal::wood : shade(k.gun, 1.15f));
    p.rect(12, 0, 7, 2.0f, 0.8f, k.gun);
    p.rect(18, 0, 4, 2.2f, 1.0f, k.hat == 1 ? pal::wood : shade(k.gun, 1.1f));
    p.line(21, 0, 29, 0, 1.0f, shade(k.gun, 0.8f));
}

// Paints from the ground up: legs, pack, torso, vest, arms, weapon, hands, head. Each layer hides
// the joints of the one before, so a new part has to go in at its own height.
void drawSoldier(const Pen& p, const Kit& k, const Pose& s) {
    const float b = k.bulk;
    // Legs swing under the body; boots show ahead of or behind the torso.
    for (int side = -1; side <= 1; side += 2) {
        const float fy = static_cast<float>(side) * 5.5f * b;
        const float foot = side < 0 ? s.footL : s.footR;
        p.line(0, fy, foot, fy, 4.6f * b, shade(k.uniform, 0.78f));
        // The boot's centre goes 2.5 beyond the end of the leg, in the direction of the step: a
        // foot at 13 puts it at 15.5, one at -13 at -15.5. A foot at exactly 0 counts as forward.
        p.ellipse(foot + (foot >= 0 ? 2.5f : -2.5f), fy, 5.0f, 3.8f, k.boots);
    }
    // At bulk 1 the pack spans x from -15 to -4, and the torso drawn next covers everything from
    // -8 on, leaving a strip behind the shoulders.
    p.rect(-9.5f * b, 0, 5.5f, 9.5f * b, 3.0f, p.linear(-15, 0, -4, 0, shade(k.pack, 0.85f), k.pack));
    p.rect(-11.0f * b, 0, 2.0f, 6.0f * b, 1.0f, shade(k.pack, 0.7f));
    // Torso: shoulders run across y.
    p.rect(0, 0, 8.0f * b, 14.0f * b, 6.5f * b, p.linear(-8, -14, 8, 14, shade(k.uniform, 1.12f), shade(k.uniform, 0.88f)));
    p.rect(0.5f, 0, 6.5f * b, 10.0f * b, 3.5f, p.linear(-6, -10, 6, 10, shade(k.vest, 1.1f), shade(k.vest, 0.9f)));
    p.rect(4.0f, -5.0f * b, 1.8f, 2.6f, 0.8f, shade(k.vest, 0.7f));
    p.rect(4.0f, 0, 1.8f, 2.6f, 0.8f, shade(k.vest, 0.7f));
    p.rect(4.0f, 5.0f * b, 1.8f, 2.6f, 0.8f, shade(k.vest, 0.7f));
    if (k.pads) {
        p.ellipse(0, -13.0f * b, 6.5f, 5.0f, p.ball(0, -13, 6.5f, shade(k.vest, 1.1f)));
        p.ellipse(0, 13.0f * b, 6.5f, 5.0f, p.ball(0, 13, 6.5f, shade(k.vest, 1.1f)));
    }
    const float shy = 11.5f * b;
    // The weapon hangs on the right hand alone. With the default hand at (8, 7) its stock lands at
    // (0, 3), and the turn comes after the move so that it pivots about the stock.
    const Pen gun = p.moved(s.handRx - 8.0f, s.handRy - 4.0f).turned(s.gunAngle);
    // A dark rim under each sleeve keeps the arms apart from the torso.
    p.line(0, -shy, s.handLx, s.handLy, 4.6f * b, 3.9f * b, withAlpha(pal::ink, 0.45f));
    p.line(0, shy, s.handRx, s.handRy, 4.6f * b, 3.9f * b, withAlpha(pal::ink, 0.45f));
    // Both rims are down before either sleeve is painted, so one arm's rim can't darken the other
    // arm. A rim is wider than its sleeve by 0.8 at the shoulder and 0.6 at the hand, before bulk.
    p.line(0, -shy, s.handLx, s.handLy, 3.8f * b, 3.3f * b, shade(k.uniform, 1.08f));
    p.line(0, shy, s.handRx, s.handRy, 3.8f * b, 3.3f * b, shade(k.uniform, 0.98f));
    if (s.gun) drawRifle(gun, k);
    // Hands come after the weapon so that they close over it.
    p.circle(s.handLx, s.handLy, 3.0f, pal::skin);
    p.circle(s.handRx, s.handRy, 3.0f, pal::skin);
    drawHead(p.moved(1.0f, 0), k);
}

// Draws a ring of nine soft puffs around the pen's origin. The same seed repeats the same angles,
// distances and sizes, so calls that differ only in t show one cloud turned by 0.6 radians per
// unit of t.
void puffs(const Pen& p, float t, std::uint32_t seed, float radius, float alpha) {
    Rng r(seed);
    for (int i = 0; i < 9; ++i) {
        const float a = r.range(0, 2 * kPi) + t * 0.6f;
        const float d = radius * r.range(0.55f, 1.0f);
        const float pr = radius * r.range(0.28f, 0.42f);
        const float x = std::cos(a) * d, y = std::sin(a) * d;
        p.soft(pr * 0.9f).circle(x, y, pr, p.radial(x - pr * 0.3f, y - pr * 0.3f, pr * 1.4f, withAlpha(hex(0xf2f4f6), alpha),
                                                        withAlpha(hex(0x9aa3ab), alpha * 0.8f)));
    }
}

// Appends ten pictures for one class: four of running, four of dying and two frozen. The frame
// number ends each name.
void addSoldierClass(std::vector<Picture>& out, int cls) {
    const Kit k = kitFor(cls);
    const std::string base = "soldier" + std::to_string(cls);
    constexpr int S = 80;
    for (int f = 0; f < 4; ++f) {
        Canvas c(S, S);
        // The origin is left of the middle to make room for the weapon: the machine gun's barrel
        // ends at 31 units, which is 35 + 31 * 1.3, about 75 of the 80 pixels.
        Pen p = Pen(c).moved(35, 40).scaled(kFigureScale);
        // Four quarter turns of one stride, so frame 3 leads back into frame 0. The 0.6 offset
        // keeps the feet apart in every frame: the left foot goes through about 7.3, 10.7, -7.3
        // and -10.7.
        const float ph = static_cast<float>(f) / 4.0f * 2.0f * kPi + 0.6f;
        Pose s;
        s.footL = std::sin(ph) * 13.0f;
        s.footR = -s.footL;
        // Arms carry the rifle and bob against the stride.
        s.handLx += std::cos(ph) * 1.2f;
        s.handRx -= std::cos(ph) * 1.0f;
        drawSoldier(p.turned(std::sin(ph) * 0.07f), k, s);
        // A heavier outline than the props', so each figure of a crowd stays apart.
        out.push_back(makePicture(base + "_run_" + std::to_string(f), finish(c, 1.7f)));
    }
    for (int f = 0; f < 4; ++f) {
        Canvas c(S, S);
        // How far the fall has gone in each frame. It starts at 0.12, already off balance, and the
        // last step is the shortest, so the body settles.
        const float steps[] = {0.12f, 0.45f, 0.8f, 1.0f};
        const float t = steps[f];
        Pen p = Pen(c).moved(38, 40).scaled(kFigureScale);
        // Thrown backwards: the head moves to -x, legs stretch out ahead, arms open.
        const float headX = lerp(0.0f, -17.0f, t);
        const float hip = lerp(0.0f, 6.0f, t);
        const float turn = lerp(0.0f, 0.35f, t);
        // Only the body parts use this turned pen. The rifle below stays on the unturned one and
        // is drawn first, so it drifts away from the body and lies under it.
        const Pen b = p.turned(turn);
        // The rifle falls away to the side.
        drawRifle(p.moved(lerp(4, -2, t), lerp(5, 17, t)).turned(lerp(-0.2f, 1.3f, t)), k);
        for (int side = -1; side <= 1; side += 2) {
            const float fy = static_cast<float>(side) * lerp(5.5f, 8.0f, t);
            // The feet start 8 apart, one ahead of the hip and one behind, and end level: at t = 1
            // the hip is at 6 and both feet at 19.
            const float foot = hip + lerp(side < 0 ? 4.0f : -4.0f, 13.0f, t);
            b.line(hip, fy * 0.8f, foot, fy, 4.4f * k.bulk, shade(k.uniform, 0.82f));
            b.ellipse(foot + 2, fy, 3.5f, 3.4f, k.boots);
        }
        b.rect(lerp(0.0f, -4.0f, t), 0, lerp(8.0f, 12.0f, t) * k.bulk, 13.0f * k.bulk, 6.0f,
               b.linear(-8, -14, 8, 14, shade(k.uniform, 1.05f), shade(k.uniform, 0.85f)));
        b.rect(lerp(0.5f, -4.0f, t), 0, lerp(6.5f, 9.0f, t), 9.0f * k.bulk, 3.5f, k.vest);
        for (int side = -1; side <= 1; side += 2) {
            const float sy = static_cast<float>(side) * 11.5f * k.bulk;
            // Both hands end at x = -6, and 12 units further out than their shoulders, which opens
            // the arms evenly from the uneven grip they start in.
            const float hx = lerp(side < 0 ? 20.0f : 8.0f, -6.0f, t), hy = sy + static_cast<float>(side) * lerp(0, 12, t);
            b.line(lerp(0.0f, -6.0f, t), sy, hx, hy, 3.6f, 3.2f, k.uniform);
            b.circle(hx, hy, 3.0f, pal::skin);
        }
        drawHead(b.moved(headX, 0).turned(lerp(0.0f, -0.4f, t)), k);
        Canvas fin = finishFigure(c, 1.6f, pal::ink, lerp(2.0f, 0.8f, t), lerp(3.0f, 1.2f, t), 3.0f, 0.4f);
        // Only the last frame has dust. It gets a canvas of its own with the finished figure laid
        // over it, so it stays beneath the body and doesn't go through finishFigure.
        if (f == 3) {
            Canvas dust(S, S);
            Pen d(dust);
            d.moved(40, 40).soft(8).ellipse(-2, 0, 30, 20, withAlpha(hex(0x5a4630), 0.25f));
            composite(dust, fin);
            fin = dust;
        }
        out.push_back(makePicture(base + "_death_" + std::to_string(f), fin));
    }
    // Both frames hold the same stance, and only the puffs move between them. The class number in
    // the seed gives each class its own cloud.
    for (int f = 0; f < 2; ++f) {
        Canvas c(S, S);
        Pose s;
        s.footL = 5;
        s.footR = -5;
        drawSoldier(Pen(c).moved(35, 40).scaled(kFigureScale), k, s);
        tint(c, pal::frost, 0.82f);
        Canvas fin = finish(c);
        // The puffs go on after the tint and the outline, so they get neither. This pen isn't
        // scaled, so their radius of 26 is in pixels.
        Pen p = Pen(fin).moved(40, 40);
        puffs(p, static_cast<float>(f), 77u + static_cast<std::uint32_t>(cls), 26.0f, 0.55f);
        out.push_back(makePicture(base + "_frozen_" + std::to_string(f), fin));
    }
}

// ---- vehicles ----

void wheel(const Pen& p, float x, float y, float hw, float hh, int frame) {
    p.rect(x, y, hw, hh, hh * 0.8f, hex(0x24262a));
    const float step = 5.0f;
    // Half a tread step per frame. Frame 1 shifts the marks by 2.5 of 5, and a further shift would
    // match frame 0 again, so two frames are enough for a loop.
    const float off = static_cast<float>(frame) * step * 0.5f;
    for (float tx = -hw + off; tx < hw; tx += step)
        p.with(Blend::Atop).line(x + tx, y - hh, x + tx + 1.5f, y + hh, 0.9f, hex(0x4a4e55));
    // The hub comes last to cover the tread marks that cross the middle of the wheel.
    p.rect(x, y, hw * 0.45f, hh * 0.45f, 1.0f, hex(0x6d7178));
}

void track(const Pen& p, float x, float y, float hw, float hh, int frame) {
    p.rect(x, y, hw, hh, 5.0f, p.linear(x, y - hh, x, y + hh, hex(0x3a3d42), hex(0x26282c)));
    const float step = 7.0f;
    // The same half-step trick as in wheel, here 3.5 of 7, so the links appear to run as the two
    // frames alternate.
    const float off = static_cast<float>(frame) * step * 0.5f;
    for (float tx = -hw + 2 + off; tx < hw - 1; tx += step)
        p.with(Blend::Atop).rect(x + tx, y, 1.4f, hh - 1.5f, 0.6f, hex(0x55595f));
    p.with(Blend::Atop).line(x - hw, y, x + hw, y, 1.0f, withAlpha(hex(0x15171a), 0.5f));
}

void jeep(Canvas& c, int f) {
    Pen p = Pen(c).moved(64, 40);
    const Color body = hex(0x8c9a4e);
    // Wheels go under the body, whose side is at 27. They reach from 20 to 32, which leaves 5
    // units showing.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            wheel(p, static_cast<float>(sx) * 31.0f, static_cast<float>(sy) * 26.0f, 11.0f, 6.0f, f);
    p.rect(0, 0, 54, 27, 9, p.linear(0, -27, 0, 27, shade(body, 1.12f), shade(body, 0.86f)));
    // Bonnet with its fold lines and the grille at the front.
    p.rect(32, 0, 20, 24, 6, p.linear(12, -24, 52, 24, shade(body, 1.2f), shade(body, 0.95f)));
    p.line(17, -9, 50, -9, 0.8f, withAlpha(shade(body, 0.7f), 0.8f));
    p.line(17, 9, 50, 9, 0.8f, withAlpha(shade(body, 0.7f), 0.8f));
    p.rect(52, 0, 2.5f, 20, 1.2f, hex(0x3b3f30));
    p.circle(50, -19, 3.4f, hex(0xfff1a8));
    p.circle(50, 19, 3.4f, hex(0xfff1a8));
    // Camouflage blots, only on the paint.
    Rng r(31);
    // The generator starts from the same seed on each call, so the blots stay put between the two
    // frames instead of flickering.
    for (int i = 0; i < 7; ++i)
        p.with(Blend::Atop).ellipse(r.range(-50, 50), r.range(-26, 26), r.range(5, 9), r.range(3, 6),
                                    withAlpha(shade(body, 0.72f), 0.55f), r.range(0, 3));
    // Glass and cab follow the camouflage so that no blot lands on them.
    p.rect(12, 0, 3.2f, 24, 1.5f, p.linear(9, -24, 15, 24, hex(0xbfe3f2), hex(0x6d9fb8)));
    // Open cab: seats, roll bar, a gun on a post at the back.
    p.rect(-12, 0, 22, 23, 5, shade(body, 0.62f));
    p.rect(-2, -11, 6, 7, 2.5f, hex(0x4a3b2c));
    p.rect(-2, 11, 6, 7, 2.5f, hex(0x4a3b2c));
    p.rect(-24, 0, 7, 19, 3, hex(0x4a3b2c));
    p.line(-14, -25, -14, 25, 2.0f, hex(0x2d3026));
    p.circle(-25, 0, 3.5f, pal::metal);
    p.line(-25, 0, -4, 0, 1.7f, hex(0x2a2d30));
    p.rect(-21, 0, 4, 3, 1, pal::metalLight);
    p.circle(-49, 0, 8, hex(0x24262a));
    p.circle(-49, 0, 3.5f, hex(0x6d7178));
}

void carrier(Canvas& c, int f) {
    Pen p = Pen(c).moved(86, 52);
    const Color body = hex(0x6f7d52);
    for (int i = 0; i < 4; ++i) {
        // Axles at -52, -18, 16 and 50. The hull drawn afterwards ends at 36 across, so of each
        // wheel, which reaches 45, the outer 9 units stay visible.
        const float x = -52.0f + static_cast<float>(i) * 34.0f;
        wheel(p, x, -37, 12.5f, 8.0f, f);
        wheel(p, x, 37, 12.5f, 8.0f, f);
    }
    p.poly({-78, -36, 56, -36, 82, -20, 82, 20, 56, 36, -78, 36}, p.linear(0, -36, 0, 36, shade(body, 1.12f), shade(body, 0.82f)), 4);
    // Sloped glacis at the front catches more light.
    p.poly({56, -33, 79, -19, 79, 19, 56, 33}, p.linear(56, 0, 80, 0, shade(body, 1.25f), shade(body, 1.05f)), 1);
    p.line(56, -33, 56, 33, 1.0f, withAlpha(shade(body, 0.6f), 0.8f));
    p.rect(-50, 0, 22, 26, 4, shade(body, 0.9f));
    for (int i = 0; i < 5; ++i)
        p.line(-66.0f + static_cast<float>(i) * 6.0f, -20, -66.0f + static_cast<float>(i) * 6.0f, 20, 1.1f,
               withAlpha(hex(0x262a1e), 0.6f));
    p.rect(-22, -18, 9, 9, 2, shade(body, 1.15f));
    p.rect(-22, 18, 9, 9, 2, shade(body, 1.15f));
    p.circle(-22, -18, 3, shade(body, 0.7f));
    p.circle(-22, 18, 3, shade(body, 0.7f));
    p.rect(66, -24, 4, 5, 1, hex(0xfff1a8));
    p.rect(66, 24, 4, 5, 1, hex(0xfff1a8));
    // Small turret with an autocannon.
    p.line(22, 0, 74, 0, 2.6f, hex(0x2d3128));
    p.line(66, 0, 76, 0, 3.4f, hex(0x2d3128));
    // The dome is painted over the gun, whose barrel starts at 22, and hides it as far as x = 37,
    // so it seems to come out of the turret.
    p.circle(20, 0, 17, p.ball(20, 0, 17, shade(body, 1.05f), 1.25f, 0.8f));
    p.circle(14, -6, 5, shade(body, 0.75f));
    p.circle(13, -7, 2, withAlpha(hex(0xffffff), 0.3f));
    p.ring(20, 0, 17, 1.2f, withAlpha(shade(body, 0.6f), 0.8f));
}

void tank(Canvas& c, int f) {
    // Set left of the canvas's middle for the barrel: the muzzle brake ends at 117, pixel 219 of
    // 224, while the tracks' rear ends at -100, pixel 2. A longer gun needs a wider canvas.
    Pen p = Pen(c).moved(102, 68);
    const Color body = hex(0x5c6b3a);
    track(p, -4, -48, 96, 14, f);
    track(p, -4, 48, 96, 14, f);
    p.rect(-4, 0, 90, 41, 8, p.linear(0, -41, 0, 41, shade(body, 1.15f), shade(body, 0.82f)));
    // The -y edge is light and the +y edge dark, in line with the hull's gradient, so the light
    // seems to come from -y.
    p.rect(-4, -40, 88, 4, 2, shade(body, 1.25f));
    p.rect(-4, 40, 88, 4, 2, shade(body, 0.7f));
    p.poly({70, -38, 88, -28, 88, 28, 70, 38}, shade(body, 1.18f), 2);
    // Engine deck grilles.
    for (int i = 0; i < 6; ++i) {
        const float x = -84.0f + static_cast<float>(i) * 6.0f;
        p.line(x, -22, x, 22, 1.4f, withAlpha(hex(0x23281a), 0.75f));
    }
    p.rect(-64, -30, 8, 5, 2, hex(0x4a3a28));
    p.rect(-64, 30, 8, 5, 2, hex(0x4a3a28));
    p.circle(84, -30, 3, hex(0xfff1a8));
    p.circle(84, 30, 3, hex(0xfff1a8));
    // Turret: barrel to +x with a muzzle brake, then the dome over it.
    p.line(20, 0, 112, 0, 5.2f, 4.6f, p.linear(0, -5, 0, 5, hex(0x4d5a30), hex(0x2f3720)));
    p.rect(111, 0, 6, 7.5f, 2, hex(0x2f3720));
    p.line(40, 0, 60, 0, 7.0f, hex(0x46532c));
    // Covers the barrel's root, so it has to stay after the gun, and before the hatch and fittings
    // that sit on top of it.
    p.poly({-40, -30, 10, -34, 34, -18, 36, 18, 10, 34, -40, 30, -48, 0}, p.ball(-2, 0, 36, shade(body, 1.02f), 1.25f, 0.78f), 6);
    p.circle(-14, -12, 9, p.ball(-14, -12, 9, shade(body, 0.95f), 1.3f, 0.7f));
    p.ring(-14, -12, 9, 1.2f, withAlpha(hex(0x1c2012), 0.6f));
    p.circle(-2, 16, 5.5f, shade(body, 0.7f));
    p.line(-2, 16, 16, 18, 1.3f, hex(0x25282c));
    p.rect(-40, 0, 7, 16, 2, shade(body, 0.8f));
    p.with(Blend::Atop).line(-30, -26, 20, -30, 1.3f, withAlpha(hex(0xffffff), 0.18f));
    // Red star of the enemy force.
    p.circle(-30, 12, 5.5f, hex(0xd8352a));
    p.circle(-30, 12, 2.2f, hex(0xf2c94c));
}

}  // namespace

// Class 1 has no case in kitFor and gets the default kit. The numbers left out here, 3, 5 and 7,
// are the ones in the vehicles' picture names.
void addSoldiers(std::vector<Picture>& out) {
    for (int cls : {1, 2, 4, 6}) addSoldierClass(out, cls);
}

// Two movement frames for each vehicle, which differ only in the wheels or tracks. Each frame
// starts on a new canvas, sized to its vehicle, and the outline grows with the size: 1.8, 2.0,
// 2.2.
void addVehicles(std::vector<Picture>& out) {
    for (int f = 0; f < 2; ++f) {
        Canvas c(128, 80);
        jeep(c, f);
        out.push_back(makePicture("vehicle3_move_" + std::to_string(f), finish(c, 1.8f)));
    }
    for (int f = 0; f < 2; ++f) {
        Canvas c(176, 104);
        carrier(c, f);
        out.push_back(makePicture("vehicle5_move_" + std::to_string(f), finish(c, 2.0f)));
    }
    for (int f = 0; f < 2; ++f) {
        Canvas c(224, 136);
        tank(c, f);
        out.push_back(makePicture("vehicle7_move_" + std::to_string(f), finish(c, 2.2f)));
    }
}

}  // namespace content::art::parts
