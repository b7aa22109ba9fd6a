// SPDX-License-Identifier: MIT
#pragma once
// The maths functions the simulation uses, with the same result to the last bit on
// every build: the desktop program (glibc's libm), the browser build (emscripten's) and
// any other. Each libm rounds sin, cos, atan2, exp and log its own way, and a match
// replayed elsewhere must not part from the original over one bit of a turned collider.
//
// They compute in double with nothing but IEEE's correctly rounded operations (+, -,
// *, /, sqrt) and exact ones (floor, nearbyint, frexp, ldexp, fmod), so every
// conforming build gives the same float; the builds compile without contraction into
// fused multiply-adds for the same reason. Accuracy: well under one float ulp for the
// arguments the game passes (angles of a few turns, sizes of a screen); far beyond
// 2^20 radians, sin and cos are still the same everywhere but no longer close.
// Box2D, built from source by the project, calls sin, cos and atan2 from here too.

namespace engine::portable {

float sin(float x);
float cos(float x);
// Quadrants and signed zeros as std::atan2: atan2(+0, -1) = pi, atan2(-0, -1) = -pi.
float atan2(float y, float x);
float asin(float x);
float exp(float x);
float log(float x);
// sqrt(a² + b²) without overflow or underflow on the way.
float hypot(float a, float b);

}  // namespace engine::portable
