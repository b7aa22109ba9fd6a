// SPDX-License-Identifier: MIT
// The player's side: the sandbag emplacement, the shooters for each weapon with their
// fire and reload motions, and the projectiles they send.
#include "content/art_parts.h"

#include <string>

namespace content::art::parts {

using namespace raster;

namespace {

// Paints tower bases, badges, upgrade pips, shooter frames and projectiles, and appends each as a
// named picture to the caller's list. For a shooter, addShooter() describes every frame as a
// Motion, paintShooter() picks a painter by the weapon's Kind, and that painter builds the figure
// from the shared body, hand, helmet, gun and item drawings before finish() is applied. Figures
// face +x in their own units, and pens place and scale them. Weapon ids are the link between
// drawings, colours, base shapes and picture names, so a weapon must be spelled the same in all of
// them.
const Color kUniform = hex(0x3f8a5c);
const Color kVest = hex(0x2f6a45);
const Color kHelmet = hex(0x4f7a3c);
const Color kScarf = hex(0xf2c94c);
const Color kGun = hex(0x2c2f34);

// Selects the painter and the strength of flash and kick. Heavy and Throw have painters of their
// own and the rest share paintHeld(); Smg and Rifle both take the default strengths in
// addShooter().
enum class Kind { Pistol, Smg, Throw, Rifle, Heavy, Launcher };

// One row of the table in addShooters(). Only paintHeld() reads muzzle: paintHeavy() flashes at
// its own fixed x of 43, and thrown weapons leave the value at 0.
struct Weapon {
    std::string id;
    Kind kind;
    float muzzle;  // x of the muzzle in weapon coordinates
};

// Item held or thrown: drawn centred on the pen.
void drawItem(const Pen& p, const std::string& id, float flicker) {
    // An id that matches none of the three draws nothing. Just the molotov uses flicker.
    if (id == "granada") {
        p.circle(0, 0, 4.6f, p.ball(0, 0, 4.6f, hex(0x55722f), 1.4f, 0.7f));
        p.with(Blend::Atop).line(-4, 0, 4, 0, 0.5f, withAlpha(hex(0x2a3a18), 0.8f));
        p.with(Blend::Atop).line(0, -4, 0, 4, 0.5f, withAlpha(hex(0x2a3a18), 0.8f));
        p.rect(4.5f, -1, 1.8f, 1.4f, 0.5f, hex(0x8c9096));
        p.line(4.5f, -1, 1, -4.5f, 0.7f, hex(0xb7bcc2));
    } else if (id == "fumaca") {
        p.rect(0, 0, 5.5f, 3.6f, 1.2f, p.linear(0, -3.6f, 0, 3.6f, hex(0xa8b0a0), hex(0x6a7366)));
        p.rect(1, 0, 1.3f, 3.6f, 0.3f, hex(0xf0f0f0));
        p.rect(5.5f, 0, 1.2f, 2.2f, 0.5f, hex(0x555a60));
    } else if (id == "molotov") {
        p.ellipse(-1, 0, 6, 3.6f, p.ball(-1, 0, 6, hex(0x5f8a3a), 1.5f, 0.65f));
        p.rect(6, 0, 3, 1.5f, 0.7f, hex(0x6f9448));
        // The glow goes down first so the two flame strokes stay crisp over it. Flicker stretches
        // the fire: at 1 the outer stroke ends at x = 15.5 instead of 13.5.
        p.with(Blend::Add).soft(2.5f).circle(11, 0, 4.5f + flicker, withAlpha(pal::fireMid, 0.8f));
        p.line(8.5f, 0, 13.5f + flicker * 2, -0.5f, 2.2f, 0.4f, pal::fireOuter);
        p.line(8.5f, 0, 12.5f + flicker * 2, 0, 1.3f, 0.3f, pal::fireCore);
    }
}

// Draws in weapon coordinates, barrel along +x. The barrel tips here and the muzzle values in
// addShooters() must move together: the ak47 ends at 36.5 + 1.2 = 37.7 and flashes at 38.
void drawGun(const Pen& p, const std::string& id) {
    if (id == "pistola") {
        p.rect(6, 0, 6.5f, 2.4f, 1.0f, kGun);
        p.line(1, 0, 11.5f, 0, 0.6f, hex(0x6a7078));
    } else if (id == "uzi") {
        p.line(-7, -2, 0, -2, 0.6f, hex(0x55595f));
        p.line(-7, 2, 0, 2, 0.6f, hex(0x55595f));
        p.line(-7, -2, -7, 2, 0.6f, hex(0x55595f));
        p.rect(7, 0, 8, 3.6f, 1.2f, hex(0x3a3e45));
        p.rect(7, 0, 6, 1.4f, 0.5f, hex(0x23262a));
        p.line(15, 0, 19, 0, 1.3f, hex(0x1d1f22));
        p.rect(4, -3.8f, 1.4f, 1.2f, 0.4f, hex(0x6b7078));
    } else if (id == "ak47") {
        p.poly({0, -2.6f, 9, -1.8f, 9, 1.8f, 0, 2.6f}, pal::wood, 0.8f);
        p.rect(15, 0, 6.5f, 2.1f, 0.8f, hex(0x2a2c30));
        p.rect(24.5f, 0, 4, 2.5f, 1.2f, shade(pal::wood, 1.1f));
        p.line(21, -1.4f, 29, -1.4f, 0.7f, hex(0x3a3d42));
        p.line(27, 0, 37, 0, 0.9f, hex(0x202226));
        p.rect(36.5f, 0, 1.2f, 1.5f, 0.4f, hex(0x202226));
        p.with(Blend::Atop).line(1, -1, 8, -0.8f, 0.5f, withAlpha(hex(0xffffff), 0.25f));
    } else if (id == "g3") {
        p.poly({0, -3.0f, 10, -2.0f, 10, 2.0f, 0, 3.0f}, hex(0x3d4a2e), 0.8f);
        p.rect(17, 0, 7.5f, 2.2f, 0.8f, hex(0x24272b));
        p.rect(29, 0, 5.5f, 3.0f, 1.2f, hex(0x46563a));
        p.line(34, 0, 46, 0, 0.95f, hex(0x1c1e21));
        p.rect(46, 0, 1.6f, 1.6f, 0.5f, hex(0x1c1e21));
        p.rect(17, 0, 5, 1.5f, 0.7f, hex(0x111315));
        p.circle(22.5f, 0, 1.3f, hex(0x6fc3e8));
    } else if (id == "bazuca") {
        p.line(-4, 0, 37, 0, 5.0f, p.linear(0, -5, 0, 5, hex(0x7a8a46), hex(0x4a5828)));
        p.line(-6, 0, -2, 0, 6.2f, 5.5f, hex(0x3d4822));
        p.line(35, 0, 40, 0, 5.3f, 6.4f, hex(0x3d4822));
        p.rect(31, 0, 1.6f, 5.1f, 0.5f, hex(0xe8a23a));
        p.rect(14, -5.5f, 4, 2, 1, hex(0x2a2d30));
        p.with(Blend::Atop).line(0, -2.5f, 34, -2.5f, 0.8f, withAlpha(hex(0xffffff), 0.22f));
    }
}

// The ak47 has its own curved shape and the other weapons passed here share a plain box. The
// bazuca never comes here, as paintHeld() draws its rocket itself.
void drawMag(const Pen& p, const std::string& id) {
    if (id == "ak47")
        p.poly({-2, -1.6f, 3, -2.0f, 5, 1.6f, -1, 1.8f}, hex(0xa8662e), 0.5f);
    else
        p.rect(0, 0, 3, 1.6f, 0.5f, hex(0x33363b));
}

// Friendly soldier standing in the emplacement: feet planted, shoulders across y.
void drawBody(const Pen& p, float handLx, float handLy, float handRx, float handRy) {
    p.ellipse(-3, -7, 5, 4, hex(0x3a2e22));
    p.ellipse(-3, 7, 5, 4, hex(0x3a2e22));
    p.rect(-10, 0, 5.5f, 10, 3, p.linear(-15, 0, -4, 0, shade(kVest, 0.75f), kVest));
    p.rect(0, 0, 8.5f, 15, 7, p.linear(-8, -15, 8, 15, shade(kUniform, 1.15f), shade(kUniform, 0.85f)));
    p.rect(0.5f, 0, 6.5f, 10.5f, 3.5f, p.linear(-6, -10, 6, 10, shade(kVest, 1.15f), shade(kVest, 0.9f)));
    p.line(-5, -9, 5, 9, 1.2f, withAlpha(hex(0x2a2418), 0.6f));
    // Slightly wider dark strokes under the sleeves leave a thin edge, which separates the arms
    // from the vest of nearly the same green.
    p.line(0, -12, handLx, handLy, 4.8f, 4.0f, withAlpha(pal::ink, 0.45f));
    p.line(0, 12, handRx, handRy, 4.8f, 4.0f, withAlpha(pal::ink, 0.45f));
    p.line(0, -12, handLx, handLy, 4.0f, 3.4f, shade(kUniform, 1.1f));
    p.line(0, 12, handRx, handRy, 4.0f, 3.4f, shade(kUniform, 1.0f));
}

// Kept apart from drawBody() so a weapon can be painted between arms and hands, with the fingers
// on top. Both calls must get the same hand positions, or the hands come off the sleeves.
void drawHands(const Pen& p, float handLx, float handLy, float handRx, float handRy) {
    p.circle(handLx, handLy, 3.1f, pal::skin);
    p.circle(handRx, handRy, 3.1f, pal::skin);
}

void drawHelmet(const Pen& p, float x, float y) {
    // Painted before the helmet and shifted back by 2, so only its rear rim shows: it reaches 10.5
    // behind the centre, the helmet 10.
    p.ellipse(x - 2, y, 8.5f, 9.5f, kScarf);
    p.circle(x, y, 10, p.ball(x, y, 10, kHelmet, 1.35f, 0.8f));
    p.with(Blend::Atop).ring(x, y, 6.5f, 2.0f, withAlpha(hex(0x2f4a22), 0.7f));
    p.circle(x - 2.5f, y - 3, 2.3f, withAlpha(hex(0xffffff), 0.28f));
}

// The pose of one frame; the defaults are the idle pose, so each frame sets just what differs.
// Guns use recoil, tilt, flash and mag, while thrown weapons use handX, handY, item and lean.
struct Motion {
    float recoil = 0;   // weapon and hands pulled back along x
    float tilt = 0;     // weapon turn while reloading
    float flash = 0;    // muzzle flash size, 0 for none
    int mag = 0;        // 0 in place, 1 out in the free hand, 2 going back in
    float handX = 8, handY = 14;  // thrown items: the throwing hand
    bool item = true;   // thrown items: still in the hand
    float lean = 0;     // whole body turn
};

// Where a held weapon sits on the body and where the hands grip it. The rear grip takes the hand
// on the +y side and the front grip the one on the -y side, which is also the hand that fetches
// magazines.
struct Rig {
    float ox, oy, angle;          // weapon origin and turn in body coordinates
    float rearX, rearY, frontX, frontY;  // grips in weapon coordinates
    float magX, magY;
};

// The final return catches every id not tested above. Heavy and thrown weapons do not reach it,
// since their painters use no rig.
Rig rigFor(const Weapon& w) {
    if (w.id == "pistola") return {13, 1, -0.04f, 2, 2.6f, 2.5f, -1.8f, 2, 0};
    if (w.id == "uzi") return {5, 5, -0.1f, 4, 0.5f, 12, -0.5f, 4, 0};
    if (w.id == "ak47") return {-4, 9, -0.14f, 12, 0.5f, 24, -0.5f, 16, 3.2f};
    if (w.id == "g3") return {-5, 9, -0.12f, 13, 0.5f, 29, -0.5f, 19, 3.4f};
    return {-16, 8, 0.0f, 15, 4.5f, 23, -4.5f, -6, 0};  // bazuca on the right shoulder
}

// Maps a point on the weapon to body coordinates: turn, then shift. It must match the gun pen in
// paintHeld(), recoil included, or the hands leave the grips. For the ak47 at rest, the rear grip
// (12, 0.5) turned by -0.14 lands near (8.0, 7.8).
std::pair<float, float> onWeapon(const Rig& r, float angle, float recoil, float x, float y) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    return {r.ox - recoil + x * cs - y * sn, r.oy + x * sn + y * cs};
}

// Declared ahead because paintHeavy() needs it before its definition.
Color boxOlive();

void paintHeavy(Canvas& c, const Motion& m, std::uint32_t seed) {
    const Pen base = Pen(c).moved(42, 48).scaled(1.1f);
    // Tripod first, then the gunner behind the spade grips, then the gun over both.
    base.line(8, 0, 22, -17, 1.8f, hex(0x2d3034));
    base.line(8, 0, 22, 17, 1.8f, hex(0x2d3034));
    base.line(8, 0, -4, 0, 1.8f, hex(0x2d3034));
    // Only the gun takes the full recoil and the tilt; the tripod, box and belt stay on the base
    // pen and do not move.
    const Pen gun = base.moved(4 - m.recoil, 0).turned(m.tilt);
    const Pen man = base.moved(-16 - m.recoil * 0.5f, 0);
    // The gunner moves back by half the recoil and his hands by another half within his own
    // coordinates. Together that is the gun's full travel: at recoil 2.5 the hands go from x = -6
    // to -8.5 on the base pen.
    const float hx = 10 - m.recoil * 0.5f;
    drawBody(man, hx, -5, hx, 5);
    drawHelmet(man.moved(1, 0), 0, 0);
    // Ammunition box with the brass belt running into the feed.
    base.rect(2, 15, 7, 5, 1.5f, base.linear(0, 10, 0, 20, shade(boxOlive(), 1.2f), shade(boxOlive(), 0.8f)));
    // Five rounds evenly spaced from the box at (2, 10) to the feed at (8, 4.5); the middle one
    // sits at (5, 7.25).
    for (int i = 0; i < 5; ++i) {
        const float t = static_cast<float>(i) / 4.0f;
        base.circle(lerp(2, 8, t), lerp(10, 4.5f, t), 1.6f, hex(0xe0b040));
    }
    gun.rect(6, 0, 10, 6.5f, 2, gun.linear(0, -6.5f, 0, 6.5f, hex(0x4a5058), hex(0x23262a)));
    gun.rect(4, 0, 6, 3.5f, 1, hex(0x5d646d));
    gun.line(-6, -4, -2, -4, 1.2f, hex(0x1d1f22));
    gun.line(-6, 4, -2, 4, 1.2f, hex(0x1d1f22));
    gun.line(16, 0, 40, 0, 2.6f, hex(0x1f2124));
    for (int i = 0; i < 5; ++i) gun.circle(19.0f + static_cast<float>(i) * 3.0f, 0, 0.9f, hex(0x555b62));
    gun.rect(41, 0, 2.5f, 3.4f, 0.8f, hex(0x1a1c1f));
    drawHands(man, hx, -5, hx, 5);
    // Only the magazine-out step has a drawing here; value 2 looks like the gun in place apart
    // from the tilt.
    if (m.mag == 1) base.rect(10, 0, 7, 6, 1.5f, withAlpha(hex(0x6b737c), 0.9f), -0.5f);
    if (m.flash > 0) muzzleFlash(gun.moved(43, 0), m.flash, seed);
}

Color boxOlive() { return hex(0x55632f); }

void paintHeld(Canvas& c, const Weapon& w, const Motion& m, std::uint32_t seed) {
    const Pen p = Pen(c).moved(36, 48).scaled(1.25f).turned(m.lean);
    const Rig r = rigFor(w);
    const float ang = r.angle + m.tilt;
    auto [rx, ry] = onWeapon(r, ang, m.recoil, r.rearX, r.rearY);
    auto [fx, fy] = onWeapon(r, ang, m.recoil, r.frontX, r.frontY);
    // With the magazine out, the front hand lets go and moves to the -y side, where the magazine
    // or rocket is drawn below.
    if (m.mag == 1) {
        fx = 2;
        fy = -17;
    }
    // Going back in, the hand follows the tilted weapon and holds 4 units beyond the magazine's
    // seat. The magazine itself is drawn 2 beyond, so it sits between hand and gun.
    if (m.mag == 2) {
        auto [mx, my] = onWeapon(r, ang, m.recoil, r.magX, r.magY + 4);
        fx = mx;
        fy = my;
    }
    drawBody(p, fx, fy, rx, ry);
    // Same origin and turn as onWeapon(), which placed the hands above. From here the order is
    // gun, magazine, hands, helmet, flash, each covering the one before.
    const Pen gun = p.moved(r.ox - m.recoil, r.oy).turned(ang);
    drawGun(gun, w.id);
    if (m.mag == 1) {
        if (w.id == "bazuca") {
            p.line(-8, -17, 8, -17, 3.2f, hex(0x55632f));
            p.line(8, -17, 13, -17, 3.2f, 1.0f, hex(0x8c3a22));
        } else {
            drawMag(p.moved(fx, fy).turned(0.4f), w.id);
        }
    }
    if (m.mag == 2) {
        // The rocket enters from behind, so it is drawn at x -12 to -5, at the open rear of the
        // tube.
        if (w.id == "bazuca")
            gun.line(-12, 0, -5, 0, 3.2f, hex(0x55632f));
        else
            drawMag(gun.moved(r.magX, r.magY + 2), w.id);
    }
    drawHands(p, fx, fy, rx, ry);
    // With the tube on the +y shoulder the head moves 3 units the other way to make room for it.
    drawHelmet(p.moved(1, w.id == "bazuca" ? -3.0f : 0.0f), 0, 0);
    if (m.flash > 0) {
        muzzleFlash(gun.moved(w.muzzle, 0), m.flash, seed);
        // A second star turned by half a circle points backwards at 0.7 of the size, 15.4 for a
        // flash of 22. Its own seed keeps it from mirroring the front one.
        if (w.id == "bazuca") {
            // Back-blast out of the rear of the tube.
            muzzleFlash(gun.moved(-7, 0).turned(kPi), m.flash * 0.7f, seed + 9);
            smokePuffs(gun.moved(-16, 0), 5, 7, 5, 0.5f, 0, seed);
        }
    }
}

void paintThrower(Canvas& c, const Weapon& w, const Motion& m, std::uint32_t seed) {
    const Pen p = Pen(c).moved(40, 48).scaled(1.25f).turned(m.lean);
    // The free hand stays put through every frame; only the throwing hand moves.
    const float lx = 18, ly = -8;
    drawBody(p, lx, ly, m.handX, m.handY);
    // Pouches on the belt hold the next ones.
    p.rect(-4, 14, 3, 3, 1, shade(kVest, 0.8f));
    drawHands(p, lx, ly, m.handX, m.handY);
    // Drawn after the hands, so the item covers the palm. The seed changes by one per frame, which
    // steps the flicker through 0, 0.5 and 1 and makes the molotov's flame dance.
    if (m.item) drawItem(p.moved(m.handX + 1.5f, m.handY), w.id, static_cast<float>(seed % 3) * 0.5f);
    drawHelmet(p.moved(1, 0), 0, 0);
}

// Every kind shares a 96 by 96 canvas, so the frames of a weapon can replace one another without
// shifting. The finish comes once, after all parts, so the outline runs round the whole figure and
// not each part.
Canvas paintShooter(const Weapon& w, const Motion& m, std::uint32_t seed) {
    Canvas c(96, 96);
    if (w.kind == Kind::Heavy)
        paintHeavy(c, m, seed);
    else if (w.kind == Kind::Throw)
        paintThrower(c, w, m, seed);
    else
        paintHeld(c, w, m, seed);
    return finish(c);
}

// Appends eight pictures per weapon: idle, three of firing and four of reloading, with the frame
// number as the name's suffix.
void addShooter(std::vector<Picture>& out, const Weapon& w, std::uint32_t seed) {
    const std::string base = "shooter_" + w.id;
    const bool throws = w.kind == Kind::Throw;
    {
        Motion m;
        out.push_back(makePicture(base + "_idle", paintShooter(w, m, seed)));
    }
    const float big = w.kind == Kind::Heavy ? 20.0f : (w.kind == Kind::Launcher ? 22.0f : (w.kind == Kind::Pistol ? 11.0f : 15.0f));
    // Peak recoil, scaled per frame below. A launcher goes 4, 2, 0.6 while its flash goes 22,
    // 12.1, 0.
    const float kick = w.kind == Kind::Heavy ? 2.5f : (w.kind == Kind::Launcher ? 4.0f : 3.0f);
    for (int f = 0; f < 3; ++f) {
        Motion m;
        if (throws) {
            // Wind up, release, follow through.
            const float hx[] = {-12, 24, 20}, hy[] = {15, 6, -4}, lean[] = {0.18f, -0.1f, -0.16f};
            m.handX = hx[f];
            m.handY = hy[f];
            m.lean = lean[f];
            // The item is in the hand just for the wind-up; from the release on the hand is empty.
            m.item = f == 0;
        } else {
            const float rec[] = {1.0f, 0.5f, 0.15f};
            m.recoil = kick * rec[f];
            m.flash = f == 0 ? big : (f == 1 ? big * 0.55f : 0.0f);
        }
        out.push_back(makePicture(base + "_fire_" + std::to_string(f), paintShooter(w, m, seed + static_cast<std::uint32_t>(f))));
    }
    for (int f = 0; f < 4; ++f) {
        Motion m;
        if (throws) {
            // Reach to the belt pouch and bring the next one up.
            const float hx[] = {0, -5, 2, 6}, hy[] = {15, 17, 16, 14};
            m.handX = hx[f];
            m.handY = hy[f];
            // The hand is empty on the way to the pouch and carries the new item in the last two
            // frames, ending at (6, 14), close to the idle pose at (8, 14).
            m.item = f >= 2;
            m.lean = f == 1 ? 0.08f : 0.0f;
        } else {
            const float tilt[] = {-0.35f, -0.45f, -0.4f, -0.15f};
            // A tripod gun or a tube on the shoulder barely turns while loading.
            m.tilt = tilt[f] * (w.kind == Kind::Heavy ? 0.15f : (w.kind == Kind::Launcher ? 0.4f : 1.0f));
            // The frames run in place, out, going in, in place, which matches the steps the
            // painters test for.
            m.mag = f == 1 ? 1 : (f == 2 ? 2 : 0);
            if (f == 3) m.recoil = 1.5f;
        }
        // Reload seeds start 10 above the firing ones. They end at seed + 13, below the next
        // weapon's seed, which is 17 higher.
        out.push_back(makePicture(base + "_reload_" + std::to_string(f), paintShooter(w, m, seed + 10u + static_cast<std::uint32_t>(f))));
    }
}

// len is half the bag's length, since rect() takes half sizes: 11.5 draws a bag 23 long and 13
// thick. The shading keeps its light from the top-left however the bag is turned.
void sandbag(const Pen& p, float x, float y, float angle, float len, Color col) {
    p.rect(x, y, len, 6.5f, 5.5f, p.ball(x, y, len, col, 1.2f, 0.78f), angle);
}

// The emplacement of one weapon. Its outline tells the family at a glance (a ring of
// sandbags for the hand guns, a square of crates for the thrown weapons, a six-sided
// rifle pit, a concrete bunker for the heavy weapons), and a painted band in the
// weapon's own colour runs round it. The colours are the colour-blind-safe set (they
// stay apart for the common kinds of colour blindness) and each family has its shape.
enum class BaseShape { Sandbags, Crates, Hexagon, Bunker };

// Lays a wide dark stroke and then a narrower coloured one, so the colour has a dark edge against
// any ground. Mind the units: ring() takes the full width of the band while line() takes a radius,
// so 4.8 there is a band 9.6 wide.
void accentBand(const Pen& p, BaseShape shape, Color accent) {
    const Color dark = hex(0x15181c, 0.85f);
    if (shape == BaseShape::Sandbags) {
        p.ring(0, 0, 45.5f, 7.5f, dark);
        p.ring(0, 0, 45.5f, 5.0f, accent);
    } else if (shape == BaseShape::Hexagon) {
        for (int i = 0; i < 6; ++i) {
            const float a0 = static_cast<float>(i) * kPi / 3, a1 = a0 + kPi / 3;
            p.line(std::cos(a0) * 47, std::sin(a0) * 47, std::cos(a1) * 47, std::sin(a1) * 47, 7.5f, dark);
            p.line(std::cos(a0) * 47, std::sin(a0) * 47, std::cos(a1) * 47, std::sin(a1) * 47, 4.8f, accent);
        }
    } else {
        // The bunker's band sits further out to follow its walls. With the dark stroke it reaches
        // 46 + 7.5 = 53.5, inside the 56 units from centre to canvas edge.
        const float h = shape == BaseShape::Bunker ? 46.0f : 44.0f;
        // All four dark sides come before any coloured one, so no dark end covers the colour at a
        // corner.
        p.line(-h, -h, h, -h, 7.5f, dark);
        p.line(h, -h, h, h, 7.5f, dark);
        p.line(h, h, -h, h, 7.5f, dark);
        p.line(-h, h, -h, -h, 7.5f, dark);
        p.line(-h, -h, h, -h, 4.8f, accent);
        p.line(h, -h, h, h, 4.8f, accent);
        p.line(h, h, -h, h, 4.8f, accent);
        p.line(-h, h, -h, -h, 4.8f, accent);
    }
}

// Builds the base from the ground up: floor, specks of dirt, walls, then the accent band over the
// walls. The centre of the pen is the centre of the tower, and each shape must stay within 56
// units of it on both axes.
Canvas paintBase(BaseShape shape, Color accent) {
    Canvas c(112, 112);
    Pen p = Pen(c).moved(56, 56);
    const Color floorA = hex(0x9a8258), floorB = hex(0x7a6442);
    if (shape == BaseShape::Sandbags) {
        p.circle(0, 0, 38, p.radial(0, 0, 38, floorA, floorB));
    } else if (shape == BaseShape::Hexagon) {
        std::vector<float> pts;
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * kPi / 3;
            pts.push_back(std::cos(a) * 42);
            pts.push_back(std::sin(a) * 42);
        }
        p.poly(pts, p.radial(0, 0, 42, floorA, floorB), 3);
    } else {
        p.rect(0, 0, 40, 40, 4, p.radial(0, 0, 44, shape == BaseShape::Bunker ? hex(0x9ea3a6) : floorA,
                                          shape == BaseShape::Bunker ? hex(0x6f7478) : floorB));
    }
    // A fixed seed gives every base the same specks. They stay within 33 units of the centre, so
    // none falls off the smallest floor, the circle of radius 38.
    Rng r(5);
    for (int i = 0; i < 40; ++i) {
        const float a = r.range(0, 2 * kPi), d = r.range(0, 33);
        p.circle(std::cos(a) * d, std::sin(a) * d, r.range(0.6f, 1.6f), withAlpha(hex(0x5c4a30), 0.6f));
    }
    if (shape == BaseShape::Sandbags) {
        // Two rows of bags, the top row offset by half a bag.
        const int n = 13;
        for (int row = 0; row < 2; ++row) {
            // The second row lies nearer the centre and is painted later, so its lighter bags rest
            // on the first. At radius 44 the bags are about 21.3 apart but 23 long, so they
            // overlap and leave no gaps.
            const float rad = row == 0 ? 44.0f : 41.0f;
            const float off = row == 0 ? 0.0f : kPi / static_cast<float>(n);
            const Color col = row == 0 ? hex(0xb89d68) : hex(0xd2b984);
            for (int i = 0; i < n; ++i) {
                const float a = off + static_cast<float>(i) * 2.0f * kPi / static_cast<float>(n);
                // A quarter turn added to the bag's angle lays it along the ring instead of
                // pointing outwards.
                sandbag(p, std::cos(a) * rad, std::sin(a) * rad, a + kPi * 0.5f, 11.5f, col);
            }
        }
    } else if (shape == BaseShape::Hexagon) {
        for (int i = 0; i < 6; ++i) {
            // The extra kPi / 6 moves from the corners to the middles of the sides; the first bag
            // lies at 30 degrees, near (34.6, 20).
            const float a = static_cast<float>(i) * kPi / 3 + kPi / 6;
            sandbag(p, std::cos(a) * 40, std::sin(a) * 40, a + kPi * 0.5f, 17, hex(0xc4a978));
        }
    } else if (shape == BaseShape::Crates) {
        // Wooden crates along the four sides, planks showing.
        for (int side = 0; side < 4; ++side)
            for (int k = -1; k <= 1; ++k) {
                // Crates are 24 wide and 26 apart, which leaves a gap of 2 between neighbours.
                const float along = static_cast<float>(k) * 26.0f;
                // Sides run top, right, bottom, left, and the last two reverse along so the crates
                // go round the square: side 2 with k = 1 gives (-26, 40).
                const float x = side == 0 ? along : side == 1 ? 40.0f : side == 2 ? -along : -40.0f;
                const float y = side == 0 ? -40.0f : side == 1 ? along : side == 2 ? 40.0f : -along;
                p.rect(x, y, 12, 12, 2, p.linear(x - 12, y - 12, x + 12, y + 12, hex(0xb0844a), hex(0x7c5a30)));
                p.line(x - 10, y, x + 10, y, 1.2f, withAlpha(hex(0x4a3418), 0.7f));
            }
    } else {
        // Concrete walls with dark firing slits.
        for (int side = 0; side < 4; ++side) {
            const float x = side == 1 ? 42.0f : side == 3 ? -42.0f : 0.0f;
            const float y = side == 0 ? -42.0f : side == 2 ? 42.0f : 0.0f;
            // Top and bottom walls are long in x, the other two in y, so the half sizes of wall
            // and slit swap places.
            const bool across = side % 2 == 0;
            p.rect(x, y, across ? 46.0f : 6.0f, across ? 6.0f : 46.0f, 2, hex(0xb4b8bb));
            p.rect(x, y, across ? 10.0f : 2.0f, across ? 2.0f : 10.0f, 1, hex(0x2a2d30));
        }
    }
    accentBand(p, shape, accent);
    return finish(c, 1.2f);
}

