/*
 * Computes the light falling on surfaces, sampled on a grid 16 texels apart. The lights come from
 * the map's entities; LightmapExtents sets the grid of a face, and each grid point is turned back
 * into a world position, nudged into open space and summed over the lights that reach it. Samples
 * of successive faces are appended to one byte array, and a lit face records where its own begin,
 * so the offsets belong to the array returned by the same call.
 */
#include "Lighting.h"

#include <algorithm>
#include <cmath>

namespace LevelCompiler
{
    std::vector<Light> ReadLights(const MapFile& map)
    {
        std::vector<Light> lights;
        for (const MapEntity& e : map.entities)
        {
            if (e.ClassName() != "light") continue;
            Light l;
            e.VectorValue("origin", l.origin);
            // atof gives 0 for text that is no number, so such a value, like a negative one,
            // leaves the default intensity in place.
            double v = std::atof(e.Value("light", "300").c_str());
            if (v > 0) l.intensity = v;
            Vec3 c;
            if (e.VectorValue("_color", c))
            {
                // Scales the largest component to 1: "255 128 0" becomes about 1, 0.5, 0. The
                // colour thus sets only the tint and not the brightness. A black or unreadable
                // colour leaves the light white.
                double m = std::max({c.x, c.y, c.z});
                if (m > 0) l.colour = c * (1.0 / m);
            }
            // A negative falloff would make light grow with distance, so it is held at 0, which
            // means no loss at all.
            if (e.Find("falloff"))
                l.falloff = std::max(0.0, std::atof(e.Value("falloff").c_str()));
            lights.push_back(l);
        }
        return lights;
    }

    void LightmapExtents(const LitFace& face, const TexInfo& ti, int mins[2], int size[2])
    {
        for (int a = 0; a < 2; ++a)
        {
            float lo = 32767.0f, hi = -32768.0f;
            for (const Vec3& v : face.vertices)
            {
                // The arithmetic stays in float to agree with the engine. In double, a value close
                // to a multiple of 16 could round the other way and change the grid by a whole row
                // or column.
                float x = static_cast<float>(v.x), y = static_cast<float>(v.y), z = static_cast<float>(v.z);
                float dot = ti.vecs[a][0] * x + ti.vecs[a][1] * y + ti.vecs[a][2] * z;
                float uv = dot + ti.vecs[a][3];
                lo = std::min(lo, uv);
                hi = std::max(hi, uv);
            }
            // Rounds outwards to whole steps of 16: values from -5 to 20 give -1 and 2, so mins is
            // -1 and size is 3.
            int l = static_cast<int>(std::floor(lo / 16.0f));
            int h = static_cast<int>(std::ceil(hi / 16.0f));
            mins[a] = l;
            size[a] = h - l;
        }
    }

    namespace
    {
        // Follows the segment down the tree, splitting it at planes it crosses, and returns true
        // only if no piece ends in an opaque leaf. A point exactly on a plane counts as in front.
        bool SegmentClear(const Tree& tree, const Node* node, const Vec3& a, const Vec3& b)
        {
            while (!node->IsLeaf())
            {
                const Plane& p = (*tree.planes)[node->plane];
                double da = p.Distance(a), db = p.Distance(b);
                if (da >= 0 && db >= 0)
                {
                    node = node->children[0];
                    continue;
                }
                if (da < 0 && db < 0)
                {
                    node = node->children[1];
                    continue;
                }
                // The ends lie on different sides, so da - db cannot be 0. With da = 30 and db =
                // -10 the cut falls at 30 / 40, three quarters of the way to b. If the half that
                // holds a is blocked, the other is not walked.
                Vec3 mid = a + (b - a) * (da / (da - db));
                int side = da >= 0 ? 0 : 1;
                return SegmentClear(tree, node->children[side], a, mid) &&
                       SegmentClear(tree, node->children[side ^ 1], mid, b);
            }
            return !node->Opaque();
        }

