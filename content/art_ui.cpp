// SPDX-License-Identifier: MIT
// HUD and menu pieces: panels, buttons and bars (9-slice), the small HUD icons, the
// weapon pictures of the shop, and the badge of the title screen.
#include "content/art_parts.h"

#include <functional>
#include <string>

namespace content::art::parts {

using namespace raster;

namespace {

// The insets come in the order left, right, top, bottom, not clockwise. The buttons' 24, 24, 22,
// 24 therefore means 22 at the top and 24 at the bottom.
Picture sliced(std::string name, const Canvas& c, int l, int r, int t, int b) {
    Picture p = makePicture(std::move(name), c);
    p.sliceLeft = l;
    p.sliceRight = r;
    p.sliceTop = t;
    p.sliceBottom = b;
    return p;
}

// hw and hh are half sizes measured from the centre: rr(48, 47, 40, 40, 16) covers x 8 to 88 and y
// 7 to 87, with corners of radius 16.
RoundRect rr(float cx, float cy, float hw, float hh, float r) { return RoundRect::make(cx, cy, hw, hh, r, 0); }

// Works on a copy of the shape, so the caller can go on to fill the original in place. Call it
// before that fill, or the shadow lies over the face. y grows downwards, so a positive dy drops
// the shadow and a negative one lifts it, as the shop bar does.
void softShadow(Canvas& c, const RoundRect& s, float dy, float blurPx, float alpha) {
    RoundRect sh = s;
    sh.cy += dy;
    fill(c, sh, withAlpha(hex(0x000000), alpha), Blend::Over, blurPx);
}

// The body is centred at y 47, one pixel above the middle, which leaves more room below for the
// shadow that falls 3 pixels lower. The glow line is the body drawn in by 1.5 on each side, with
// its radius cut by the same amount (16 to 14.5) so the corners stay parallel. The border goes on
// last and covers the glow where they meet.
Canvas panel(Color top, Color bottom, Color border, Color glow) {
    Canvas c(96, 96);
    const RoundRect body = rr(48, 47, 40, 40, 16);
    softShadow(c, body, 3, 10, 0.45f);
    fill(c, body, Linear{0, 8, 0, 88, top, bottom});
    fill(c, Ring<RoundRect>{rr(48, 47, 38.5f, 38.5f, 14.5f), 1.5f}, glow);
    fill(c, Ring<RoundRect>{body, 2.4f}, border);
    return c;
}

// Two equal slabs, the darker one 4 pixels lower, so its lower edge shows as the thickness of the
// button. For 128 x 64: hw is 59, hh 25 and cy 30, so the face covers y 5 to 55 and the base ends
// at 59. The gloss is hw - 6 wide to each side, so w must stay above 22, and h above 14 to keep hh
// positive.
Canvas button(Color face, int w, int h) {
    Canvas c(w, h);
    const float cx = static_cast<float>(w) * 0.5f, hw = cx - 5;
    const float hh = static_cast<float>(h) * 0.5f - 7;
    const float cy = static_cast<float>(h) * 0.5f - 2;
    const RoundRect base = rr(cx, cy + 4, hw, hh, 14);
    softShadow(c, base, 2, 6, 0.4f);
    fill(c, base, shade(face, 0.62f));
    const RoundRect top = rr(cx, cy, hw, hh, 14);
    fill(c, top, Linear{0, cy - hh, 0, cy + hh, shade(face, 1.18f), shade(face, 0.92f)});
    fill(c, rr(cx, cy - hh * 0.45f, hw - 6, hh * 0.38f, 8), withAlpha(hex(0xffffff), 0.28f));
    // One outline around face and base together: moving the centre down 2 and adding 2 to hh keeps
    // the top edge at cy - hh and puts the bottom at cy + hh + 4, where the base ends. At height
    // 64 that is y 5 to 59.
    fill(c, Ring<RoundRect>{rr(cx, cy + 2, hw, hh + 2, 14), 2.4f}, withAlpha(shade(face, 0.4f), 0.9f));
    return c;
}

// The circular counterpart of button(): shadow, dark base, face 4 pixels higher, gloss, then rim.
// Its picture is added without slice insets, since a circle has no straight middle that could be
// stretched.
Canvas roundButton(Color face) {
    Canvas c(96, 96);
    const Pen p(c);
    p.soft(8).circle(48, 52, 40, withAlpha(hex(0x000000), 0.4f));
    p.circle(48, 51, 40, shade(face, 0.62f));
    p.circle(48, 47, 40, Linear{0, 7, 0, 87, shade(face, 1.18f), shade(face, 0.9f)});
    p.ellipse(48, 30, 28, 15, withAlpha(hex(0xffffff), 0.26f));
    p.ring(48, 48, 41, 2.4f, withAlpha(shade(face, 0.4f), 0.9f));
    return c;
}

}  // namespace

// Radius 126 of 128 pixels: the disc is one world unit across its radius, with room for
// the anti-aliased rim.
Canvas rangeDisc(Color fillCol, Color ringCol) {
    // The alphas are scaled from the colours passed in rather than fixed, so a caller who changes
    // one keeps the balance between the parts. With rangeOk's fill at 0.24, the first stop of the
    // gradient gets 0.24 * 0.55 = 0.132. The second, inner ring is likewise a 0.35 echo of the
    // rim.
    Canvas c(256, 256);
    const Pen p(c);
    p.circle(128, 128, 126, Radial{128, 128, 126, withAlpha(fillCol, fillCol.a * 0.55f), fillCol, 3.0f});
    p.ring(128, 128, 124.5f, 3.0f, ringCol);
    p.ring(128, 128, 119, 2.0f, withAlpha(ringCol, ringCol.a * 0.35f));
    return c;
}

// Where a tower may stand: a green disc with one solid rim. Where it may not: a red disc
// with a dashed rim and a diagonal hatch, so the two differ by pattern as well as by
// colour (red and green alone are one colour to many eyes). Both have a dark edge that
// reads on grass and on sand.
Canvas rangeOk() {
    Canvas c = rangeDisc(hex(0x7dff8a, 0.24f), hex(0x3ee05a, 0.95f));
    const Pen p(c);
    // These go over the finished disc. The first edges the rim from outside; the second, at 121.5,
    // falls between the two coloured rings at 124.5 and 119 and keeps them apart.
    p.ring(128, 128, 127, 1.6f, hex(0x0b2a10, 0.8f));
    p.ring(128, 128, 121.5f, 1.2f, hex(0x0b2a10, 0.55f));
    return c;
}

// Built from scratch instead of from rangeDisc(), which would put a solid rim under the dashes.
// The radius has to stay at 126 as it is there, so that both discs show the same range at the same
// scale.
Canvas rangeBad() {
    Canvas c(256, 256);
    const Pen p(c);
    p.circle(128, 128, 126, hex(0xff3a2a, 0.2f));
    // The hatch, clipped to the disc: short strokes along the diagonals.
    for (int k = -10; k <= 10; ++k) {
        // k picks a stripe and o is its distance from the centre. Stripes up to k = 4 on either
        // side cross the disc (4 * 24 = 96); from 5 on the offset is 120 or more, and the radius
        // test below drops all their dots.
        const float o = static_cast<float>(k) * 24.0f;
        for (float t = -126; t < 126; t += 6) {
            // Turns the pair (t, o) by 45 degrees, 0.7071 being the sine and cosine of that angle.
            // A turn keeps lengths, so dx * dx + dy * dy equals t * t + o * o. Dots of radius 1.5
            // at a step of 6 leave gaps of 3 pixels, which makes each stripe a dotted one.
            const float x = 128 + t * 0.7071f + o * 0.7071f, y = 128 + t * 0.7071f - o * 0.7071f;
            const float dx = x - 128, dy = y - 128;
            // A dot centred within 118 reaches 119.5 at most, just short of the dashes, whose
            // inner edge is at 123 - 3.2 = 119.8. A larger limit would run the hatch into the rim.
            if (dx * dx + dy * dy < 118 * 118) p.circle(x, y, 1.5f, hex(0xff4a3a, 0.45f));
        }
    }
    const int dashes = 28;
    for (int i = 0; i < dashes; ++i) {
        // Each dash takes the first half of its share of the circle: a share is 2 * pi / 28, the
        // dash pi / 28, which is about 13.8 pixels at radius 123.
        const float a0 = static_cast<float>(i) * 2 * kPi / dashes, a1 = a0 + kPi / dashes;
        // A dash is a row of overlapping dots. The step of 0.02 radians is about 2.5 pixels here,
        // less than the dot radius of 3.2, so they merge into a solid bar with round ends. A much
        // larger step would break the dash into beads.
        for (float a = a0; a < a1; a += 0.02f) p.circle(128 + std::cos(a) * 123, 128 + std::sin(a) * 123, 3.2f, hex(0xff4a3a, 0.95f));
    }
    p.ring(128, 128, 127, 1.4f, hex(0x2a0806, 0.7f));
    return c;
}

// Left for a moment where a drop was refused: a red disc with a white cross.
Canvas refusedMark() {
    Canvas c(96, 96);
    const Pen p(c);
    p.circle(48, 48, 40, hex(0xd8322a, 0.9f));
    p.ring(48, 48, 40, 4, hex(0x2a0806, 0.9f));
    p.line(30, 30, 66, 66, 7, hex(0xffffff));
    p.line(66, 30, 30, 66, 7, hex(0xffffff));
    return c;
}

// Appends to out and leaves what is already there. The insets of a sliced picture must reach past
// its rounded corners, or the curve gets stretched with the middle. On the panel the body starts
// at x 8 with radius 16, so the curve ends at 24, inside the inset of 26. Check this again
// whenever a radius, a margin or a canvas size changes.
void addUi(std::vector<Picture>& out) {
    out.push_back(makePicture("range_ok", rangeOk()));
    out.push_back(makePicture("range_bad", rangeBad()));
    out.push_back(makePicture("refused_mark", refusedMark(), 110.0f));
    out.push_back(sliced("ui_panel", panel(hex(0x2a374b, 0.93f), hex(0x1a2231, 0.95f), hex(0x0d121a, 0.9f),
                                           hex(0x9fb6d6, 0.35f)),
                         26, 26, 26, 26));
    out.push_back(sliced("ui_panel_light", panel(hex(0xfbf5e6), hex(0xe8dabb), hex(0x7a5a32), hex(0xffffff, 0.7f)), 26,
                         26, 26, 26));
    // The three buttons differ in face colour alone. Size and insets are the same, so one can take
    // the place of another without moving the layout.
    out.push_back(sliced("ui_button", button(hex(0xf5b335), 128, 64), 24, 24, 22, 24));
    out.push_back(sliced("ui_button_green", button(hex(0x5cc04a), 128, 64), 24, 24, 22, 24));
    out.push_back(sliced("ui_button_red", button(hex(0xe2503e), 128, 64), 24, 24, 22, 24));
    out.push_back(makePicture("ui_round_button", roundButton(hex(0xf5b335))));
    {
        Canvas c(256, 96);
        const RoundRect body = rr(128, 52, 124, 42, 14);
        // The shadow goes up here, not down: the body ends at y 94 of 96, so there is room for it
        // above the bar but hardly any below.
        softShadow(c, body, -2, 8, 0.5f);
        fill(c, body, Linear{0, 10, 0, 94, hex(0x4a4935, 0.96f), hex(0x2c2c21, 0.97f)});
        fill(c, rr(128, 14, 118, 2, 2), withAlpha(hex(0xe0c070), 0.85f));
        fill(c, Ring<RoundRect>{body, 2.4f}, hex(0x17170f, 0.9f));
        Pen p(c);
        // Rivets in the four corners, mirrored about x 128. At 16 pixels from the side edges they
        // lie within the left and right insets of 28, so widening the bar leaves them round.
        for (float x : {16.0f, 240.0f})
            for (float y : {26.0f, 80.0f}) {
                p.circle(x, y, 3.2f, p.ball(x, y, 3.2f, hex(0xb5a577)));
                p.ring(x, y, 3.2f, 0.8f, withAlpha(hex(0x141410), 0.8f));
            }
        for (float x = 24; x < 234; x += 8) p.line(x, 88, x + 4, 88, 0.6f, withAlpha(hex(0xe0c070), 0.35f));
        out.push_back(sliced("ui_shop_bar", c, 28, 28, 28, 24));
    }
    {
        Canvas c(96, 96);
        const RoundRect body = rr(48, 48, 42, 42, 14);
        softShadow(c, body, 2, 5, 0.35f);
        // Dark at the top and lighter at the bottom, the reverse of the buttons, which makes the
        // slot look sunk in instead of raised.
        fill(c, body, Linear{0, 6, 0, 90, hex(0x151a20, 0.75f), hex(0x2c333c, 0.7f)});
        // A blurred dark ring, set one pixel low, gives the shade inside the recess. It has to
        // come before the frame, which then covers the blur that spreads outwards.
        fill(c, Ring<RoundRect>{rr(48, 49, 37, 37, 11), 3.0f}, withAlpha(hex(0x000000), 0.25f), Blend::Over, 4);
        fill(c, Ring<RoundRect>{body, 3.0f}, Linear{0, 6, 0, 90, hex(0xf1dca2), hex(0xb8975a)});
        out.push_back(sliced("ui_slot", c, 20, 20, 20, 20));
    }
    {
        Canvas c(64, 16);
        fill(c, rr(32, 8, 31, 7, 7), hex(0x14161a, 0.85f));
        fill(c, Ring<RoundRect>{rr(32, 8, 31, 7, 7), 1.5f}, hex(0x000000, 0.9f));
        out.push_back(sliced("ui_bar_bg", c, 8, 8, 7, 7));
    }
    {
        Canvas c(64, 16);
        // The fill covers x 3 to 61 and y 3 to 13, two pixels inside the trough of ui_bar_bg on
        // every side. Change the two together to keep that margin.
        fill(c, rr(32, 8, 29, 5, 5), Linear{0, 3, 0, 13, hex(0xffffff), hex(0xd8d8d8)});
        fill(c, rr(32, 6, 26, 1.4f, 1.4f), hex(0xffffff));
        out.push_back(sliced("ui_bar_fill", c, 7, 7, 5, 5));
    }
}

// ---- HUD icons ----
namespace {

// The drawer works around an origin at (32, 31), so its coordinates must stay within about 30 of
// zero, less what the finish adds around the edge. finishFigure comes after all drawing because it
// works on the figure as a whole; a shape added later would miss it.
Canvas icon(const std::function<void(const Pen&)>& draw) {
    Canvas c(64, 64);
    draw(Pen(c).moved(32, 31));
    return finishFigure(c, 2.2f, hex(0x1b2230), 1.0f, 2.5f, 2.0f, 0.45f);
}

// Ten corners alternate between the outer and the inner radius, starting at -pi / 2, which is
// straight up. The rounding is taken off both radii and handed to poly. With r 11 and the defaults
// they are 9.5 and 11 * 0.46 - 1.5 = 3.56. r * inner must stay above round, or the inner corners
// cross over to the other side. Callers make the paint with their unmoved pen, so its centre is
// given in that pen's coordinates.
void star(const Pen& p, float r, const Radial& paint, float inner = 0.46f, float round = 1.5f) {
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
        const float rad = (i % 2 == 0 ? r : r * inner) - round;
        pts.push_back(std::cos(a) * rad);
        pts.push_back(std::sin(a) * rad);
    }
    p.poly(pts, paint, round);
}

const Color kWhite = hex(0xffffff);
const Color kGold = hex(0xffc83a);

// The gradient is tied to the pen's origin, not to the shape being filled. All parts of one glyph
// thus share one light, and overlapping pieces show no seam.
Radial whiteGlyph(const Pen& p) { return p.radial(-10, -14, 44, hex(0xffffff), hex(0xdfe6ee)); }

// Two circles and a triangle under one shared paint, so the joins vanish. The triangle's upper
// corners at x 21.5, y -4 meet the circles' outlines, which at that height reach 10 + sqrt(144 -
// 16), about 21.3. Move one and the others must follow, or a notch appears at the sides.
void heart(const Pen& p, Color col) {
    const Radial paint = p.ball(0, -2, 24, col, 1.3f, 0.8f);
    p.circle(-10, -8, 12, paint);
    p.circle(10, -8, 12, paint);
    p.poly({-21.5f, -4, 21.5f, -4, 0, 20}, paint, 1.5f);
    p.ellipse(-12, -12, 4.5f, 3, withAlpha(kWhite, 0.55f), -0.6f);
}

}  // namespace

