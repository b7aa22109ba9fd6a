// SPDX-License-Identifier: MIT
#include "engine/secret.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

int indexOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
    if (c >= '0' && c <= '9') return 52 + (c - '0');
    return -1;
}

TEST(RandomSecret, HasTheLengthAskedAndOnlyLettersAndDigits) {
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{1000}}) {
        const std::string s = engine::randomSecret(length);
        ASSERT_EQ(s.size(), length);
        for (char c : s) EXPECT_GE(indexOf(c), 0) << "'" << c << "' in a secret";
    }
    EXPECT_EQ(engine::randomSecret().size(), 40u);
}

TEST(RandomSecret, NeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(seen.insert(engine::randomSecret()).second);
}

// Folding bytes into 62 characters with a plain modulo makes A to H a quarter more
// likely than the rest; the draw must be even. Chi-square with 61 degrees of freedom:
// an even draw stays far below 150 (about one in a billion above it), the modulo's bias
// lands near 500.
TEST(RandomSecret, EveryCharacterIsEquallyLikely) {
    constexpr int kPerChar = 1000;
    const std::string s = engine::randomSecret(62 * kPerChar);
    std::array<int, 62> counts{};
    for (char c : s) ++counts[static_cast<std::size_t>(indexOf(c))];
    double chi2 = 0;
    for (int n : counts) chi2 += double(n - kPerChar) * double(n - kPerChar) / kPerChar;
    EXPECT_LT(chi2, 150.0);
}

TEST(RandomBytes, FillsLargeBuffers) {
    // More than one kernel call's worth (getrandom returns at most 32 MiB - 1 at once).
    std::string buffer(1 << 16, '\0');
    engine::randomBytes(buffer.data(), buffer.size());
    std::size_t zeros = 0;
    for (char c : buffer) zeros += c == '\0';
    EXPECT_LT(zeros, buffer.size() / 64);  // about 1/256 expected
}

}  // namespace
