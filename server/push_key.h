// SPDX-License-Identifier: MIT
#pragma once
// Keys for pushed children: 20 characters, the first 8 the time in milliseconds and the
// other 12 random, in an alphabet whose characters sort in byte order. Keys made later
// sort later: within one millisecond (or while the clock stands behind the last key
// made) the random part of the last key is counted up instead of drawn anew.

#include <cstdint>
#include <random>
#include <string>

namespace server {

class PushKeys {
public:
    static constexpr const char* kAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

    PushKeys();
    // A key for `nowMs` (milliseconds since 1970), after every key made before.
    std::string next(std::int64_t nowMs);
    // Keys must also sort after those of an earlier run: the newest time already used.
    void notBefore(std::int64_t ms);
    std::int64_t lastTime() const { return lastTime_; }

private:
    std::int64_t lastTime_ = -1;
    int random_[12] = {};
    std::mt19937_64 rng_;
};

}  // namespace server
