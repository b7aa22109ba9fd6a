// SPDX-License-Identifier: MIT
#pragma once
// A digest of everything a match is made of at one moment: the counters (money, lives,
// score, round, class), the round and spawn clocks, the random stream, every enemy
// (where it stands, its life, its progress, frozen or burning), every placed tower
// (where, its stats, magazine, reload and shot clock) and every shot in flight. Two
// runs of one match agree on it step for step; a replay keeps one every 60 steps, so a
// re-play that parts from the original is caught within a second of game time.
//
// A tower still being carried from the shop is not part of the match yet and is left out.

#include <cstdint>
#include <span>

namespace engine {
class Engine;
}

namespace replay {

// FNV-1a over 32-bit words, folded to 32 bits at the end: cheap, order-sensitive, and
// the same on every build (no pointers, no unordered containers, floats by their bits).
class StateHasher {
public:
    void add(std::uint32_t word);
    void add(int value) { add(static_cast<std::uint32_t>(value)); }
    void add(bool value) { add(value ? 1u : 0u); }
    void add(float value);
    void add(std::uint64_t value) {
        add(static_cast<std::uint32_t>(value));
        add(static_cast<std::uint32_t>(value >> 32));
    }
    std::uint32_t value() const { return static_cast<std::uint32_t>(h_ ^ (h_ >> 32)); }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// The match's state in the engine's scene now; 0 when no battle is loaded.
std::uint32_t matchStateHash(engine::Engine& engine);

}  // namespace replay
