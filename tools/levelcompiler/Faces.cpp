/*
 * Turns the portals of a BSP tree into drawable faces. MakeFaces hangs each new face on its portal
 * and on the node whose plane it lies on; MergeFaces then joins faces within those node lists, and
 * SubdivideFaces cuts the survivors that carry a lightmap. Faces that were merged or cut stay in
 * the tree and point through their fragments to what replaced them. CollectFragments follows these
 * links, so it yields final pieces only after the other three have run in that order.
 */
#include "Faces.h"
#include "Portals.h"

#include <cmath>

namespace LevelCompiler
{
    namespace
    {
        // The brush side of an opaque leaf on the plane, facing the clear side.
        const BrushSide* FindPortalSide(const Node* solid, int plane, const std::vector<Brush>& brushes,
                                        const TexInfoSet& texinfos, int& contents)
        {
            // A NODRAW side is only held in reserve, so that a drawn side of another brush in the
            // same leaf wins when both lie on the plane. MakeFaces drops the face if just the
            // reserve is left.
            const BrushSide* fallback = nullptr;
            for (int bi : solid->brushes)
            {
                const Brush& b = brushes[bi];
                if (!(b.contents & CONTENTS_SOLID)) continue;
                for (const BrushSide& s : b.sides)
                {
                    // Plane numbers come in pairs that differ in the lowest bit, one per
                    // direction, so an equal number means that the side also faces the right way.
                    // Bevels bound the brush for traces and are no surface of it.
                    if (s.plane != plane || s.bevel) continue;
                    contents = b.contents;
                    if (!(texinfos[s.texinfo].flags & SURF_NODRAW)) return &s;
                    if (!fallback) fallback = &s;
                }
            }
            return fallback;
        }

        // The tolerance is needed because one corner reached through different cuts can differ by
        // rounding.
        bool PointsEqual(const Vec3& a, const Vec3& b)
        {
            return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01 && std::fabs(a.z - b.z) < 0.01;
        }

        // Joins two convex polygons of one plane that share an edge, when the union is convex.
        bool TryMerge(const Winding& a, const Winding& b, const Vec3& normal, Winding& out)
        {
            size_t na = a.Size(), nb = b.Size();
            for (size_t i = 0; i < na; ++i)
            {
                const Vec3& p1 = a.points[i];
                const Vec3& p2 = a.points[(i + 1) % na];
                for (size_t j = 0; j < nb; ++j)
                {
                    const Vec3& p3 = b.points[j];
                    const Vec3& p4 = b.points[(j + 1) % nb];
                    if (!PointsEqual(p1, p4) || !PointsEqual(p2, p3)) continue;
                    // Shared edge a[i] -> a[i+1], which b walks the other way. Both new corners must stay convex.
                    auto convex = [&](const Vec3& prev, const Vec3& at, const Vec3& next) {
                        Vec3 e1 = Normalize(at - prev), e2 = Normalize(next - at);
                        return Dot(Cross(e1, e2), normal) < 0.001;   // clockwise from the front
                    };
                    // At p1 the joined outline runs from a's previous corner to b's next one, at
                    // p2 from b back to a. The tolerance lets straight joins pass. The first
                    // shared edge decides: if a corner there turns inward, no other edge is tried.
                    if (!convex(a.points[(i + na - 1) % na], p1, b.points[(j + 2) % nb])) return false;
                    if (!convex(b.points[(j + nb - 1) % nb], p2, a.points[(i + 2) % na])) return false;
                    out.points.clear();
                    // Takes a from p2 round to p1, then b without the two shared corners. Two
                    // squares side by side give 4 + 2 = 6 points, with p1 and p2 now in the middle
                    // of straight sides, hence the cleanup afterwards.
                    for (size_t k = 0; k < na; ++k)
                        out.points.push_back(a.points[(i + 1 + k) % na]);
                    for (size_t k = 2; k < nb; ++k)
                        out.points.push_back(b.points[(j + k) % nb]);
                    out.RemoveColinearPoints();
                    return !out.Empty();
                }
            }
            return false;
        }
    }

