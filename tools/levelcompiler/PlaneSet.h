// Unique planes, stored in pairs: plane i ^ 1 is plane i facing the other way.
#pragma once

#include "MathTypes.h"

#include <unordered_map>
#include <vector>

namespace LevelCompiler
{
    class PlaneSet
    {
    public:
        // Index of the plane (created with its opposite when new); axial planes are snapped exactly.
        int Find(Vec3 normal, double dist);
        const Plane& operator[](int i) const { return m_planes[i]; }
        int Size() const { return static_cast<int>(m_planes.size()); }
        const std::vector<Plane>& Planes() const { return m_planes; }

    private:
        std::vector<Plane> m_planes;
        std::unordered_multimap<long long, int> m_byDist;
    };

    int PlaneTypeForNormal(const Vec3& n);
}
