// SPDX-License-Identifier: MIT
#pragma once
// Seedable random numbers (a small PCG generator): the same seed gives the same match.

#include <cstdint>

#include "engine/math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint32_t next();
    // Uniform in [0, 1], both ends included.
    float value();
    // Uniform in [min, max], both ends included.
    float range(float min, float max);
    // Uniform integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // A uniformly random point on the unit sphere.
    Vec3 onUnitSphere();

    // Where the stream stands: two generators with equal states give the same numbers
    // from there on (a replay starts its match's stream where the match started it).
    struct State {
        std::uint64_t state = 0, inc = 1;
        friend bool operator==(const State&, const State&) = default;
    };
    State state() const { return {state_, inc_}; }
    // An increment must be odd (reseed makes it so); an even one is made odd.
    void restore(State s) {
        state_ = s.state;
        inc_ = s.inc | 1u;
    }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace engine
