/*
 * Works out which clusters can see and hear each other and packs the result into bytes.
 * ComputeVisibility numbers the open leaves, splits each usable tree portal into two one-way
 * portals, and rules out hopeless pairs with plane tests. PortalFlow then follows chains of
 * portals from each one, narrowing the view at every step. The portals must have been built and
 * the leaf contents settled beforehand, because opaque leaves get no cluster. Visibility::Lump
 * writes the finished tables as compressed bit rows.
 */
#include "Vis.h"
#include "Portals.h"

namespace LevelCompiler
{
    namespace
    {
        constexpr double kVisEpsilon = 0.01;

        struct VisPortal
        {
            Winding winding;
            Plane plane;   // normal points into the leaf it leads to
            int from = -1, to = -1;
            // Indexed by portal number: false means the plane tests ruled that portal out, so the
            // flow from this one skips it.
            std::vector<bool> mightSee;
        };

        // Returns 1 for in front, -1 for behind, 2 for both and 0 when no point is further than
        // the epsilon from the plane. Points that merely touch the plane do not turn a one-sided
        // winding into a straddling one.
        int SideOfWinding(const Winding& w, const Vec3& n, double d)
        {
            bool f = false, b = false;
            for (const Vec3& p : w.points)
            {
                double v = Dot(n, p) - d;
                if (v > kVisEpsilon) f = true;
                else if (v < -kVisEpsilon) b = true;
            }
            if (f && b) return 2;
            return f ? 1 : (b ? -1 : 0);
        }

        // Clips `target` to the region that lines from `behind` through `front` can reach: the planes
        // through an edge of one winding and a corner of the other that keep `behind` on their back
        // and `front` on their front side.
        void ClipToSeparators(const Winding& behind, const Winding& front, bool edgesOfBehind, Winding& target)
        {
            const Winding& edges = edgesOfBehind ? behind : front;
            const Winding& corners = edgesOfBehind ? front : behind;
            size_t ne = edges.Size();
            for (size_t i = 0; i < ne && !target.Empty(); ++i)
            {
                const Vec3& a = edges.points[i];
                const Vec3& b = edges.points[(i + 1) % ne];
                Vec3 e = b - a;
                // An edge this short gives no dependable direction for a plane.
                if (Length(e) < 0.01) continue;
                for (const Vec3& c : corners.points)
                {
                    // The normal of the plane through the edge and the corner. It is close to zero
                    // when the corner lies on the edge's line, and no plane is defined then.
                    Vec3 n = Cross(e, c - a);
                    double len = Length(n);
                    if (len < 1e-6) continue;
                    n *= 1.0 / len;
                    double d = Dot(n, a);
                    int sb = SideOfWinding(behind, n, d);
                    int sf = SideOfWinding(front, n, d);
                    // Only a plane with the two windings strictly on opposite sides bounds the
                    // view; one that cuts or merely contains either of them is passed over.
                    if (sb == 2 || sf == 2 || sb == 0 || sf == 0 || sb == sf) continue;
                    // Turned so that `front` is on the positive side, because Clip keeps that half
                    // of the target.
                    if (sf < 0)
                    {
                        n = -n;
                        d = -d;
                    }
                    target.Clip(n, d, kVisEpsilon);
                    if (target.Empty()) return;
                }
            }
        }

        // Depth-first search for one source portal at a time. m_onStack holds the clusters on the
        // current path and is back to all false after each Run, so one object serves every portal.
        class PortalFlow
        {
        public:
            PortalFlow(std::vector<VisPortal>& portals, const std::vector<std::vector<int>>& leafPortals,
                       int numClusters)
                : m_portals(portals), m_leafPortals(leafPortals), m_onStack(numClusters, false)
            {
            }

            // The source's own cluster is not marked here; ComputeVisibility sets that entry
            // itself. The leaf behind the portal is visible without any test.
            std::vector<bool> Run(const VisPortal& s, int numClusters)
            {
                m_visible.assign(numClusters, false);
                m_source = &s;
                m_visible[s.to] = true;
                m_onStack[s.from] = true;
                m_onStack[s.to] = true;
                // There is no pass portal yet: with only the source crossed, two windings to build
                // separating planes from are still lacking.
                Flow(s.to, s.winding, nullptr, nullptr);
                m_onStack[s.from] = false;
                m_onStack[s.to] = false;
                return m_visible;
            }

