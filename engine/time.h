#pragma once
// Game time. The loop runs fixed frames of 1/60 s of real time; the time scale (0, 1
// or 2 in the game) decides how much game time one frame advances.

#include <cstdint>

namespace engine {

inline constexpr float kFrameSeconds = 1.0f / 60.0f;

struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;          // scaled seconds of this frame (0 at time scale 0)
    float unscaledDeltaTime = kFrameSeconds;
    double time = 0.0;               // scaled seconds since start
    double unscaledTime = 0.0;
    std::uint64_t frameCount = 0;
};

}  // namespace engine
