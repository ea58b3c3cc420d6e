/*
 * Gives matching planes one shared index, so planes can be compared by number. Find snaps the
 * input, searches a hash keyed by the floor of the distance, and appends a pair of opposite planes
 * only when nothing matches. Both planes of a pair are hashed, so a later request for either
 * direction finds its own index.
 */
#include "PlaneSet.h"

#include <cmath>

namespace LevelCompiler
{
    int PlaneTypeForNormal(const Vec3& n)
    {
        // Exact comparison suffices for normals from Find, which snaps them first. Further down,
        // ties go to x before y before z.
        if (n.x == 1.0 || n.x == -1.0) return 0;
        if (n.y == 1.0 || n.y == -1.0) return 1;
        if (n.z == 1.0 || n.z == -1.0) return 2;
        double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (ax >= ay && ax >= az) return 3;
        if (ay >= ax && ay >= az) return 4;
        return 5;
    }

    int PlaneSet::Find(Vec3 normal, double dist)
    {
        constexpr double normalEps = 1e-6, distEps = 0.005;
        for (int i = 0; i < 3; ++i)
        {
            // Clearing the whole normal removes residue on the other axes: (0.9999999, 0.0000001,
            // 0) becomes exactly (1, 0, 0).
            if (std::fabs(normal[i] - 1) < normalEps) { normal = {}; normal[i] = 1; break; }
            if (std::fabs(normal[i] + 1) < normalEps) { normal = {}; normal[i] = -1; break; }
        }
        if (std::fabs(dist - std::round(dist)) < distEps)
            dist = std::round(dist);

        // Looking in both neighbouring buckets keeps a match from depending on which side of an
        // integer floor() put the distance.
        long long key = static_cast<long long>(std::floor(dist));
        for (long long k = key - 1; k <= key + 1; ++k)
        {
            auto range = m_byDist.equal_range(k);
            for (auto it = range.first; it != range.second; ++it)
            {
                const Plane& p = m_planes[it->second];
                if (std::fabs(p.dist - dist) < distEps && std::fabs(p.normal.x - normal.x) < normalEps &&
                    std::fabs(p.normal.y - normal.y) < normalEps && std::fabs(p.normal.z - normal.z) < normalEps)
                    return it->second;
            }
        }

        Plane a{normal, dist, PlaneTypeForNormal(normal)};
        Plane b{-normal, -dist, a.type};
        int index = static_cast<int>(m_planes.size());
        // The positive-facing plane of an axial pair takes the even slot. For normal (0, 0, -1)
        // and dist -64, (0, 0, 1) with 64 is stored first and the caller gets index + 1.
        bool flip = a.type < 3 && (normal.x < 0 || normal.y < 0 || normal.z < 0);
        m_planes.push_back(flip ? b : a);
        m_planes.push_back(flip ? a : b);
        for (int i = index; i < index + 2; ++i)
            m_byDist.emplace(static_cast<long long>(std::floor(m_planes[i].dist)), i);
        return flip ? index + 1 : index;
    }
}
