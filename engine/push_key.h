// SPDX-License-Identifier: MIT
#pragma once
// Keys for the children of a node: 20 characters, the first 8 the time in milliseconds
// and the other 12 random, in an alphabet whose characters sort in byte order. Keys made
// later sort later: within one millisecond (or while the clock stands behind the last
// key made) the random part of the last key is counted up instead of drawn anew.
//
// The service makes them for the records it is pushed; the game makes its own for each
// score, when the score is made, so that sending the record again can only ever write
// the same child. The random part comes from the system's random source, never from the
// match's seeded numbers (a key must not depend on, nor disturb, how a match plays).

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace engine {

class PushKeys {
public:
    static constexpr const char* kAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

    PushKeys();
    // A key for `nowMs` (milliseconds since 1970), after every key made before.
    std::string next(std::int64_t nowMs);
    // Keys must also sort after those of an earlier run: the newest time already used.
    void notBefore(std::int64_t ms);
    std::int64_t lastTime() const { return lastTime_; }

    // 20 characters of the alphabet: the shape of every key made here.
    static bool wellFormed(std::string_view key);
    // Milliseconds since 1970 by the wall clock, for next().
    static std::int64_t nowMs();

private:
    std::int64_t lastTime_ = -1;
    int random_[12] = {};
    std::mt19937_64 rng_;
};

}  // namespace engine