        private:
            // `leaf` is the cluster just entered, `source` the part of the source portal still of
            // use, and `pass` the visible part of the last portal crossed, with its plane.
            void Flow(int leaf, const Winding& source, const Winding* pass, const Plane* passPlane)
            {
                for (int qi : m_leafPortals[leaf])
                {
                    const VisPortal& q = m_portals[qi];
                    // Skipping clusters on the path prevents loops and ends the recursion. A
                    // cluster seen earlier by another path is entered again, since a new path can
                    // show more of what lies beyond.
                    if (!m_source->mightSee[qi] || m_onStack[q.to]) continue;
                    // Both windings are copied, as the cuts hold for this path only and the
                    // sibling portals need the uncut source.
                    Winding target = q.winding;
                    target.Clip(m_source->plane.normal, m_source->plane.dist, kVisEpsilon);
                    if (target.Empty()) continue;
                    Winding src = source;
                    if (pass)
                    {
                        // Sight has to move forward through the last portal too, not just through
                        // the source.
                        target.Clip(passPlane->normal, passPlane->dist, kVisEpsilon);
                        if (target.Empty()) continue;
                        // A bounding plane may run along an edge of either winding, so the second
                        // call takes the edges from the other one.
                        ClipToSeparators(src, *pass, true, target);
                        if (target.Empty()) continue;
                        ClipToSeparators(src, *pass, false, target);
                        if (target.Empty()) continue;
                        // Only the part of the source that can see the target through the pass matters.
                        ClipToSeparators(target, *pass, true, src);
                        if (src.Empty()) continue;
                        ClipToSeparators(target, *pass, false, src);
                        if (src.Empty()) continue;
                    }
                    // Any remaining piece of the portal makes the whole cluster behind it visible.
                    m_visible[q.to] = true;
                    m_onStack[q.to] = true;
                    // Passes on the narrowed windings, so the view can only shrink along a path.
                    // `target` is a local that outlives the nested call.
                    Flow(q.to, src, &target, &q.plane);
                    m_onStack[q.to] = false;
                }
            }

            std::vector<VisPortal>& m_portals;
            const std::vector<std::vector<int>>& m_leafPortals;
            std::vector<bool> m_onStack;
            std::vector<bool> m_visible;
            const VisPortal* m_source = nullptr;
        };
    }