// The weapon's own colour: the band round its emplacement and its badge.
Color towerAccent(const std::string& weapon) {
    // These tests must cover every id but the bazuca: the last return is its black and would also
    // be given to an id that is missing here.
    if (weapon == "pistola") return hex(0xe69f00);  // orange
    if (weapon == "uzi") return hex(0x56b4e9);      // sky blue
    if (weapon == "fumaca") return hex(0xf2f2f2);   // white
    if (weapon == "granada") return hex(0x009e73);  // bluish green
    if (weapon == "molotov") return hex(0xd55e00);  // vermilion
    if (weapon == "ak47") return hex(0xf0e442);     // yellow
    if (weapon == "g3") return hex(0x0072b2);       // blue
    if (weapon == "ponto50") return hex(0xcc79a7);  // reddish purple
    return hex(0x222222);                           // bazuca: black
}

// Pistola and uzi are not tested, so they and any unknown id get sandbags.
BaseShape shapeOf(const std::string& weapon) {
    if (weapon == "fumaca" || weapon == "granada" || weapon == "molotov") return BaseShape::Crates;
    if (weapon == "ak47" || weapon == "g3") return BaseShape::Hexagon;
    if (weapon == "ponto50" || weapon == "bazuca") return BaseShape::Bunker;
    return BaseShape::Sandbags;
}

