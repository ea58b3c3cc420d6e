// Double-precision vectors and planes for the level compiler.
#pragma once

#include <cmath>

namespace LevelCompiler
{
    // A plain value type: each operator works per component, and the default constructor gives the
    // zero vector.
    struct Vec3
    {
        double x = 0, y = 0, z = 0;

        Vec3() = default;
        constexpr Vec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

        // Any index other than 0 or 1 selects z, so callers keep i within 0..2.
        double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
        double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

        Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
        Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
        Vec3 operator-() const { return {-x, -y, -z}; }
        Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
        Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
        Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
        Vec3& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    };

    inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Right-handed: x cross y gives z. Parallel inputs give the zero vector, which Normalize can
    // take.
    inline Vec3 Cross(const Vec3& a, const Vec3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
    // The result has unit length, or is exactly zero for a zero vector, which avoids a division by
    // zero.
    inline Vec3 Normalize(const Vec3& a)
    {
        double l = Length(a);
        return l > 0 ? a * (1.0 / l) : Vec3{};
    }
    // Works per axis, so the result may equal neither input: (1, 5, 0) and (2, 3, 0) give (1, 3,
    // 0).
    inline Vec3 Min(const Vec3& a, const Vec3& b)
    {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    inline Vec3 Max(const Vec3& a, const Vec3& b)
    {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }

    // The points p with Dot(normal, p) = dist.
    struct Plane
    {
        Vec3 normal;
        double dist = 0;
        int type = 0;   // 0..2 axial along x, y, z; 3..5 mostly along x, y, z

        // Positive on the side the normal points to. It is a true distance only while the normal
        // has unit length.
        double Distance(const Vec3& p) const { return Dot(normal, p) - dist; }
    };

    // SIDE_BOTH is SIDE_FRONT | SIDE_BACK; SIDE_ON has a bit of its own.
    enum Side { SIDE_FRONT = 1, SIDE_BACK = 2, SIDE_BOTH = 3, SIDE_ON = 4 };

    constexpr double kHugeExtent = 65536.0;   // size of a plane's base winding
    constexpr double kWorldLimit = 32000.0;   // brushes must stay inside +-this (16-bit bounds)
    constexpr double kOnEpsilon = 0.01;
}