void addHudIcons(std::vector<Picture>& out) {
    auto add = [&](const char* name, const std::function<void(const Pen&)>& draw) {
        out.push_back(makePicture(name, icon(draw)));
    };
    add("icon_coin", [](const Pen& p) {
        // The darker disc sits 2 pixels lower than the gold one, so a thin crescent of it stays
        // visible as the edge of the coin.
        p.circle(0, 2, 24, hex(0xc98a14));
        p.circle(0, 0, 24, p.ball(0, 0, 24, kGold, 1.35f, 0.85f));
        p.ring(0, 0, 18, 2.0f, withAlpha(hex(0xb07a10), 0.8f));
        star(p.moved(0, 1), 11, p.radial(0, -4, 14, hex(0xfff2b0), hex(0xe9a520)));
    });
    add("icon_heart", [](const Pen& p) { heart(p.moved(0, 2), hex(0xea4b4b)); });
    add("icon_flag", [](const Pen& p) {
        p.line(-16, -24, -16, 26, 2.8f, p.linear(-19, 0, -13, 0, hex(0xdfe3e8), hex(0x8d949c)));
        p.circle(-16, -25, 3.6f, kGold);
        p.poly({-14, -22, 6, -26, 24, -18, 22, -2, 4, -6, -14, -2}, p.linear(-14, -22, 24, -2, hex(0xff6a55), hex(0xd8352a)), 1.5f);
        star(p.moved(4, -13), 6, p.radial(4, -15, 8, hex(0xffffff), hex(0xffe9a0)));
        p.ellipse(-16, 26, 9, 3, hex(0x5a5f66));
    });
    add("icon_star", [](const Pen& p) { star(p.moved(0, 2), 27, p.ball(0, 2, 27, kGold, 1.4f, 0.85f), 0.48f, 2.5f); });
    add("icon_play", [](const Pen& p) { p.poly({-14, -20, 20, 0, -14, 20}, whiteGlyph(p), 3); });
    add("icon_pause", [](const Pen& p) {
        p.rect(-9, 0, 5.5f, 19, 2.5f, whiteGlyph(p));
        p.rect(9, 0, 5.5f, 19, 2.5f, whiteGlyph(p));
    });
    add("icon_fast", [](const Pen& p) {
        p.poly({-24, -17, 0, 0, -24, 17}, whiteGlyph(p), 2.5f);
        p.poly({0, -17, 24, 0, 0, 17}, whiteGlyph(p), 2.5f);
    });
    add("icon_menu", [](const Pen& p) {
        for (float y : {-13.0f, 0.0f, 13.0f}) p.rect(0, y, 21, 4.2f, 4.2f, whiteGlyph(p));
    });
    auto speaker = [](const Pen& p) {
        p.rect(-17, 0, 6, 8.5f, 2, whiteGlyph(p));
        p.poly({-14, -8, 0, -20, 0, 20, -14, 8}, whiteGlyph(p), 2);
    };
    // Capturing speaker by reference is fine because add() runs the drawer before it returns;
    // nothing keeps the lambda.
    add("icon_sound", [&](const Pen& p) {
        speaker(p);
        // Waves: rings cut to their right halves.
        for (float r : {10.0f, 19.0f}) {
            // Each wave reaches 0.85 radians, about 49 degrees, above and below the direction to
            // the right, around a centre at x 4. Twelve short lines stand in for the arc, and
            // neighbours share an end point, so the curve has no breaks.
            const float a0 = -0.85f, a1 = 0.85f;
            for (int i = 0; i < 12; ++i) {
                const float t0 = lerp(a0, a1, static_cast<float>(i) / 12.0f), t1 = lerp(a0, a1, static_cast<float>(i + 1) / 12.0f);
                p.line(4 + std::cos(t0) * r, std::sin(t0) * r, 4 + std::cos(t1) * r, std::sin(t1) * r, 3.0f, whiteGlyph(p));
            }
        }
    });
    add("icon_music", [](const Pen& p) {
        p.ellipse(-12, 15, 8, 6, whiteGlyph(p), -0.4f);
        p.ellipse(14, 10, 8, 6, whiteGlyph(p), -0.4f);
        p.line(-5.5f, 13, -5.5f, -16, 2.6f, whiteGlyph(p));
        p.line(20.5f, 8, 20.5f, -21, 2.6f, whiteGlyph(p));
        p.poly({-8, -14, 23, -24, 23, -14, -8, -4}, whiteGlyph(p), 1);
    });
    add("icon_off", [](const Pen& p) {
        p.line(-20, -20, 20, 20, 5.5f, p.linear(-20, -20, 20, 20, hex(0xff5a48), hex(0xd32f22)));
        p.line(20, -20, -20, 20, 5.5f, p.linear(20, -20, -20, 20, hex(0xff5a48), hex(0xd32f22)));
    });
    // The music switch's own off marker, a struck-through ring, so the two switches
    // never look alike when both are off.
    add("icon_off_music", [](const Pen& p) {
        const Color red = hex(0xff5a48);
        p.ring(0, 0, 22, 4.5f, p.linear(-20, -20, 20, 20, red, hex(0xd32f22)));
        p.line(-15, 15, 15, -15, 4.5f, p.linear(-15, 15, 15, -15, red, hex(0xd32f22)));
    });
    add("icon_reset", [](const Pen& p) {
        // Three quarters of a circle, opening at the top right, with its arrow head.
        const int steps = 18;
        // With y downwards the angle grows clockwise on screen. The arc starts at the upper right
        // (-pi / 4) and goes through right, bottom and left to the upper left (1.25 * pi), which
        // leaves the top quarter open.
        for (int i = 0; i < steps; ++i) {
            const float a0 = -kPi * 0.25f + 1.5f * kPi * static_cast<float>(i) / steps;
            const float a1 = -kPi * 0.25f + 1.5f * kPi * static_cast<float>(i + 1) / steps;
            p.line(std::cos(a0) * 17, std::sin(a0) * 17, std::cos(a1) * 17, std::sin(a1) * 17, 3.2f, whiteGlyph(p));
        }
        // The end of the arc, about (-12, -12), where the arrow head is attached. The angle is
        // written out again here, so a change to the start or sweep in the loop needs the same
        // change here.
        const float ex = std::cos(kPi * 1.25f) * 17, ey = std::sin(kPi * 1.25f) * 17;
        p.poly({ex - 9, ey + 1, ex + 8, ey - 8, ex + 3, ey + 10}, whiteGlyph(p), 1.5f);
    });
    add("icon_quit", [](const Pen& p) {
        // The power sign: a ring open at the top, a bar through the opening.
        const int steps = 20;
        // The opening is 1.1 radians, half of it on each side of straight up. At radius 18 that is
        // a gap of about 19 pixels, wide enough for the bar to pass through without touching the
        // ring.
        for (int i = 0; i < steps; ++i) {
            const float a0 = -kPi * 0.5f + 0.55f + (2 * kPi - 1.1f) * static_cast<float>(i) / steps;
            const float a1 = -kPi * 0.5f + 0.55f + (2 * kPi - 1.1f) * static_cast<float>(i + 1) / steps;
            p.line(std::cos(a0) * 18, 2 + std::sin(a0) * 18, std::cos(a1) * 18, 2 + std::sin(a1) * 18, 3.4f,
                   whiteGlyph(p));
        }
        p.line(0, -22, 0, 0, 3.6f, whiteGlyph(p));
    });
    add("icon_help", [](const Pen& p) {
        // A question mark: a hook of an arc, a short stem and the dot.
        const int steps = 14;
        // The hook starts at the left (pi), passes over the top and the right side and ends at the
        // lower right (2.25 * pi), around a centre at (0, -10).
        for (int i = 0; i < steps; ++i) {
            const float a0 = kPi + 1.25f * kPi * static_cast<float>(i) / steps;
            const float a1 = kPi + 1.25f * kPi * static_cast<float>(i + 1) / steps;
            p.line(std::cos(a0) * 12, -10 + std::sin(a0) * 12, std::cos(a1) * 12, -10 + std::sin(a1) * 12, 4.0f,
                   whiteGlyph(p));
        }
        // The hook's last point, about (8.5, -1.5). The stem starts exactly there, so this angle
        // must match the end of the loop above.
        const float hx = std::cos(kPi * 2.25f) * 12, hy = -10 + std::sin(kPi * 2.25f) * 12;
        p.line(hx, hy, 0, 6, 4.0f, whiteGlyph(p));
        p.circle(0, 19, 4.6f, whiteGlyph(p));
    });
    add("icon_close", [](const Pen& p) {
        p.line(-16, -16, 16, 16, 5.5f, whiteGlyph(p));
        p.line(16, -16, -16, 16, 5.5f, whiteGlyph(p));
    });
    add("icon_share", [](const Pen& p) {
        // The links go first; the discs then cover their ends.
        p.line(-14, 0, 14, -15, 3.0f, whiteGlyph(p));
        p.line(-14, 0, 14, 15, 3.0f, whiteGlyph(p));
        for (auto [x, y] : {std::pair{-14.0f, 0.0f}, std::pair{14.0f, -15.0f}, std::pair{14.0f, 15.0f}})
            p.circle(x, y, 8, whiteGlyph(p));
    });
    add("icon_lock", [](const Pen& p) {
        for (int i = 0; i <= 12; ++i) {
            // Twelve chords from the left over the top to the right, slightly taller (13) than
            // wide (12). Both ends land on y -6, where the two straight legs begin. The lock body
            // is painted later and hides the legs' lower ends.
            const float a0 = kPi + kPi * static_cast<float>(i) / 12.0f, a1 = kPi + kPi * static_cast<float>(i + 1) / 12.0f;
            if (i < 12)
                p.line(std::cos(a0) * 12, -6 + std::sin(a0) * 13, std::cos(a1) * 12, -6 + std::sin(a1) * 13, 3.6f,
                       hex(0xc7ccd3));
        }
        p.line(-12, -6, -12, 2, 3.6f, hex(0xc7ccd3));
        p.line(12, -6, 12, 2, 3.6f, hex(0xc7ccd3));
        p.rect(0, 10, 19, 15, 4, p.ball(0, 10, 20, kGold, 1.3f, 0.8f));
        p.circle(0, 7, 4, hex(0x5a3a10));
        p.poly({-2.5f, 8, 2.5f, 8, 3.5f, 17, -3.5f, 17}, hex(0x5a3a10), 0.5f);
    });
    add("icon_trophy", [](const Pen& p) {
        // The handles are full rings. The cup is painted over their inner halves, so it has to
        // come after them.
        p.ring(-16, -10, 8, 3.5f, hex(0xe0a020));
        p.ring(16, -10, 8, 3.5f, hex(0xe0a020));
        p.poly({-18, -22, 18, -22, 14, -4, 6, 4, -6, 4, -14, -4}, p.ball(0, -10, 22, kGold, 1.4f, 0.8f), 3);
        p.rect(0, 10, 3.5f, 6, 1, hex(0xe0a020));
        p.rect(0, 20, 13, 4.5f, 2, p.linear(0, 16, 0, 25, hex(0xa86a3a), hex(0x7a4a24)));
        p.rect(0, 15.5f, 8, 2, 1, kGold);
        star(p.moved(0, -11), 6, p.radial(0, -13, 8, hex(0xffffff), hex(0xffe39a)));
    });
    add("icon_skull", [](const Pen& p) {
        const Radial bone = p.radial(-8, -16, 40, hex(0xffffff), hex(0xd9d2c0));
        p.circle(0, -5, 20, bone);
        p.rect(0, 13, 11, 9, 4, bone);
        p.ellipse(-8, -2, 6, 6.5f, hex(0x2a2630));
        p.ellipse(8, -2, 6, 6.5f, hex(0x2a2630));
        p.poly({0, 5, 3, 10, -3, 10}, hex(0x2a2630), 0.8f);
        for (float x : {-5.0f, 0.0f, 5.0f}) p.line(x, 14, x, 21, 1.1f, hex(0x6a6070));
    });
}

