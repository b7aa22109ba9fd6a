// SPDX-License-Identifier: MIT
// The simulation's maths: close to the true values, exact where the standard says so,
// and the same bits in every build (a digest of many results is pinned: a change to
// any of them changes every replay's match).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/portable_math.h"

namespace pm = engine::portable;

namespace {

// Distance in representable floats between a and the correctly rounded true value.
double ulps(float got, double truth) {
    // A result that rounds to the same float counts as zero error. This early return also covers
    // two equal infinities, whose difference would be NaN further down.
    const float want = static_cast<float>(truth);
    if (got == want) return 0.0;
    // The gap from the wanted float up to the next one is taken in double, where it is not rounded
    // away. For 1.0 it is 2^-23.
    const double spacing = std::fabs(static_cast<double>(std::nextafter(want, std::numeric_limits<float>::infinity())) -
                                     static_cast<double>(want));
    // The error is measured from the unrounded truth. If the truth lies 0.4 of a gap above the
    // wanted float, the next float up scores 0.6 and passes a limit of 1.0, while the next one
    // down scores 1.4 and fails.
    return std::fabs(static_cast<double>(got) - truth) / spacing;
}

// Copying the bytes makes +0 and -0 different, which a float comparison would call equal.
std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(PortableMath, WithinOneFloatOfTheTrueValueOverTheGamesRanges) {
    double worst[7] = {};
    for (int i = -200000; i <= 200000; ++i) {
        const float a = static_cast<float>(i) * 1.7e-4f;  // about +-34 radians
        worst[0] = std::max(worst[0], ulps(pm::sin(a), std::sin(static_cast<double>(a))));
        worst[1] = std::max(worst[1], ulps(pm::cos(a), std::cos(static_cast<double>(a))));
        // The remainder keeps the sign of i, so y runs from about -511 to 211 while x runs over
        // +-220, and the pair reaches every quadrant.
        const float y = static_cast<float>(i % 977) * 0.37f - 150.0f, x = static_cast<float>(i) * 1.1e-3f;
        worst[2] = std::max(worst[2], ulps(pm::atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x))));
        // The end steps give exactly -1 and 1, the limits of the arcsine's domain.
        const float u = static_cast<float>(i) / 200000.0f;
        worst[3] = std::max(worst[3], ulps(pm::asin(u), std::asin(static_cast<double>(u))));
        const float e = static_cast<float>(i) * 4e-4f;  // +-80
        worst[4] = std::max(worst[4], ulps(pm::exp(e), std::exp(static_cast<double>(e))));
        // The tiny term matters at i = 0, where it keeps the logarithm's argument above zero. At
        // the next step, 0.013, it is lost in rounding.
        const float l = std::fabs(static_cast<float>(i)) * 0.013f + 1e-30f;
        worst[5] = std::max(worst[5], ulps(pm::log(l), std::log(static_cast<double>(l))));
        worst[6] = std::max(worst[6], ulps(pm::hypot(x, y), std::hypot(static_cast<double>(x), static_cast<double>(y))));
    }
    // The names follow the indices of worst, so a new function needs its place in both arrays.
    const char* names[7] = {"sin", "cos", "atan2", "asin", "exp", "log", "hypot"};
    for (int k = 0; k < 7; ++k) EXPECT_LE(worst[k], 1.0) << names[k];
}

TEST(PortableMath, ExactWhereTheStandardIs) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265358979f;
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"sin 0", pm::sin(0.0f), 0.0f},
        {"cos 0", pm::cos(0.0f), 1.0f},
        {"atan2 +0, -1", pm::atan2(0.0f, -1.0f), pi},
        {"atan2 -0, -1", pm::atan2(-0.0f, -1.0f), -pi},
        {"atan2 1, 0", pm::atan2(1.0f, 0.0f), pi / 2},
        {"atan2 -1, 0", pm::atan2(-1.0f, 0.0f), -pi / 2},
        {"atan2 inf, inf", pm::atan2(inf, inf), pi / 4},
        {"atan2 1, -inf", pm::atan2(1.0f, -inf), pi},
        {"asin 1", pm::asin(1.0f), pi / 2},
        {"exp 0", pm::exp(0.0f), 1.0f},
        {"exp 100", pm::exp(100.0f), inf},
        {"exp -200", pm::exp(-200.0f), 0.0f},
        {"log 1", pm::log(1.0f), 0.0f},
        {"log 0", pm::log(0.0f), -inf},
        {"log inf", pm::log(inf), inf},
        {"hypot 3, 4", pm::hypot(3.0f, 4.0f), 5.0f},
        {"hypot inf, nan", pm::hypot(inf, std::nanf("")), inf},
        {"hypot huge", pm::hypot(3e38f, 3e38f), inf},
    };
    for (const Case& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what << ": " << c.got;
    EXPECT_TRUE(std::signbit(pm::sin(-0.0f)));
    // NaN has many bit patterns, so these results are tested by kind and kept out of the table
    // compared bit for bit.
    for (float nan : {pm::sin(inf), pm::cos(-inf), pm::asin(1.5f), pm::log(-1.0f), pm::atan2(std::nanf(""), 1.0f)})
        EXPECT_TRUE(std::isnan(nan));
    // Far past any angle the game turns, still bounded.
    for (float big : {1e7f, -3e20f, 3.4e38f}) {
        EXPECT_LE(std::fabs(pm::sin(big)), 1.0f);
        EXPECT_LE(std::fabs(pm::cos(big)), 1.0f);
    }
}

TEST(PortableMath, TheResultsArePinned) {
    // The digest depends on order as well as values: moving an add call, or changing the loop's
    // range or step, changes the pinned number just as a changed result does.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto add = [&h](float f) {
        h ^= bits(f);
        h *= 0x100000001b3ULL;
    };
    for (int i = -5000; i <= 5000; ++i) {
        // The angle stays within +-16.5, so a / 17 stays inside the arcsine's domain (at most
        // about 0.97) and the logarithm's argument is at least 0.01.
        const float a = static_cast<float>(i) * 3.3e-3f;
        add(pm::sin(a));
        add(pm::cos(a));
        add(pm::atan2(a, 1.0f - a));
        add(pm::asin(a / 17.0f));
        add(pm::exp(a * 0.5f));
        add(pm::log(std::fabs(a) + 0.01f));
        add(pm::hypot(a, 2.0f));
    }
    // A change here is a change of every match: old replays no longer re-play.
    EXPECT_EQ(h, 0x83b9def412e61fdaULL) << std::hex << h;
}

}  // namespace
