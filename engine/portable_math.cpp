// SPDX-License-Identifier: MIT
#include "engine/portable_math.h"

#include <cfloat>
#include <cmath>
#include <limits>

// Intermediate results wider than their type (x87) would round differently from SSE
// and wasm: such a target is refused rather than given a different game.
static_assert(FLT_EVAL_METHOD == 0, "the game's maths needs float and double evaluated at their own width");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);

namespace engine::portable {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in two parts, the first with 33 significant bits: k * kHalfPiHigh is exact for
// every quadrant count k below 2^20.
constexpr double kHalfPiHigh = 1.5707963267341256;
constexpr double kHalfPiLow = 6.077100506506192e-11;
constexpr double kLn2High = 0.6931471806019545;  // 32 significant bits
constexpr double kLn2Low = -4.2009150726810846e-11;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kSqrtHalf = 0.7071067811865476;
// Beyond this the quadrant count would lose bits; such arguments are first brought
// into one turn (of the double nearest 2 pi: the same everywhere, if no longer true).
constexpr double kReduceLimit = 1048576.0;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Taylor series on [-pi/4, pi/4]: the first term left out is below 1e-11, far under
// what a float keeps.
double sinKernel(double r) {
    const double z = r * r;
    return r + r * z *
                   (-0.16666666666666666 +
                    z * (0.008333333333333333 +
                         z * (-0.0001984126984126984 + z * (2.7557319223985893e-06 + z * -2.505210838544172e-08))));
}

double cosKernel(double r) {
    const double z = r * r;
    return 1.0 +
           z * (-0.5 +
                z * (0.041666666666666664 +
                     z * (-0.001388888888888889 +
                          z * (2.48015873015873e-05 + z * (-2.755731922398589e-07 + z * 2.08767569878681e-09)))));
}

// x = r + quadrant * pi/2 with |r| <= pi/4 (a little more for huge x); quadrant in 0..3.
double reduce(double x, int& quadrant) {
    if (std::fabs(x) > kReduceLimit) x = std::fmod(x, 2.0 * kPi);
    const double k = std::nearbyint(x * kTwoOverPi);
    const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    quadrant = static_cast<int>(k - 4.0 * std::floor(k * 0.25));  // k mod 4, as 0..3
    return r;
}

// atan(i/8) for i = 0..8.
constexpr double kAtanEighths[9] = {0.0,
                                    0.12435499454676144,
                                    0.24497866312686414,
                                    0.35877067027057225,
                                    0.4636476090008061,
                                    0.5585993153435624,
                                    0.6435011087932844,
                                    0.7188299996216245,
                                    0.7853981633974483};

// atan(t) for t in [0, 1]: atan(c) + atan((t - c) / (1 + t c)) with c the nearest
// eighth, which leaves an argument of at most 1/16 for the series.
double atanUnit(double t) {
    const double i = std::nearbyint(t * 8.0);
    const double c = i * 0.125;
    const double u = (t - c) / (1.0 + t * c);
    const double z = u * u;
    const double series =
        u + u * z *
                (-0.3333333333333333 +
                 z * (0.2 + z * (-0.14285714285714285 + z * (0.1111111111111111 + z * -0.09090909090909091))));
    return kAtanEighths[static_cast<int>(i)] + series;
}

double atan2d(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return static_cast<double>(kNaN);
    const bool negY = std::signbit(y);
    const bool negX = std::signbit(x);
    double a;
    if (y == 0.0) {
        a = negX ? kPi : 0.0;
    } else if (x == 0.0) {
        a = kHalfPi;
    } else if (std::isinf(x) || std::isinf(y)) {
        if (std::isinf(x) && std::isinf(y)) a = negX ? 3.0 * kQuarterPi : kQuarterPi;
        else if (std::isinf(x)) a = negX ? kPi : 0.0;
        else a = kHalfPi;
    } else {
        const double ax = std::fabs(x), ay = std::fabs(y);
        a = ay > ax ? kHalfPi - atanUnit(ax / ay) : atanUnit(ay / ax);
        if (negX) a = kPi - a;
    }
    return negY ? -a : a;
}

// A double already known to be in float range (or inf or NaN) to float.
float narrow(double d) {
    if (d > static_cast<double>(FLT_MAX)) return kInf;
    if (d < -static_cast<double>(FLT_MAX)) return -kInf;
    return static_cast<float>(d);
}

}  // namespace

float sin(float x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0.0f) return x;  // keeps the sign of a zero
    int q = 0;
    const double r = reduce(static_cast<double>(x), q);
    switch (q) {
        case 0: return static_cast<float>(sinKernel(r));
        case 1: return static_cast<float>(cosKernel(r));
        case 2: return static_cast<float>(-sinKernel(r));
        default: return static_cast<float>(-cosKernel(r));
    }
}

float cos(float x) {
    if (!std::isfinite(x)) return kNaN;
    // Most bodies never turn: Box2D asks for the cosine of 0 at every move.
    if (x == 0.0f) return 1.0f;
    int q = 0;
    const double r = reduce(static_cast<double>(x), q);
    switch (q) {
        case 0: return static_cast<float>(cosKernel(r));
        case 1: return static_cast<float>(-sinKernel(r));
        case 2: return static_cast<float>(-cosKernel(r));
        default: return static_cast<float>(sinKernel(r));
    }
}

float atan2(float y, float x) { return static_cast<float>(atan2d(static_cast<double>(y), static_cast<double>(x))); }

float asin(float x) {
    if (!(std::fabs(x) <= 1.0f)) return kNaN;
    const double d = static_cast<double>(x);
    return static_cast<float>(atan2d(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float exp(float x) {
    if (std::isnan(x)) return x;
    if (x > 89.0f) return kInf;
    if (x < -104.0f) return 0.0f;
    const double d = static_cast<double>(x);
    const double k = std::nearbyint(d * kInvLn2);
    const double r = (d - k * kLn2High) - k * kLn2Low;  // |r| <= 0.35
    // Taylor series to r^12 / 12!: the next term is below 2e-16.
    constexpr double kInverseFactorials[] = {1.0,
                                             1.0,
                                             0.5,
                                             0.16666666666666666,
                                             0.041666666666666664,
                                             0.008333333333333333,
                                             0.001388888888888889,
                                             0.0001984126984126984,
                                             2.48015873015873e-05,
                                             2.7557319223985893e-06,
                                             2.755731922398589e-07,
                                             2.505210838544172e-08,
                                             2.08767569878681e-09};
    double p = 0.0;
    for (int i = 12; i >= 0; --i) p = p * r + kInverseFactorials[i];
    return narrow(std::ldexp(p, static_cast<int>(k)));
}

float log(float x) {
    if (std::isnan(x) || x < 0.0f) return kNaN;
    if (x == 0.0f) return -kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(static_cast<double>(x), &e);  // [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    // log(m) = 2 atanh(s), |s| <= 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    const double series =
        2.0 * s *
        (1.0 +
         z * (0.3333333333333333 +
              z * (0.2 +
                   z * (0.14285714285714285 +
                        z * (0.1111111111111111 +
                             z * (0.09090909090909091 + z * (0.07692307692307693 + z * 0.06666666666666667)))))));
    const double de = static_cast<double>(e);
    return static_cast<float>(de * kLn2High + (de * kLn2Low + series));
}

float hypot(float a, float b) {
    if (std::isinf(a) || std::isinf(b)) return kInf;
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    const double da = static_cast<double>(a), db = static_cast<double>(b);
    return narrow(std::sqrt(da * da + db * db));
}

}  // namespace engine::portable
