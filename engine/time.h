// SPDX-License-Identifier: MIT
#pragma once
// Game time. The loop draws frames every 1/60 s of real time; each drawn frame runs
// simulation steps of at most 1/60 s of game time, as many as the time scale (0, 1 or
// 2 in the game) asks for (Engine::frame says how).

#include <cstdint>

namespace engine {

inline constexpr float kFrameSeconds = 1.0f / 60.0f;

struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;          // scaled seconds of this step (0 at time scale 0)
    float unscaledDeltaTime = kFrameSeconds;
    double time = 0.0;               // scaled seconds since start
    double unscaledTime = 0.0;
    std::uint64_t frameCount = 0;    // simulation steps so far
    std::uint64_t drawnFrames = 0;   // drawn frames so far (fewer than steps when fast)
};

}  // namespace engine