// ---- weapon pictures of the shop: side view, muzzle to the right ----
namespace {

// The larger sibling of icon(): origin in the middle of 128 x 128 and a finish of its own. Barrels
// can run to about 62 on either side before they leave the canvas.
Canvas weaponIcon(const std::function<void(const Pen&)>& draw) {
    Canvas c(128, 128);
    draw(Pen(c).moved(64, 64));
    return finishFigure(c, 2.6f, pal::ink, 2.0f, 4.0f, 3.5f, 0.4f);
}

const Color kBlack = hex(0x2d3036);
const Color kBlackHi = hex(0x4b515a);

// A faint streak along the upper edge of a weapon. It is mostly transparent, so call it last; any
// part painted afterwards would cut it.
void shine(const Pen& p, float x0, float y, float x1) {
    p.line(x0, y, x1, y, 1.1f, withAlpha(hex(0xffffff), 0.35f));
}

}  // namespace

// Unlike the HUD icons, which pass full names, these get "icon_" put in front: pistola becomes
// icon_pistola. An id such as star or flag would therefore repeat the name of a HUD icon.
void addWeaponIcons(std::vector<Picture>& out) {
    auto add = [&](const std::string& id, const std::function<void(const Pen&)>& draw) {
        out.push_back(makePicture("icon_" + id, weaponIcon(draw)));
    };
    add("pistola", [](const Pen& p) {
        p.poly({-26, -2, -6, -2, -4, 6, -10, 8, -16, 34, -34, 32, -28, 6}, p.linear(-30, 0, -10, 30, hex(0x5a3a22), hex(0x3b2616)), 2);
        p.ring(-6, 10, 7, 2.4f, kBlack);
        p.rect(-4, -12, 40, 10, 2, p.linear(0, -22, 0, -2, kBlackHi, kBlack));
        for (int i = 0; i < 5; ++i) p.line(-36.0f + static_cast<float>(i) * 3.0f, -18, -36.0f + static_cast<float>(i) * 3.0f, -7, 0.8f, hex(0x1a1c20));
        p.rect(33, -23, 2, 2.5f, 0.5f, kBlack);
        p.rect(-42, -20, 3, 4, 1, kBlack);
        shine(p, -40, -19, 32);
    });
    add("uzi", [](const Pen& p) {
        p.line(-56, -14, -30, -10, 2.2f, kBlackHi);
        p.line(-56, -14, -56, 2, 2.2f, kBlackHi);
        p.line(-56, 2, -30, 0, 2.2f, kBlackHi);
        p.rect(-2, -10, 30, 12, 3, p.linear(0, -22, 0, 2, kBlackHi, kBlack));
        p.line(26, -8, 40, -8, 3.2f, hex(0x1e2024));
        p.poly({-6, 2, 8, 2, 10, 44, -4, 44}, p.linear(-6, 0, 10, 0, hex(0x3a3e45), hex(0x24272b)), 1.5f);
        p.ring(-14, 8, 6, 2.2f, kBlack);
        p.rect(-22, 0, 6, 3, 1, kBlack);
        p.rect(12, -23, 3, 2, 0.6f, kBlack);
        p.circle(-4, -16, 2.2f, hex(0x8c929a));
        shine(p, -26, -18, 24);
    });
    add("fumaca", [](const Pen& p) {
        // Smoke first, so the can and its lever stand in front of the puffs.
        smokePuffs(p.moved(16, -40), 5, 9, 8, 0.7f, 0, 4);
        p.rect(0, 10, 19, 30, 5, p.linear(-19, 0, 19, 0, hex(0x9aa58c), hex(0x5d6a52)));
        p.rect(0, -2, 19.5f, 4.5f, 1, hex(0xf0c93a));
        p.rect(0, 30, 19.5f, 4, 2, hex(0x4a5540));
        p.rect(0, -24, 9, 5, 2, p.linear(-9, 0, 9, 0, hex(0xa8aeb5), hex(0x6b7178)));
        p.poly({6, -27, 12, -27, 24, 10, 20, 12}, hex(0xb7bcc2), 1);
        p.ring(-12, -28, 6, 2.0f, hex(0xc8ccd2));
        p.line(-28, 20, 28, 20, 1.0f, withAlpha(hex(0x000000), 0.25f));
        p.line(-12, 4, -12, 36, 2.0f, withAlpha(hex(0xffffff), 0.25f));
    });
    add("granada", [](const Pen& p) {
        const Radial body = p.ball(0, 8, 30, hex(0x5c7a34), 1.4f, 0.7f);
        p.ellipse(0, 8, 24, 30, body);
        // Atop paints only where the canvas already has colour, so the grooves may run to 26
        // although the body is 24 wide to each side. They must come after the body and before the
        // neck, lever and ring, which would otherwise be grooved too.
        for (float y = -14; y <= 30; y += 9) p.with(Blend::Atop).line(-26, y, 26, y, 1.1f, withAlpha(hex(0x24320f), 0.75f));
        for (float x = -16; x <= 16; x += 8) p.with(Blend::Atop).line(x, -24, x, 40, 1.1f, withAlpha(hex(0x24320f), 0.75f));
        p.rect(0, -24, 9, 6, 2, p.linear(-9, 0, 9, 0, hex(0xb7bcc2), hex(0x6b7178)));
        p.poly({4, -28, 11, -28, 30, 14, 26, 16}, hex(0xaab0b7), 1);
        p.ring(-13, -31, 7, 2.2f, hex(0xd1d5da));
        p.ellipse(-9, -4, 5, 8, withAlpha(hex(0xffffff), 0.28f), 0.3f);
    });
    add("molotov", [](const Pen& p) {
        // Flame from the rag, then the bottle: clear glass with fuel inside.
        const Pen f = p.moved(6, -36);
        // A soft additive glow, then three tapering tongues, each shorter and narrower than the
        // one before, so the outer colours stay visible around the core. The bottle and rag are
        // painted later and cover the foot of the flame.
        f.with(Blend::Add).soft(10).circle(0, -6, 16, withAlpha(pal::fireMid, 0.8f));
        f.line(0, 4, 4, -24, 9, 0.5f, pal::fireOuter);
        f.line(0, 4, 2, -16, 6, 0.4f, pal::fireMid);
        f.line(0, 4, 1, -6, 3.5f, 0.3f, pal::fireCore);
        p.rect(0, 14, 17, 26, 7, withAlpha(hex(0x8fcf9a), 0.65f));
        // The fuel is 2 pixels narrower than the glass on each side and starts lower, at y 5, so
        // the rim and the empty upper part of the bottle still show as glass.
        p.rect(0, 22, 15, 17, 5, p.linear(0, 6, 0, 38, hex(0xf7a93a), hex(0xc8641c)));
        p.poly({-6, -12, 6, -12, 8, -28, -8, -28}, withAlpha(hex(0x8fcf9a), 0.8f), 1.5f);
        p.poly({-7, -26, 7, -26, 10, -40, 2, -36, -6, -42}, hex(0xe8dcc0), 1.2f);
        p.line(-10, -6, -10, 32, 2.2f, withAlpha(hex(0xffffff), 0.55f));
        p.rect(0, 12, 17.5f, 5, 1, hex(0xd9c9a0));
    });
    add("ak47", [](const Pen& p) {
        p.poly({-60, -4, -28, -10, -24, 2, -56, 14}, p.linear(0, -10, 0, 14, hex(0xb86f36), hex(0x7c4520)), 2);
        p.rect(-8, -8, 18, 6, 1.5f, p.linear(0, -14, 0, -2, kBlackHi, kBlack));
        p.poly({-20, -2, -12, -2, -14, 18, -22, 16}, hex(0x6e3f1e), 1.5f);
        p.poly({-2, -2, 8, -2, 16, 24, 6, 28}, p.linear(0, 0, 14, 24, hex(0xc0733a), hex(0x8a4a22)), 2);
        p.rect(22, -7, 13, 4.5f, 2, p.linear(0, -12, 0, -2, hex(0xc07a3e), hex(0x8a4f26)));
        p.line(10, -14, 40, -14, 1.8f, kBlack);
        p.line(34, -8, 62, -8, 2.0f, hex(0x1f2226));
        p.rect(54, -13, 1.8f, 4, 0.6f, kBlack);
        p.rect(-2, -15, 3, 2, 0.5f, kBlack);
        shine(p, -6, -12, 8);
    });
    add("g3", [](const Pen& p) {
        p.poly({-62, -6, -34, -9, -30, 4, -60, 10}, p.linear(0, -9, 0, 10, hex(0x4f5e3c), hex(0x2e3822)), 2);
        p.rect(-10, -7, 22, 6.5f, 1.5f, p.linear(0, -14, 0, 0, kBlackHi, kBlack));
        p.poly({-24, -1, -16, -1, -18, 18, -26, 16}, hex(0x2e3822), 1.5f);
        p.rect(-2, 10, 5, 12, 1.5f, kBlack);
        p.rect(24, -6, 11, 5.5f, 2, p.linear(0, -12, 0, 0, hex(0x5d6e46), hex(0x3a4629)));
        p.line(34, -7, 64, -7, 1.8f, hex(0x1c1e22));
        p.rect(63, -7, 3, 3, 1, kBlack);
        p.rect(-6, -20, 14, 4, 2, kBlack);
        p.rect(-19, -20, 2.5f, 4.5f, 1, kBlack);
        p.rect(7, -20, 2.5f, 4.5f, 1, kBlack);
        p.circle(9.5f, -20, 2.2f, hex(0x6fc3e8));
        shine(p, -16, -12, 10);
    });
    add("ponto50", [](const Pen& p) {
        p.line(-8, 8, -34, 40, 2.6f, kBlack);
        p.line(-8, 8, 22, 40, 2.6f, kBlack);
        p.line(-8, 8, -6, 40, 2.6f, kBlack);
        p.rect(-24, -8, 24, 12, 2.5f, p.linear(0, -20, 0, 4, hex(0x5a616b), hex(0x2f3338)));
        p.rect(-24, -18, 22, 3, 1.5f, hex(0x6b737c));
        p.line(-52, -14, -52, -2, 2.4f, kBlack);
        p.line(-52, -8, -46, -8, 2.0f, kBlack);
        p.line(0, -8, 40, -8, 5.5f, p.linear(0, -14, 0, -2, hex(0x4b515a), hex(0x24272b)));
        for (int i = 0; i < 6; ++i) p.circle(4.0f + static_cast<float>(i) * 6.0f, -8, 1.6f, hex(0x15171a));
        p.line(40, -8, 62, -8, 2.6f, hex(0x1f2226));
        p.rect(61, -8, 3, 4.5f, 1, kBlack);
        p.rect(-30, 14, 12, 9, 2, p.linear(0, 5, 0, 23, hex(0x70803c), hex(0x4a5728)));
        // Five cartridges, each 3.5 further right and 0.5 higher than the last, from (-20, 4) to
        // (-6, 2): the belt climbing from the ammunition box to the receiver.
        for (int i = 0; i < 5; ++i) p.rect(-20.0f + static_cast<float>(i) * 3.5f, 4.0f - static_cast<float>(i) * 0.5f, 1.4f, 3.5f, 0.8f, hex(0xe0b040));
        shine(p, -44, -17, -4);
    });
    add("bazuca", [](const Pen& p) {
        p.line(-52, -4, 40, -4, 10, p.linear(0, -14, 0, 6, hex(0x8a9a52), hex(0x4c5a2a)));
        p.line(-60, -4, -50, -4, 13, 11, hex(0x3d4822));
        p.line(38, -4, 48, -4, 11, 12, hex(0x3d4822));
        p.circle(52, -4, 8.5f, p.ball(52, -4, 8.5f, hex(0x5d636b)));
        p.poly({-10, 4, 0, 4, -2, 24, -12, 22}, hex(0x3a3224), 1.5f);
        p.ring(6, 10, 5, 2, kBlack);
        p.poly({18, 4, 26, 4, 26, 18, 18, 18}, hex(0x3a3224), 1.5f);
        p.rect(-16, -18, 8, 3, 1, kBlack);
        p.rect(-16, -22, 2, 4, 0.5f, kBlack);
        // The band is 10.2 high to each side against the tube's 10, so it fully covers the tube's
        // edge and looks wrapped around it.
        p.rect(28, -4, 3, 10.2f, 0.8f, hex(0xe8a23a));
        shine(p, -48, -10, 36);
    });
}