    Visibility ComputeVisibility(Tree& tree)
    {
        Visibility vis;
        std::vector<Node*> leaves;
        // Clusters are numbered from 0 without gaps in the order the leaves are visited; -1 marks
        // opaque and outside leaves.
        tree.ForEachLeaf([&](Node* leaf) {
            if (!leaf->Opaque() && !leaf->outside)
            {
                leaf->cluster = static_cast<int>(leaves.size());
                leaves.push_back(leaf);
            }
            else
                leaf->cluster = -1;
        });
        int n = static_cast<int>(leaves.size());
        vis.numClusters = n;

        std::vector<VisPortal> portals;
        for (auto& up : tree.portals)
        {
            Portal* p = up.get();
            // Skips the faces of the outer box and portals that were dropped while splitting and
            // so have no nodes.
            if (!p->onNode || !p->nodes[0] || !p->nodes[1]) continue;
            if (p->nodes[0]->cluster < 0 || p->nodes[1]->cluster < 0) continue;
            VisPortal into0;   // from the back leaf into the front leaf
            into0.winding = p->winding;
            into0.plane = p->plane;
            into0.from = p->nodes[1]->cluster;
            into0.to = p->nodes[0]->cluster;
            VisPortal into1;
            // The points are reversed along with the normal, so winding and plane still agree on
            // the direction they face.
            into1.winding = p->winding.Reversed();
            into1.plane = Plane{-p->plane.normal, -p->plane.dist, p->plane.type};
            into1.from = p->nodes[0]->cluster;
            into1.to = p->nodes[1]->cluster;
            portals.push_back(std::move(into0));
            portals.push_back(std::move(into1));
        }
        // Both directions were stored, so half the list is the number of real portals.
        vis.portalCount = static_cast<int>(portals.size() / 2);
        std::vector<std::vector<int>> leafPortals(n);
        for (size_t i = 0; i < portals.size(); ++i)
            leafPortals[portals[i].from].push_back(static_cast<int>(i));

        // A portal can only be seen through another when it lies partly in front of it, and the other
        // lies partly behind it.
        for (VisPortal& s : portals)
        {
            // Looks only at the planes of the two portals, so a true entry is a candidate that the
            // flow still has to confirm.
            s.mightSee.assign(portals.size(), false);
            for (size_t i = 0; i < portals.size(); ++i)
            {
                const VisPortal& q = portals[i];
                if (&q == &s) continue;
                if (SideOfWinding(q.winding, s.plane.normal, s.plane.dist) < 1 &&
                    SideOfWinding(q.winding, s.plane.normal, s.plane.dist) != 2)
                    continue;
                // The normal of q points into the leaf it leads to, so the source needs some part
                // behind q to look through it. A source lying in q's plane is rejected.
                int back = SideOfWinding(s.winding, q.plane.normal, q.plane.dist);
                if (back != -1 && back != 2) continue;
                s.mightSee[i] = true;
            }
        }

        vis.pvs.assign(n, std::vector<bool>(n, false));
        // The flow keeps a reference to `portals` and a pointer into it, so the vector must not
        // grow from here on.
        PortalFlow flow(portals, leafPortals, n);
        for (int c = 0; c < n; ++c)
        {
            // Set here so that a cluster without portals still sees itself.
            vis.pvs[c][c] = true;
            for (int pi : leafPortals[c])
            {
                std::vector<bool> seen = flow.Run(portals[pi], n);
                for (int k = 0; k < n; ++k)
                    if (seen[k]) vis.pvs[c][k] = true;
            }
        }
        // Sight goes both ways.
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (vis.pvs[a][b] || vis.pvs[b][a]) vis.pvs[a][b] = vis.pvs[b][a] = true;

        // A cluster hears what any cluster it can see can see.
        vis.phs.assign(n, std::vector<bool>(n, false));
        // Each cluster sees itself, so b == a copies its whole pvs row: whatever is visible is
        // also audible.
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (vis.pvs[a][b])
                    for (int k = 0; k < n; ++k)
                        if (vis.pvs[b][k]) vis.phs[a][k] = true;
        return vis;
    }

    // The layout is the cluster count, then two offsets per cluster (pvs, then phs), then the
    // rows. With 3 clusters the header takes 4 + 24 = 28 bytes, so the first row starts at 28. No
    // clusters give an empty lump.
    std::vector<uint8_t> Visibility::Lump() const
    {
        std::vector<uint8_t> out;
        if (numClusters == 0) return out;
        // Writes the low byte first whatever the host's byte order. It overwrites existing bytes,
        // so the header is sized before its first use.
        auto put32 = [&](size_t at, int32_t v) {
            for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
        };
        out.resize(4 + 8 * static_cast<size_t>(numClusters));
        put32(0, numClusters);
        // Rounded up to whole bytes: 9 clusters need 2.
        int rowBytes = (numClusters + 7) / 8;
        for (int c = 0; c < numClusters; ++c)
            for (int set = 0; set < 2; ++set)
            {
                const std::vector<bool>& row = set == 0 ? pvs[c] : phs[c];
                // The offset counts from the start of the lump and is noted before the row's bytes
                // are appended.
                put32(4 + 8 * static_cast<size_t>(c) + 4 * set, static_cast<int32_t>(out.size()));
                std::vector<uint8_t> bytes(rowBytes, 0);
                // Cluster k is bit k & 7 of byte k >> 3, so cluster 10 is bit 2 of byte 1.
                for (int k = 0; k < numClusters; ++k)
                    if (row[k]) bytes[k >> 3] |= static_cast<uint8_t>(1 << (k & 7));
                // Nonzero bytes are copied as they are, while a run of zeros becomes a 0 and its
                // length: 5 0 0 0 1 is stored as 5 0 3 1.
                for (int i = 0; i < rowBytes;)
                {
                    if (bytes[i])
                    {
                        out.push_back(bytes[i++]);
                        continue;
                    }
                    int run = 0;
                    // The length must fit in one byte, so longer runs are split: 300 zeros become
                    // 0 255 0 45.
                    while (i < rowBytes && bytes[i] == 0 && run < 255)
                    {
                        ++run;
                        ++i;
                    }
                    out.push_back(0);
                    out.push_back(static_cast<uint8_t>(run));
                }
            }
        return out;
    }
}
