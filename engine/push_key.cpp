// SPDX-License-Identifier: MIT
#include "engine/push_key.h"

#include <array>
#include <chrono>

namespace engine {

namespace {
// The whole state of the generator from the system's source: with a single 32-bit seed,
// two of a million copies of the game would share a sequence.
std::mt19937_64 seeded() {
    std::random_device device;
    std::array<std::uint32_t, 8> words{};
    for (auto& w : words) w = device();
    std::seed_seq seq(words.begin(), words.end());
    return std::mt19937_64(seq);
}
}  // namespace

PushKeys::PushKeys() : rng_(seeded()) {}

bool PushKeys::wellFormed(std::string_view key) {
    if (key.size() != 20) return false;
    for (char c : key)
        if (std::string_view(kAlphabet).find(c) == std::string_view::npos) return false;
    return true;
}

std::int64_t PushKeys::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void PushKeys::notBefore(std::int64_t ms) {
    if (ms < lastTime_) return;
    // The random part of that run's last key is not known: take its millisecond as full,
    // so the next key moves on to the one after.
    lastTime_ = ms;
    for (int& d : random_) d = 63;
}

std::string PushKeys::next(std::int64_t nowMs) {
    if (nowMs < 0) nowMs = 0;
    if (nowMs > lastTime_) {
        lastTime_ = nowMs;
        std::uniform_int_distribution<int> digit(0, 63);
        for (int& d : random_) d = digit(rng_);
    } else {
        // Same millisecond, or the clock went back: count the last key up by one.
        int i = 11;
        while (i >= 0 && random_[i] == 63) random_[i--] = 0;
        if (i >= 0) {
            ++random_[i];
        } else {
            // All 72 bits used up within one millisecond: move on to the next one.
            ++lastTime_;
        }
    }
    std::string key(20, '-');
    std::int64_t t = lastTime_;
    for (int i = 7; i >= 0; --i) {
        key[static_cast<std::size_t>(i)] = kAlphabet[t % 64];
        t /= 64;
    }
    for (int i = 0; i < 12; ++i) key[static_cast<std::size_t>(8 + i)] = kAlphabet[random_[i]];
    return key;
}

}  // namespace engine
