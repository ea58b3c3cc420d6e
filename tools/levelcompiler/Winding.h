// Convex polygons on a plane.
#pragma once

#include "MathTypes.h"

#include <vector>

namespace LevelCompiler
{
    class Winding
    {
    public:
        std::vector<Vec3> points;

        Winding() = default;
        explicit Winding(std::vector<Vec3> p) : points(std::move(p)) {}

        // A huge square on the plane, wound clockwise seen from the front.
        static Winding ForPlane(const Vec3& normal, double dist);

        bool Empty() const { return points.size() < 3; }
        size_t Size() const { return points.size(); }

        // Keeps the part in front of the plane; points within epsilon count as in front.
        void Clip(const Vec3& normal, double dist, double epsilon = kOnEpsilon);
        // Splits into the parts in front and behind; a part may come back empty.
        void Split(const Vec3& normal, double dist, double epsilon, Winding& front, Winding& back) const;
        // Which side of the plane the polygon lies on (SIDE_ON when it lies in the plane).
        int Classify(const Vec3& normal, double dist, double epsilon = kOnEpsilon) const;

        double Area() const;
        Vec3 Centre() const;
        void Bounds(Vec3& mins, Vec3& maxs) const;
        // The polygon's own normal from its winding (clockwise from the front gives the front normal).
        Vec3 Normal() const;
        Winding Reversed() const;
        // True when a dimension is thinner than the edge length given.
        bool IsTiny(double edge = 0.2) const;
        void RemoveColinearPoints();
    };
}