// Painted from back to front around an origin at (128, 124): laurels, disc, beads, star, ribbon.
// Each layer hides the inner ends of the one behind it, so the order matters. finishFigure runs
// once, over all of them together.
Picture logoBadge() {
    Canvas c(256, 256);
    Pen p = Pen(c).moved(128, 124);
    // Laurels behind the badge.
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 8; ++i) {
            // Leaves are placed from the bottom (pi / 2) up both sides, the first at 0.35 radians
            // and the last at 0.35 + 7 * 0.29 = 2.38. That stops about 44 degrees short of the
            // top, so the wreath stays open there.
            const float a = kPi * 0.5f + static_cast<float>(side) * (0.35f + static_cast<float>(i) * 0.29f);
            const float x = std::cos(a) * 104, y = std::sin(a) * 104;
            p.ellipse(x, y, 14, 6, p.ball(x, y, 14, hex(0x6aa84a)), a + static_cast<float>(side) * kPi * 0.5f + 0.4f * static_cast<float>(side));
        }
    }
    p.circle(0, 0, 98, p.ball(0, 0, 98, hex(0xe9b23a), 1.3f, 0.75f));
    p.circle(0, 0, 84, p.radial(0, -30, 110, hex(0x4f8a4a), hex(0x24452a)));
    p.ring(0, 0, 84, 3, hex(0x1a2e1c));
    p.ring(0, 0, 76, 1.5f, withAlpha(hex(0xf2d27a), 0.7f));
    for (int i = 0; i < 16; ++i) {
        // Sixteen beads at radius 91, the middle of the gold band between the green disc (84) and
        // the rim (98).
        const float a = static_cast<float>(i) / 16.0f * 2 * kPi;
        p.circle(std::cos(a) * 91, std::sin(a) * 91, 2.8f, p.ball(std::cos(a) * 91, std::sin(a) * 91, 2.8f, hex(0xfff0b0)));
    }
    star(p.moved(0, -4), 62, p.ball(0, -4, 62, hex(0xffd24a), 1.4f, 0.8f), 0.45f, 4);
    // Each point of the star split in a light and a dark half: an embossed look.
    for (int i = 0; i < 5; ++i) {
        // a points at a tip and b at the valley after it, 36 degrees further clockwise. The
        // triangle from centre to tip to valley darkens that half, while the other keeps the
        // star's own paint. Its radii of 56 and 26 stay within the star's 62 and 62 * 0.45 = 27.9,
        // so no shade spills onto the green.
        const float a = -kPi * 0.5f + static_cast<float>(i) * 2 * kPi / 5.0f;
        const float b = a + kPi / 5.0f;
        p.poly({0, -4, std::cos(a) * 56, -4 + std::sin(a) * 56, std::cos(b) * 26, -4 + std::sin(b) * 26},
               withAlpha(hex(0xa86a10), 0.35f), 0);
    }
    // Ribbon across the bottom.
    p.poly({-118, 62, -90, 52, -90, 92, -118, 96, -104, 78}, hex(0x9c2a20), 1);
    p.poly({118, 62, 90, 52, 90, 92, 118, 96, 104, 78}, hex(0x9c2a20), 1);
    // The band reaches x 96 while the tails begin at 90, so it overlaps them by 6 and looks folded
    // in front. Painted before the tails, it would end up behind them.
    p.poly({-96, 50, 96, 50, 96, 88, -96, 88}, p.linear(0, 50, 0, 88, hex(0xe2503e), hex(0xb23628)), 2);
    p.line(-90, 56, 90, 56, 1.2f, withAlpha(hex(0xffffff), 0.35f));
    Picture pic = makePicture("logo_badge", finishFigure(c, 3.0f, pal::ink, 2.0f, 5.0f, 6.0f, 0.45f));
    return pic;
}

}  // namespace content::art::parts
