// SPDX-License-Identifier: MIT
#include "engine/math.h"

#include <algorithm>
#include <limits>

#include "engine/portable_math.h"

namespace engine {

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    float len = axis.length();
    if (len <= 0.0f) return identity();
    float half = degrees * kDegToRad * 0.5f;
    float s = portable::sin(half) / len;
    return {portable::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quat Quat::euler(Vec3 d) {
    // z first, then x, then y about the fixed axes: q = qy * qx * qz.
    return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Vec3 Quat::rotate(Vec3 v) const {
    // No axis part turns nothing: most parents (routes, canvases, tower roots) are unturned.
    if (x == 0.0f && y == 0.0f && z == 0.0f) return v;
    // v' = q v q*, expanded.
    Vec3 u{x, y, z};
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

static float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 Quat::eulerAngles() const {
    // Rotation matrix entries of R = Ry * Rx * Rz; x is recovered from m12 = -sin(x).
    float m12 = 2.0f * (y * z - w * x);
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ax = portable::asin(sx);
    float ay, az;
    if (std::fabs(sx) < 0.9999f) {
        float m02 = 2.0f * (x * z + w * y);
        float m22 = 1.0f - 2.0f * (x * x + y * y);
        float m10 = 2.0f * (x * y + w * z);
        float m11 = 1.0f - 2.0f * (x * x + z * z);
        ay = portable::atan2(m02, m22);
        az = portable::atan2(m10, m11);
    } else {
        // Gimbal lock: fold everything into y.
        float m00 = 1.0f - 2.0f * (y * y + z * z);
        float m20 = 2.0f * (x * z - w * y);
        ay = portable::atan2(-m20, m00);
        az = 0.0f;
    }
    return {wrapDegrees(ax * kRadToDeg), wrapDegrees(ay * kRadToDeg), wrapDegrees(az * kRadToDeg)};
}

bool sameRotation(Quat a, Quat b, float tolerance) {
    float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    return std::fabs(std::fabs(dot) - 1.0f) <= tolerance;
}

int ceilToInt(float value) {
    if (std::isnan(value)) return 0;
    double c = std::ceil(static_cast<double>(value));
    if (c >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (c <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(c);
}

}  // namespace engine