// A nameplate under the tower: the weapon's colour round a dark plate.
Canvas paintBadge(Color accent) {
    // Three nested plates leave a coloured frame 5 units wide at the ends and 4 above and below,
    // with a dark rim of 3 outside it. No finish() is applied, so the plate has no map outline or
    // shadow.
    Canvas c(96, 40);
    const Pen p(c);
    p.rect(48, 20, 44, 16, 8, hex(0x15181c, 0.92f));
    p.rect(48, 20, 41, 13, 6, withAlpha(accent, 1.0f));
    p.rect(48, 20, 36, 9, 4, hex(0x20242a, 0.95f));
    return c;
}

// An upgrade pip: dark and hollow until bought, then filled with the stat's colour.
Canvas paintPip(bool on, Color col) {
    // The colour is ignored when the pip is off, which is why addTowerBases() can pass an empty
    // one for pip_off.
    Canvas c(32, 32);
    const Pen p(c);
    p.circle(16, 16, 13, hex(0x101214, 0.95f));
    if (on) p.circle(16, 16, 10, col);
    else p.ring(16, 16, 8.5f, 2.0f, hex(0x8a9096, 0.9f));
    return c;
}

}  // namespace

void addTowerBases(std::vector<Picture>& out) {
    // The plain base belongs to no weapon; its band takes a sand colour close to that of its bags.
    out.push_back(makePicture("tower_base", paintBase(BaseShape::Sandbags, hex(0xb89d68))));
    // These ids must be the ones in the table of addShooters(), or a shooter would lack a matching
    // base and badge.
    for (const char* id : {"pistola", "uzi", "fumaca", "granada", "molotov", "ak47", "g3", "ponto50", "bazuca"}) {
        out.push_back(makePicture(std::string("tower_base_") + id, paintBase(shapeOf(id), towerAccent(id))));
        out.push_back(makePicture(std::string("tower_badge_") + id, paintBadge(towerAccent(id))));
    }
    // Pips in the order rate, range, damage, magazine.
    out.push_back(makePicture("pip_off", paintPip(false, {})));
    const std::pair<const char*, Color> pips[] = {{"pip_rate", hex(0xf0e442)}, {"pip_range", hex(0x56b4e9)},
                                                   {"pip_dano", hex(0xd55e00)}, {"pip_pente", hex(0xffffff)}};
    for (auto& [name, col] : pips) out.push_back(makePicture(name, paintPip(true, col)));
}

