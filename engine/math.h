// SPDX-License-Identifier: MIT
#pragma once
// Small value types shared by the whole game: vectors, rotations, colours.
// Rotations are quaternions; Euler angles are degrees applied about z, then x,
// then y, which is the convention every scene and data file is written in.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.0f, y = 0.0f;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    Vec3 scaled(Vec3 s) const { return {x * s.x, y * s.y, z * s.z}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec2 xy() const { return {x, y}; }
};

inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

struct Quat {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;

    static Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float degrees);
    // Degrees applied about z first, then x, then y (each about the fixed axes).
    static Quat euler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
    // The Euler angles (degrees, each in [0, 360)) that give back this rotation.
    Vec3 eulerAngles() const;
    Quat inverse() const { return {w, -x, -y, -z}; }
    Vec3 rotate(Vec3 v) const;
    friend Quat operator*(Quat a, Quat b);
    friend bool operator==(Quat a, Quat b) = default;
};

// Same rotation (q and -q are one rotation), within a small tolerance.
bool sameRotation(Quat a, Quat b, float tolerance = 1e-4f);

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    static Color rgba8(int r, int g, int b, int a = 255) {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
    }
    friend bool operator==(Color a, Color b) = default;
};

inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kDegToRad = 0.017453292f;

// Moves `from` toward `to` by at most `maxStep`, landing exactly on `to` when nearer.
inline Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float dist = d.length();
    if (dist <= maxStep || dist == 0.0f) return to;
    return from + d * (maxStep / dist);
}

// Rounds up to a 32-bit integer without undefined behaviour: NaN gives 0 and values
// beyond the int range saturate (a tower with a fire interval of 0 shows a huge rate).
int ceilToInt(float value);

// 32-bit wrap-around arithmetic for counters the game keeps as plain ints: defined
// behaviour where a signed overflow would not be.
inline int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline int wrapMul(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace engine
