/*
 * Cuts and measures convex polygons held as an ordered list of points. A polygon usually starts as
 * the huge square from ForPlane and is cut down by Clip, which keeps the front half of what Split
 * produces. Point order carries meaning: clockwise from the front, which Normal relies on and
 * Reversed flips. Fewer than three points means empty, and the cutting code clears such leftovers.
 */
#include "Winding.h"

#include <cmath>
#include <limits>

namespace LevelCompiler
{
    // The normal must be unit length, since normal * dist is taken as a point on the plane.
    Winding Winding::ForPlane(const Vec3& normal, double dist)
    {
        // The helper axis must not be parallel to the normal, or the projection below would leave
        // a zero vector. A mostly vertical normal such as (0,0,1) therefore takes x, and others
        // take z.
        Vec3 up = std::fabs(normal.z) > std::fabs(normal.x) && std::fabs(normal.z) > std::fabs(normal.y)
            ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        up = Normalize(up - normal * Dot(up, normal));
        Vec3 right = Cross(up, normal);
        Vec3 org = normal * dist;
        const double h = kHugeExtent;
        Winding w;
        w.points = {org - right * h + up * h, org + right * h + up * h, org + right * h - up * h,
                    org - right * h - up * h};
        return w;
    }

    namespace
    {
        // Side codes are 0 in front, 1 behind and 2 within eps of the plane; counts is indexed by
        // the same codes.
        void ClassifyPoints(const std::vector<Vec3>& pts, const Vec3& n, double d, double eps,
                      std::vector<double>& dists, std::vector<int>& sides, int counts[3])
        {
            counts[0] = counts[1] = counts[2] = 0;
            dists.resize(pts.size());
            sides.resize(pts.size());
            for (size_t i = 0; i < pts.size(); ++i)
            {
                double v = Dot(pts[i], n) - d;
                dists[i] = v;
                sides[i] = v > eps ? 0 : (v < -eps ? 1 : 2);
                ++counts[sides[i]];
            }
        }

        Vec3 Intersect(const Vec3& a, const Vec3& b, double da, double db, const Vec3& n, double d)
        {
            // da and db have opposite signs, so the divisor cannot be zero. With da = 3 and db =
            // -1, t is 0.75, three quarters of the way from a to b.
            double t = da / (da - db);
            Vec3 mid = a + (b - a) * t;
            // Keep exact coordinates on axial planes.
            for (int k = 0; k < 3; ++k)
            {
                if (n[k] == 1.0) mid[k] = d;
                else if (n[k] == -1.0) mid[k] = -d;
            }
            return mid;
        }
    }

    void Winding::Clip(const Vec3& normal, double dist, double epsilon)
    {
        // Split clears its outputs before reading the points, so it needs separate windings here
        // rather than *this. A polygon lying in the plane becomes empty.
        Winding front, back;
        Split(normal, dist, epsilon, front, back);
        *this = std::move(front);
    }

    void Winding::Split(const Vec3& normal, double dist, double epsilon, Winding& front, Winding& back) const
    {
        std::vector<double> dists;
        std::vector<int> sides;
        int counts[3];
        ClassifyPoints(points, normal, dist, epsilon, dists, sides, counts);
        front.points.clear();
        back.points.clear();
        if (points.size() < 3)
            return;
        if (counts[0] == 0 && counts[1] == 0)
            return;   // lies in the plane: neither side
        if (counts[1] == 0)
        {
            front = *this;
            return;
        }
        if (counts[0] == 0)
        {
            back = *this;
            return;
        }
        size_t n = points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const Vec3& p = points[i];
            // A point on the plane belongs to both parts and serves as the cut itself, so edges
            // touching it get no extra intersection point.
            if (sides[i] == 2)
            {
                front.points.push_back(p);
                back.points.push_back(p);
                continue;
            }
            (sides[i] == 0 ? front : back).points.push_back(p);
            size_t j = (i + 1) % n;
            if (sides[j] == 2 || sides[j] == sides[i])
                continue;
            // Both parts receive the identical point, so they share the cut edge exactly.
            Vec3 mid = Intersect(p, points[j], dists[i], dists[j], normal, dist);
            front.points.push_back(mid);
            back.points.push_back(mid);
        }
        if (front.points.size() < 3) front.points.clear();
        if (back.points.size() < 3) back.points.clear();
    }

    int Winding::Classify(const Vec3& normal, double dist, double epsilon) const
    {
        bool f = false, b = false;
        for (const Vec3& p : points)
        {
            double v = Dot(p, normal) - dist;
            if (v > epsilon) f = true;
            else if (v < -epsilon) b = true;
        }
        if (f && b) return SIDE_BOTH;
        if (f) return SIDE_FRONT;
        if (b) return SIDE_BACK;
        // Also the result for a winding without points.
        return SIDE_ON;
    }

    double Winding::Area() const
    {
        double a = 0;
        // Triangles fan out from the first point, which relies on convexity; each cross product is
        // twice a triangle's area.
        for (size_t i = 2; i < points.size(); ++i)
            a += Length(Cross(points[i - 1] - points[0], points[i] - points[0]));
        return a * 0.5;
    }

    Vec3 Winding::Centre() const
    {
        Vec3 c;
        for (const Vec3& p : points) c += p;
        // The average of the corners, not the area centroid: extra points along one edge pull it
        // that way.
        return points.empty() ? c : c * (1.0 / points.size());
    }

    void Winding::Bounds(Vec3& mins, Vec3& maxs) const
    {
        // Starting inverted lets the first point set both corners; with no points, mins stays
        // above maxs.
        const double big = std::numeric_limits<double>::max();
        mins = {big, big, big};
        maxs = {-big, -big, -big};
        for (const Vec3& p : points)
        {
            mins = Min(mins, p);
            maxs = Max(maxs, p);
        }
    }

    Vec3 Winding::Normal() const
    {
        Vec3 n;
        for (size_t i = 2; i < points.size(); ++i)
            n += Cross(points[i - 1] - points[0], points[i] - points[0]);
        // Clockwise order makes the summed cross products point backwards, hence the negation.
        return Normalize(-n);
    }

    Winding Winding::Reversed() const
    {
        return Winding(std::vector<Vec3>(points.rbegin(), points.rend()));
    }

    bool Winding::IsTiny(double edge) const
    {
        int edges = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Only edges longer than the limit are counted, and three are needed. A 100 by 0.1
            // strip has just two, so it is tiny at the default 0.2.
            if (Length(points[(i + 1) % points.size()] - points[i]) > edge && ++edges == 3)
                return false;
        }
        return true;
    }

    void Winding::RemoveColinearPoints()
    {
        if (points.size() < 3) return;
        std::vector<Vec3> out;
        size_t n = points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const Vec3& prev = points[(i + n - 1) % n];
            const Vec3& next = points[(i + 1) % n];
            Vec3 a = Normalize(points[i] - prev), b = Normalize(next - points[i]);
            if (Length(points[i] - prev) < 0.001) continue;
            // Keeps a point only where the direction turns by more than about a quarter of a
            // degree. Neighbours come from the original list, so earlier removals don't affect the
            // test.
            if (Dot(a, b) < 0.99999) out.push_back(points[i]);
        }
        points = out.size() >= 3 ? out : std::vector<Vec3>{};
    }
}
