/*
 * Provides small value-type vectors passed by copy, with every operation a free function; all
 * operations are constexpr except those that need sqrt.
 */
#pragma once

// Just enough vector maths to lay out the flamingo's parts.

#include <cmath>

namespace flamingo {

struct Vec2 {
    double u{};
    double v{};
};

struct Vec3 {
    double x{};
    double y{};
    double z{};
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
constexpr Vec3 operator*(double k, Vec3 a) { return a * k; }

constexpr double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }

// The zero vector has zero length and would be divided by zero here, so callers pass a non-zero
// vector.
inline Vec3 normalize(Vec3 a) { return a * (1.0 / length(a)); }

// A t of 0 gives a, 1 gives b, and 0.5 gives the midpoint.
constexpr Vec3 lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

} // namespace flamingo