        // The point of the polygon nearest to p (p lies on its plane).
        Vec3 ClampToPolygon(const std::vector<Vec3>& poly, const Vec3& normal, const Vec3& p)
        {
            bool inside = true;
            size_t n = poly.size();
            for (size_t i = 0; i < n; ++i)
            {
                Vec3 edge = poly[(i + 1) % n] - poly[i];
                // Clockwise from the front: the inside is to the right of each edge.
                Vec3 inward = Cross(normal, edge) * -1.0;
                if (Dot(p - poly[i], inward) < 0)
                {
                    inside = false;
                    break;
                }
            }
            if (inside) return p;
            Vec3 best = poly[0];
            double bestD = 1e300;
            for (size_t i = 0; i < n; ++i)
            {
                Vec3 a = poly[i], e = poly[(i + 1) % n] - a;
                double len2 = Dot(e, e);
                // The clamp keeps the nearest point within the edge; an edge of length 0 yields
                // its first corner instead of a division by 0.
                double t = len2 > 0 ? std::clamp(Dot(p - a, e) / len2, 0.0, 1.0) : 0.0;
                Vec3 q = a + e * t;
                double d = Length(p - q);
                if (d < bestD)
                {
                    bestD = d;
                    best = q;
                }
            }
            return best;
        }
    }

    std::vector<uint8_t> ComputeLightmaps(std::vector<LitFace>& faces, const TexInfoSet& texinfos,
                                          const std::vector<Light>& lights, const Tree& world, double ambient)
    {
        std::vector<uint8_t> out;
        for (LitFace& f : faces)
        {
            const TexInfo& ti = texinfos[f.texinfo];
            if (!ti.HasLightmap() || f.vertices.size() < 3) continue;
            int mins[2], size[2];
            LightmapExtents(f, ti, mins, size);
            // Both ends of the grid are sampled, so 3 steps need 4 samples.
            int w = size[0] + 1, h = size[1] + 1;
            // The product is limited, not the sides: 127 x 129 = 16383 passes, 128 x 128 = 16384
            // does not.
            if (w * h >= 128 * 128)
                throw CompileError("a face's lightmap would need " + std::to_string(w) + " x " +
                                   std::to_string(h) + " samples");
            f.width = w;
            f.height = h;
            // A sample takes three bytes, so a face of 8 x 4 samples moves the next offset on by
            // 96.
            f.lightOffset = static_cast<int>(out.size());

            // Solve s . p = u - s.w, t . p = v - t.w, n . p = dist for the sample positions.
            Vec3 s{ti.vecs[0][0], ti.vecs[0][1], ti.vecs[0][2]};
            Vec3 t{ti.vecs[1][0], ti.vecs[1][1], ti.vecs[1][2]};
            const Vec3& n = f.normal;
            double det = Dot(s, Cross(t, n));
            Vec3 centre;
            for (const Vec3& v : f.vertices) centre += v;
            centre *= 1.0 / f.vertices.size();
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                {
                    Vec3 p = centre;
                    // With det near 0 the texture axes do not span the face and no unique position
                    // exists; all samples then use the centre.
                    if (std::fabs(det) > 1e-9)
                    {
                        double u = (mins[0] + i) * 16.0 - ti.vecs[0][3];
                        double v = (mins[1] + j) * 16.0 - ti.vecs[1][3];
                        // Rows s, t, n: the inverse has the columns t x n, n x s, s x t over det.
                        p = (Cross(t, n) * u + Cross(n, s) * v + Cross(s, t) * f.dist) * (1.0 / det);
                    }
                    // The grid was rounded outwards, so its outer samples can fall beside the face
                    // and have to be pulled back onto it.
                    p = ClampToPolygon(f.vertices, n, p);
                    Vec3 toCentre = centre - p;
                    double dc = Length(toCentre);
                    // Moves the sample up to 1 unit inwards, away from walls that meet the face at
                    // its edge. The min stops it from overshooting the centre.
                    if (dc > 0) p += toCentre * (std::min(1.0, dc) / dc);
                    // Without this lift the trace would start on the boundary of the solid behind
                    // the face and could count as blocked.
                    p += n * 1.0;
                    Vec3 colour{ambient, ambient, ambient};
                    for (const Light& l : lights)
                    {
                        Vec3 dir = l.origin - p;
                        double dist = std::max(1.0, Length(dir));
                        double cosine = Dot(n, dir) / dist;
                        if (cosine <= 0) continue;
                        // With intensity 300, falloff 1 and distance 100, a light straight ahead
                        // adds 200, and one 60 degrees off the normal adds 100.
                        double value = (l.intensity - dist * l.falloff) * cosine;
                        if (value <= 0) continue;
                        if (!SegmentClear(world, world.head, p, l.origin)) continue;
                        colour += l.colour * value;
                    }
                    for (int k = 0; k < 3; ++k)
                        out.push_back(static_cast<uint8_t>(std::clamp(colour[k], 0.0, 255.0)));
                }
        }
        return out;
    }
}