    void MakeFaces(Tree& tree, const std::vector<Brush>& brushes, const TexInfoSet& texinfos)
    {
        for (auto& up : tree.portals)
        {
            Portal* p = up.get();
            if (!p->onNode || !p->nodes[0] || !p->nodes[1]) continue;
            bool o0 = p->nodes[0]->Opaque(), o1 = p->nodes[1]->Opaque();
            if (o0 == o1) continue;
            int clear = o0 ? 1 : 0;
            Node* solid = p->nodes[clear ^ 1];
            // Seen from nodes[0] (in front of the node's plane) the face looks along the plane's normal.
            int plane = clear == 0 ? p->onNode->plane : (p->onNode->plane ^ 1);
            int contents = 0;
            const BrushSide* side = FindPortalSide(solid, plane, brushes, texinfos, contents);
            if (!side || (texinfos[side->texinfo].flags & SURF_NODRAW)) continue;
            Face* f = tree.NewFace();
            f->plane = plane;
            f->texinfo = side->texinfo;
            f->contents = contents;
            // Reversing the winding for a viewer in nodes[1] keeps the points clockwise from the
            // clear side, the order on which the convexity test in TryMerge depends.
            f->winding = clear == 0 ? p->winding : p->winding.Reversed();
            f->node = p->onNode;
            p->face[clear] = f;
            p->onNode->faces.push_back(f);
        }
    }

    void MergeFaces(Tree& tree, const PlaneSet& planes)
    {
        for (auto& un : tree.nodes)
        {
            Node* node = un.get();
            if (node->faces.size() < 2) continue;
            bool again = true;
            while (again)
            {
                // A merge changes the outline of a, which may now fit a face refused before, so
                // passes repeat until one brings no merge. The loop ends because every merge takes
                // one face out of play.
                again = false;
                for (size_t i = 0; i < node->faces.size(); ++i)
                {
                    Face* a = node->faces[i];
                    if (a->merged) continue;
                    for (size_t j = i + 1; j < node->faces.size(); ++j)
                    {
                        Face* b = node->faces[j];
                        if (b->merged || b->plane != a->plane || b->texinfo != a->texinfo) continue;
                        Winding w;
                        if (!TryMerge(a->winding, b->winding, planes[a->plane].normal, w)) continue;
                        a->winding = std::move(w);
                        // A later pass may merge a itself into an earlier face. The links then
                        // form a chain, which CollectFragments walks to its end.
                        b->merged = true;
                        b->fragments.push_back(a);   // leaves that listed b now list a
                        again = true;
                    }
                }
            }
        }
    }

    void SubdivideFaces(Tree& tree, const TexInfoSet& texinfos, double size)
    {
        // The count is fixed before the loop so that pieces made below are not taken up as new
        // input; the work list already cuts them as far as needed.
        size_t count = tree.faces.size();
        for (size_t fi = 0; fi < count; ++fi)
        {
            Face* f = tree.faces[fi].get();
            if (f->merged || !texinfos[f->texinfo].HasLightmap()) continue;
            std::vector<Face*> work{f};
            std::vector<Face*> done;
            while (!work.empty())
            {
                Face* cur = work.back();
                work.pop_back();
                bool split = false;
                for (int axis = 0; axis < 2 && !split; ++axis)
                {
                    const float* v = texinfos[cur->texinfo].vecs[axis];
                    Vec3 dir{v[0], v[1], v[2]};
                    double mins = 1e30, maxs = -1e30;
                    for (const Vec3& p : cur->winding.points)
                    {
                        double d = Dot(p, dir);
                        mins = std::fmin(mins, d);
                        maxs = std::fmax(maxs, d);
                    }
                    if (maxs - mins <= size) continue;
                    double len = Length(dir);
                    Vec3 n = dir * (1.0 / len);
                    // Extents are in texels, and dividing by the axis length turns the cut into a
                    // world distance. With size 240 and an extent of 0 to 500, the first cut falls
                    // at 224 and the remaining 276 are cut at 448, leaving 224, 224 and 52.
                    double dist = (mins + size - 16) / len;
                    Winding fw, bw;
                    cur->winding.Split(n, dist, kOnEpsilon, fw, bw);
                    if (fw.Empty() || bw.Empty()) continue;
                    for (Winding* w : {&fw, &bw})
                    {
                        Face* piece = tree.NewFace();
                        *piece = *cur;
                        // An empty list is what marks a face as final for CollectFragments.
                        piece->fragments.clear();
                        piece->winding = std::move(*w);
                        work.push_back(piece);
                    }
                    split = true;
                }
                if (!split) done.push_back(cur);
            }
            // An uncut face is alone in done. Stored as its own fragment, it would send
            // CollectFragments into endless recursion.
            if (done.size() > 1 || done[0] != f)
                f->fragments = std::move(done);
        }
    }

    // Appends to out without clearing it. Several merged faces can lead to the same survivor, so a
    // caller that gathers over many faces can meet it more than once.
    void CollectFragments(Face* f, std::vector<Face*>& out)
    {
        if (f->fragments.empty())
        {
            out.push_back(f);
            return;
        }
        for (Face* p : f->fragments)
            CollectFragments(p, out);
    }
}
