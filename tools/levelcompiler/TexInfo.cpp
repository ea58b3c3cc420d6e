/*
 * Turns a face's normal and its texture settings into two texture axes with offsets, and stores
 * equal mappings once. MakeTexInfo picks the best-facing base projection, rotates its axes,
 * divides them by the scale and adds the shift. TexInfoSet::Add then gives the result an index
 * that stays valid, since the list only grows.
 */
#include "TexInfo.h"

#include <cmath>

namespace LevelCompiler
{
    namespace
    {
        // Normal, s axis and t axis of the six base projections.
        const Vec3 kBaseAxis[18] = {
            {0, 0, 1}, {1, 0, 0}, {0, -1, 0},    // floor
            {0, 0, -1}, {1, 0, 0}, {0, -1, 0},   // ceiling
            {1, 0, 0}, {0, 1, 0}, {0, 0, -1},    // west wall
            {-1, 0, 0}, {0, 1, 0}, {0, 0, -1},   // east wall
            {0, 1, 0}, {1, 0, 0}, {0, 0, -1},    // south wall
            {0, -1, 0}, {1, 0, 0}, {0, 0, -1},   // north wall
        };
    }

    TexInfo MakeTexInfo(const Vec3& normal, const MapSide& side)
    {
        int best = 0;
        double bestDot = 0;
        // The strict comparison gives ties to the earlier entry: a normal halfway between +z and
        // +x uses the floor projection.
        for (int i = 0; i < 6; ++i)
        {
            double d = Dot(normal, kBaseAxis[i * 3]);
            if (d > bestDot)
            {
                bestDot = d;
                best = i;
            }
        }
        Vec3 vecs[2] = {kBaseAxis[best * 3 + 1], kBaseAxis[best * 3 + 2]};

        double sinv, cosv;
        // fmod keeps the sign, so -90 becomes 270 here. Right angles then get exact sines and
        // cosines, which keeps rounding residue out of the axes.
        double rot = std::fmod(side.rotate, 360.0);
        if (rot < 0) rot += 360.0;
        if (rot == 0) { sinv = 0; cosv = 1; }
        else if (rot == 90) { sinv = 1; cosv = 0; }
        else if (rot == 180) { sinv = 0; cosv = -1; }
        else if (rot == 270) { sinv = -1; cosv = 0; }
        else
        {
            double a = rot / 180.0 * M_PI;
            sinv = std::sin(a);
            cosv = std::cos(a);
        }
        // The two world axes the projection uses, found before the loop changes the vectors. On a
        // floor rotated by 90, s goes from (1, 0, 0) to (0, 1, 0) and t from (0, -1, 0) to (1, 0,
        // 0).
        int sv = vecs[0].x != 0 ? 0 : (vecs[0].y != 0 ? 1 : 2);
        int tv = vecs[1].x != 0 ? 0 : (vecs[1].y != 0 ? 1 : 2);
        for (Vec3& v : vecs)
        {
            double ns = cosv * v[sv] - sinv * v[tv];
            double nt = sinv * v[sv] + cosv * v[tv];
            v[sv] = ns;
            v[tv] = nt;
        }

        TexInfo t;
        for (int i = 0; i < 2; ++i)
        {
            // A scale of 0 counts as 1 to avoid dividing by zero. A scale of 2 halves the axis, so
            // one texel covers two units.
            double scale = side.scale[i] == 0 ? 1.0 : side.scale[i];
            for (int j = 0; j < 3; ++j)
                t.vecs[i][j] = static_cast<float>(vecs[i][j] / scale);
            t.vecs[i][3] = static_cast<float>(side.shift[i]);
        }
        t.flags = side.flags;
        t.value = side.value;
        t.texture = side.texture;
        return t;
    }

    int TexInfoSet::Add(const TexInfo& t)
    {
        // The floats are compared exactly, so mappings that differ only by rounding get separate
        // entries.
        std::vector<float> v(&t.vecs[0][0], &t.vecs[0][0] + 8);
        auto key = std::make_tuple(t.texture, t.flags, t.value, v);
        auto it = m_index.find(key);
        if (it != m_index.end()) return it->second;
        int i = static_cast<int>(m_list.size());
        m_list.push_back(t);
        m_index.emplace(key, i);
        return i;
    }
}
