/*
 * Turns the three-point faces of the source into closed convex brushes and rejects what cannot
 * form one. BuildBrushes first gathers the distinct planes of a brush, then cuts a polygon for
 * each side with all the other planes, and judges the result by its bounds and volume. Planes and
 * texture infos go into sets shared by all brushes, which sides refer to by number. AddBevels
 * works from the bounds, so these must have been computed before it is called.
 */
#include "MapBrushes.h"

#include <cmath>
#include <sstream>

namespace LevelCompiler
{
    namespace
    {
        std::string Format(const Vec3& v)
        {
            std::ostringstream s;
            s << "(" << v.x << " " << v.y << " " << v.z << ")";
            return s.str();
        }
    }

    std::vector<Brush> BuildBrushes(const MapFile& map, PlaneSet& planes, TexInfoSet& texinfos,
                                    std::vector<int>& brushEntity)
    {
        std::vector<Brush> out;
        brushEntity.clear();
        for (size_t e = 0; e < map.entities.size(); ++e)
        {
            for (const MapBrush& mb : map.entities[e].brushes)
            {
                Brush b;
                b.line = mb.line;
                b.contents = 0;
                // Runs parallel to b.sides, so that an error found after duplicates were dropped
                // can still name the source line of its side.
                std::vector<const MapSide*> sources;
                for (const MapSide& ms : mb.sides)
                {
                    // The normal points to the side from which the three points run clockwise:
                    // (0,1,0), (0,0,0), (1,0,0) give (0,0,-1).
                    Vec3 t1 = ms.points[0] - ms.points[1];
                    Vec3 t2 = ms.points[2] - ms.points[1];
                    Vec3 n = Cross(t1, t2);
                    double len = Length(n);
                    // The cross product's length is |t1| |t2| times the sine of the angle, so
                    // comparing it with that product tests the angle alone, whatever the size of
                    // the face. The second test catches points that coincide.
                    if (len < 1e-6 * (Length(t1) * Length(t2) + 1e-12) || len == 0)
                        throw CompileError(map.Where(ms.line) +
                                           "degenerate plane: the three points of the face lie on one line");
                    n *= 1.0 / len;
                    int plane = planes.Find(n, Dot(ms.points[0], n));
                    bool duplicate = false;
                    for (const BrushSide& s : b.sides)
                    {
                        // A repeated plane adds nothing to the shape, so the side is dropped
                        // together with its texture and contents. The same number with the lowest
                        // bit flipped is the plane facing the other way, which would leave no room
                        // between the two.
                        if (s.plane == plane)
                        {
                            duplicate = true;
                            break;
                        }
                        if (s.plane == (plane ^ 1))
                            throw CompileError(map.Where(ms.line) +
                                               "brush has no volume: two of its faces lie on one plane, facing apart");
                    }
                    if (duplicate) continue;
                    BrushSide side;
                    side.plane = plane;
                    side.texinfo = texinfos.Add(MakeTexInfo(planes[plane].normal, ms));
                    b.sides.push_back(side);
                    sources.push_back(&ms);
                    b.contents |= ms.contents;
                }
                // The contents of the kept sides are combined; if none sets a flag, the brush
                // counts as solid.
                if (b.contents == 0) b.contents = CONTENTS_SOLID;
                if (b.sides.size() < 4)
                    throw CompileError(map.Where(mb.line) + "brush is not closed: it has " +
                                       std::to_string(b.sides.size()) + " distinct faces, a closed brush needs at least 4");
                for (size_t i = 0; i < b.sides.size(); ++i)
                {
                    const Plane& p = planes[b.sides[i].plane];
                    // Starts with a huge polygon on the plane and cuts it with the reversed planes
                    // of the other sides, which keeps the part behind them. On a cube, four walls
                    // trim the top to a square, while the parallel bottom plane leaves it whole.
                    // If nothing remains, the side lies outside the brush.
                    Winding w = Winding::ForPlane(p.normal, p.dist);
                    for (size_t j = 0; j < b.sides.size() && !w.Empty(); ++j)
                    {
                        if (i == j) continue;
                        const Plane& o = planes[b.sides[j].plane];
                        w.Clip(-o.normal, -o.dist, 0);
                    }
                    if (w.Empty())
                        throw CompileError(map.Where(sources[i]->line) +
                                           "brush is not convex: this face does not touch the brush that the other faces enclose");
                    b.sides[i].winding = std::move(w);
                }
                b.ComputeBounds();
                for (int k = 0; k < 3; ++k)
                {
                    // A side that the others do not close off keeps corners of its huge starting
                    // polygon, which shows in the bounds. On each axis this is tested before the
                    // world limit, so that an open brush gets the message that fits it.
                    if (b.mins[k] < -kHugeExtent * 0.5 || b.maxs[k] > kHugeExtent * 0.5)
                        throw CompileError(map.Where(mb.line) + "brush is not closed: its faces leave it open to infinity");
                    if (b.mins[k] < -kWorldLimit || b.maxs[k] > kWorldLimit)
                        throw CompileError(map.Where(mb.line) + "brush lies outside the world limits (+-" +
                                           std::to_string(static_cast<int>(kWorldLimit)) + "): " +
                                           Format(b.mins) + " to " + Format(b.maxs));
                }
                // The limit is one cubic unit, so a sliver of 100 x 100 x 0.00005, with a volume
                // of 0.5, is refused.
                if (b.Volume(planes) < 1.0)
                    throw CompileError(map.Where(mb.line) + "brush has no volume");
                out.push_back(std::move(b));
                // Pushed together with the brush, so that both lists keep the same indices.
                brushEntity.push_back(static_cast<int>(e));
            }
        }
        return out;
    }

    void AddBevels(Brush& brush, PlaneSet& planes)
    {
        for (int axis = 0; axis < 3; ++axis)
            for (int dir = -1; dir <= 1; dir += 2)
            {
                Vec3 n;
                n[axis] = dir;
                // A plane facing down an axis has its distance negated: if the brush starts at x =
                // -16, the normal (-1,0,0) gets distance 16.
                double dist = dir > 0 ? brush.maxs[axis] : -brush.mins[axis];
                int plane = planes.Find(n, dist);
                bool present = false;
                for (const BrushSide& s : brush.sides)
                    if (s.plane == plane) present = true;
                // A box already has all six planes and gains none; a pyramid on a square base has
                // only the one below and gains five.
                if (present) continue;
                BrushSide side;
                side.plane = plane;
                side.texinfo = brush.sides.empty() ? -1 : brush.sides[0].texinfo;
                // The flag keeps this side from being taken for a surface: it has no winding, and
                // its texture info is merely borrowed from the first side.
                side.bevel = true;
                side.visible = false;
                brush.sides.push_back(side);
            }
    }
}
