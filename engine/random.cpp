// SPDX-License-Identifier: MIT
#include "engine/random.h"

#include <cmath>

#include "engine/portable_math.h"

namespace engine {

// The increment must be odd for the generator to reach its full period. The seed's top bit is
// shifted out there and counts only through the later addition to the state.
void Random::reseed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

std::uint32_t Random::next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(next() >> 8) / 16777215.0f;
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int maxExclusive) {
    // An empty range draws nothing, so the sequence does not advance.
    if (maxExclusive <= min) return min;
    // For a span of 10 the limit is 4294967290, a multiple of 10.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps every value equally likely.
    std::uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    std::uint32_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
}

// Uniform height and angle give uniform area on a sphere.
Vec3 Random::onUnitSphere() {
    float z = range(-1.0f, 1.0f);
    float a = range(0.0f, 6.2831853f);
    float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    return {r * portable::cos(a), r * portable::sin(a), z};
}

}  // namespace engine