// Clips the asked range to the table, so 5 with a count of 9 paints weapons 5 to 8. A negative
// first starts at 0, but the skipped places still use up count: -2 with 5 paints weapons 0 to 2.
void addShooters(std::vector<Picture>& out, int first, int count) {
    const Weapon weapons[] = {{"pistola", Kind::Pistol, 13}, {"uzi", Kind::Smg, 19.5f},
                              {"fumaca", Kind::Throw, 0},       {"granada", Kind::Throw, 0},
                              {"molotov", Kind::Throw, 0},      {"ak47", Kind::Rifle, 38},
                              {"g3", Kind::Rifle, 47.5f},       {"ponto50", Kind::Heavy, 43},
                              {"bazuca", Kind::Launcher, 40.5f}};
    // Counted from the table itself; a weapon added there also needs kShooterCount raised, or
    // addTowers() would stop short of it.
    constexpr int kWeapons = static_cast<int>(sizeof weapons / sizeof weapons[0]);
    // Each weapon's seed follows from its place in the list, so any slice of it paints
    // the same figures as the whole.
    for (int i = std::max(first, 0); i < kWeapons && i - first < count; ++i)
        addShooter(out, weapons[i], 100u + 17u * static_cast<std::uint32_t>(i + 1));
}

// Bases followed by all shooters in table order; callers that split the work get the same list if
// they join the slices in that order.
void addTowers(std::vector<Picture>& out) {
    addTowerBases(out);
    addShooters(out, 0, kShooterCount);
}

void addProjectiles(std::vector<Picture>& out) {
    // Tracers long and bright enough to follow on a phone: a dark edge keeps them
    // readable on sand as on grass.
    {
        // The pen sits at mid-height on the left edge and the tracer widens towards +x, its
        // direction of flight. Layers go from the dark edge through a soft glow and a bright core
        // to a hot tip.
        Canvas c(56, 14);
        Pen p = Pen(c).moved(0, 7);
        p.line(6, 0, 52, 0, 1.2f, 4.6f, withAlpha(hex(0x1a1208), 0.55f));
        p.soft(3.0f).line(4, 0, 50, 0, 0.8f, 5.0f, withAlpha(hex(0xffc040), 0.6f));
        p.line(8, 0, 51, 0, 0.6f, 2.6f, hex(0xffe27a));
        p.line(38, 0, 52, 0, 1.4f, 2.6f, hex(0xfffbe8));
        out.push_back(makePicture("proj_bullet", c));
    }
    {
        // Same layers as the bullet, but longer, thicker and more orange.
        Canvas c(72, 18);
        Pen p = Pen(c).moved(0, 9);
        p.line(6, 0, 68, 0, 1.6f, 6.4f, withAlpha(hex(0x1a1208), 0.55f));
        p.soft(3.5f).line(4, 0, 66, 0, 1.0f, 7.0f, withAlpha(hex(0xff8a30), 0.65f));
        p.line(8, 0, 67, 0, 0.8f, 3.8f, hex(0xffb347));
        p.line(48, 0, 68, 0, 2.0f, 3.6f, hex(0xfff4d0));
        out.push_back(makePicture("proj_heavy", c));
    }
    {
        Canvas c(20, 20);
        // The same drawing the thrower holds, at scale 1 where the figure uses 1.25. The smaller
        // finish keeps the outline in proportion to so small a picture.
        drawItem(Pen(c).moved(9, 10), "granada", 0);
        out.push_back(makePicture("proj_grenade", finish(c, 0.6f)));
    }
    {
        Canvas c(32, 20);
        // A fixed flicker of 1 gives the longest flame the shooters use. The pen sits left of
        // centre to leave room for it.
        drawItem(Pen(c).moved(12, 10), "molotov", 1);
        out.push_back(makePicture("proj_molotov", finish(c, 0.6f)));
    }
    {
        Canvas c(24, 16);
        Pen p = Pen(c).moved(12, 8);
        // The puffs are drawn behind the can and before it, so they trail without hiding it.
        smokePuffs(p.moved(-6, 0), 4, 3, 3, 0.5f, 0, 3);
        drawItem(p.moved(1, 0), "fumaca", 0);
        out.push_back(makePicture("proj_smoke", finish(c, 0.6f)));
    }
    {
        Canvas c(48, 16);
        Pen p = Pen(c).moved(0, 8);
        // The exhaust comes first, so the fins and body cover its front end and it seems to leave
        // the tail.
        p.with(Blend::Add).soft(3).line(1, 0, 12, 0, 1.0f, 3.5f, withAlpha(pal::fireMid, 0.9f));
        p.line(4, 0, 12, 0, 0.6f, 2.2f, pal::fireCore);
        p.poly({12, -5.5f, 17, -2, 17, 2, 12, 5.5f}, hex(0x3d4822));
        p.line(14, 0, 38, 0, 2.6f, p.linear(0, -3, 0, 3, hex(0x8a9a50), hex(0x4f5c2a)));
        p.line(36, 0, 45, 0, 2.9f, 0.8f, hex(0x33373c));
        p.rect(34, 0, 1, 2.7f, 0.3f, hex(0xe8a23a));
        out.push_back(makePicture("proj_rocket", finish(c, 0.6f)));
    }
}

}  // namespace content::art::parts
