#include "world/BspLevel.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace Vandrel
{
    namespace
    {
        // The world keeps the box this much further away horizontally than the models do.
        const D3DXVECTOR3 WORLD_MARGIN(8.0f, 8.0f, 0.0f);

        float Dot(const float* n, const D3DXVECTOR3& p) { return n[0] * p.x + n[1] * p.y + n[2] * p.z; }
    }

    void BspLevel::Trace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                         unsigned ignoreFirst, unsigned ignoreLast)
    {
        BeginTrace(out, start, extents, move, ignoreFirst, ignoreLast);
        if (out->kind == TRACE_ALLSOLID)
            out->fraction = 0.0f;
    }

    namespace
    {
        // Which axis a plane's normal is, exactly; the trace then reads one coordinate in place of
        // a dot product and gets the same value.
        int32_t AxisOf(const float* n)
        {
            for (int a = 0; a < 3; ++a)
                if (n[(a + 1) % 3] == 0.0f && n[(a + 2) % 3] == 0.0f)
                {
                    if (n[a] == 1.0f)
                        return a;
                    if (n[a] == -1.0f)
                        return 3 + a;
                }
            return 6;
        }
    }

    void BspLevel::BuildTraceRecords()
    {
        m_traceNodes.resize(m_records.nodes.size());
        m_traceSides.resize(m_records.brushSides.size());
        for (size_t i = 0; i < m_records.nodes.size(); ++i)
        {
            m_traceNodes[i].children[0] = TraceChild(m_records.nodes[i].children[0]);
            m_traceNodes[i].children[1] = TraceChild(m_records.nodes[i].children[1]);
        }
        CopyTracePlanes(0, 0);
        m_brushWalks.assign(m_records.brushes.size(), 0);
        m_pending.resize(size_t(std::max(m_records.treeDepth, 6)) + 1);   // the box tree is 6 deep
        m_walk = 0;
    }

    int32_t BspLevel::TraceChild(int child) const
    {
        if (child >= 0)
            return child * int32_t(sizeof(TraceNodeRecord));
        const BspLeaf& leaf = m_records.leaves[-1 - child];
        return (leaf.contents & CONTENTS_SOLID) && leaf.numLeafBrushes > 0 ? child : EMPTY_LEAF;
    }

    void BspLevel::CopyTracePlanes(int firstNode, int firstSide)
    {
        const auto copy = [this](auto& record, int plane) {
            const BspPlane& p = m_records.planes[plane];
            std::copy(p.normal, p.normal + 3, record.normal);
            record.dist = p.dist;
            record.axis = AxisOf(p.normal);
        };
        for (size_t i = firstNode; i < m_traceNodes.size(); ++i)
        {
            copy(m_traceNodes[i], m_records.nodes[i].plane);
            if (m_traceNodes[i].axis > AXIS_Z)
                m_traceNodes[i].axis = NODE_OFF_AXIS;
        }
        for (size_t i = firstSide; i < m_traceSides.size(); ++i)
        {
            TraceSideRecord& side = m_traceSides[i];
            copy(side, m_records.brushSides[i].plane);
            side.sign = side.axis < AXIS_NEG_X ? 1.0f : -1.0f;
            if (side.axis >= AXIS_NEG_X && side.axis < AXIS_NONE)
                side.axis -= AXIS_NEG_X;
        }
    }

    // Sets the box of one walk down a tree and gives the walk its own number, so that a brush
    // that several leaves list is clipped once.
    inline void BspLevel::StartWalk(const D3DXVECTOR3& extents)
    {
        m_trace.m_extents = extents;
        for (int a = 0; a < 3; ++a)
        {
            m_trace.m_reach[a] = std::fabs(extents[a]);
            m_trace.m_reach[4 + a] = -m_trace.m_reach[a];
        }
        if (++m_walk == 0)
        {
            std::fill(m_brushWalks.begin(), m_brushWalks.end(), 0);
            m_walk = 1;
        }
    }

    void BspLevel::BeginTrace(TraceResult* out, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                              unsigned ignoreFirst, unsigned ignoreLast)
    {
        *out = TraceResult{};
        out->fraction = 1.0f;
        m_trace.m_result = out;
        m_trace.m_start = *start;
        m_trace.m_end = *start + *move;
        m_trace.m_ignoreFirst = ignoreFirst;
        m_trace.m_ignoreLast = ignoreLast;
        if (m_loaded)
        {
            StartWalk(*extents + WORLD_MARGIN);
            TraceNode(0, m_trace.m_start, m_trace.m_end);
        }
        m_trace.m_extents = *extents;
    }

    inline void BspLevel::ClipToBrush(int brush)
    {
        const BspBrush& b = m_records.brushes[brush];
        if (!(b.contents & CONTENTS_SOLID))
            return;
        const D3DXVECTOR3& e = m_trace.m_extents;
        const D3DXVECTOR3& start = m_trace.m_start;
        const D3DXVECTOR3& end = m_trace.m_end;
        float enter = -1.0f, leave = 1.0f;
        bool startOut = false, getOut = false;
        const TraceSideRecord* clip = nullptr;

        const TraceSideRecord* sides = m_traceSides.data() + b.firstSide;
        for (int i = 0; i < b.numSides; ++i)
        {
            const TraceSideRecord& side = sides[i];
            float d1, d2;
            if (side.axis != AXIS_NONE)
            {
                // The box corner furthest behind the side lies extents[axis] further out.
                const int a = side.axis;
                const float dist = side.dist + e[a];
                d1 = side.sign * start[a] - dist;
                d2 = side.sign * end[a] - dist;
            }
            else
            {
                // The box corner that lies furthest behind the plane.
                const D3DXVECTOR3 ofs(side.normal[0] < 0 ? e.x : -e.x, side.normal[1] < 0 ? e.y : -e.y, side.normal[2] < 0 ? e.z : -e.z);
                const float dist = side.dist - Dot(side.normal, ofs);
                d1 = Dot(side.normal, start) - dist;
                d2 = Dot(side.normal, end) - dist;
            }
            // Whether the box gets out is asked only when it starts behind every side.
            if (d1 > 0)
            {
                if (d2 >= d1)
                    return;   // in front of this side for the whole move
                startOut = true;
                if (d1 > d2)   // not when d2 is a NaN
                {
                    const float f = (d1 - TRACE_EPSILON) / (d1 - d2);
                    if (f > enter)
                    {
                        enter = f;
                        clip = &side;
                    }
                }
            }
            else if (d2 > 0)
            {
                getOut = true;
                const float f = (d1 + TRACE_EPSILON) / (d1 - d2);
                if (f < leave)
                    leave = f;
            }
        }

        TraceResult& result = *m_trace.m_result;
        if (!startOut)
        {
            // Inside this brush from the start; held for the whole move by any brush stays so.
            if (result.kind != TRACE_ALLSOLID)
                result.kind = getOut ? TRACE_STARTSOLID : TRACE_ALLSOLID;
            return;
        }
        if (enter < leave && enter > -1.0f && enter < result.fraction)
        {
            result.fraction = std::max(enter, 0.0f);
            result.normal[0] = clip->normal[0];
            result.normal[1] = clip->normal[1];
            result.normal[2] = clip->normal[2];
            result.d = -clip->dist;
            result.contents = b.contents;
        }
    }

    inline void BspLevel::TraceLeaf(int leaf)
    {
        const BspLeaf& l = m_records.leaves[leaf];
        const uint16_t* brushes = m_records.leafBrushes.data() + l.firstLeafBrush;
        for (int i = 0; i < l.numLeafBrushes; ++i)
        {
            uint32_t& walk = m_brushWalks[brushes[i]];
            if (walk == m_walk)
                continue;   // clipped in another leaf already: the same segment gives the same answer
            walk = m_walk;
            ClipToBrush(brushes[i]);
            if (m_trace.m_result->fraction == 0.0f)
                return;
        }
    }

    namespace
    {
        // A point's coordinates and its fraction of the move, handled at once.
        __m128 Load4(const float* f) { return _mm_loadu_ps(f); }
        void Store4(float* f, __m128 v) { _mm_storeu_ps(f, v); }
        // a + f * (b - a) in each lane
        __m128 Between(__m128 a, __m128 b, float f) { return _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(b, a))); }

        // The part of the move under way and, per axis, the lower and the higher of its two ends
        // (a NaN where either end is one), so that a test of both ends against a bound is one; the
        // bounds after the axes are NaNs, for the nodes on no axis.
        struct WalkSegment
        {
            alignas(16) float p1[4];
            float p2[4];
            float lo[4];
            float hi[4];

            void Set(__m128 a, __m128 b)
            {
                Store4(p1, a);
                Store4(p2, b);
                const __m128 nan = _mm_or_ps(_mm_cmpunord_ps(a, b), _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1)));
                Store4(lo, _mm_or_ps(_mm_min_ps(a, b), nan));
                Store4(hi, _mm_or_ps(_mm_max_ps(a, b), nan));
            }
        };

        float Dot(const float* n, const float* p) { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2]; }
    }

    void BspLevel::TraceNode(int head, const D3DXVECTOR3& start, const D3DXVECTOR3& end)
    {
        // Depth first, the near part of a split segment before the far part, which waits on the
        // pending list.
        const TraceResult& result = *m_trace.m_result;
        if (result.fraction <= 0.0f)
            return;   // something blocks the move already
        const float* const reach = m_trace.m_reach;
        const float* const back = reach + 4;   // -reach
        const char* const nodes = reinterpret_cast<const char*>(m_traceNodes.data());
        PendingPart* const bottom = m_pending.data();
        PendingPart* top = bottom;
        WalkSegment s;
        s.Set(_mm_setr_ps(start.x, start.y, start.z, 0.0f), _mm_setr_ps(end.x, end.y, end.z, 1.0f));
        ptrdiff_t node = head >= 0 ? head * ptrdiff_t(sizeof(TraceNodeRecord)) : TraceChild(head);
        for (;;)
        {
            for (;;)
            {
                if (node < 0)
                {
                    if (node != EMPTY_LEAF)
                        TraceLeaf(int(-1 - node));
                    break;
                }
                const TraceNodeRecord& n = *reinterpret_cast<const TraceNodeRecord*>(nodes + node);
                // Subtracting the same distance keeps the order, so the lower end is in front
                // exactly when both are.
                const int a = n.axis;
                if (s.lo[a] - n.dist >= reach[a])
                {
                    node = n.children[0];
                    continue;
                }
                if (s.hi[a] - n.dist < back[a])
                {
                    node = n.children[1];
                    continue;
                }
                float t1, t2, offset;
                if (a != NODE_OFF_AXIS)
                {
                    offset = reach[a];
                    t1 = s.p1[a] - n.dist;
                    t2 = s.p2[a] - n.dist;
                }
                else
                {
                    const D3DXVECTOR3& e = m_trace.m_extents;
                    t1 = Dot(n.normal, s.p1) - n.dist;
                    t2 = Dot(n.normal, s.p2) - n.dist;
                    const bool point = e.x == 0.0f && e.y == 0.0f && e.z == 0.0f;
                    offset = point ? 0.0f : std::fabs(n.normal[0] * e.x) + std::fabs(n.normal[1] * e.y) + std::fabs(n.normal[2] * e.z);
                    if (t1 >= offset && t2 >= offset)
                    {
                        node = n.children[0];
                        continue;
                    }
                    if (t1 < -offset && t2 < -offset)
                    {
                        node = n.children[1];
                        continue;
                    }
                }

                // The segment crosses the plane's slab: the near part goes to the near side first.
                int side = 0;
                float frac = 1.0f, frac2 = 0.0f;
                if (t1 < t2)
                {
                    side = 1;
                    frac = (t1 - offset + TRACE_EPSILON) / (t1 - t2);
                    frac2 = (t1 + offset + TRACE_EPSILON) / (t1 - t2);
                }
                else if (t1 > t2)
                {
                    frac = (t1 + offset + TRACE_EPSILON) / (t1 - t2);
                    frac2 = (t1 - offset - TRACE_EPSILON) / (t1 - t2);
                }
                const __m128 p1 = Load4(s.p1), p2 = Load4(s.p2);
                Store4(top->p1, p1);
                Store4(top->p2, p2);
                top->node = n.children[side ^ 1];
                top->frac = std::clamp(frac2, 0.0f, 1.0f);
                ++top;

                s.Set(p1, Between(p1, p2, std::clamp(frac, 0.0f, 1.0f)));
                node = n.children[side];
            }
            // The far part of the last split, from where its near part ended, when nothing
            // nearer blocks it.
            for (;;)
            {
                if (top == bottom)
                    return;
                const PendingPart& next = *--top;
                const __m128 p2 = Load4(next.p2);
                const __m128 from = Between(Load4(next.p1), p2, next.frac);
                if (result.fraction > _mm_cvtss_f32(_mm_shuffle_ps(from, from, _MM_SHUFFLE(3, 3, 3, 3))))
                {
                    node = next.node;
                    s.Set(from, p2);
                    break;
                }
            }
        }
    }

    void BspLevel::TraceModel(const D3DXVECTOR3& position, const D3DXVECTOR3& extents, int brushModel,
                              const D3DXVECTOR3& centreOffset, const D3DXVECTOR3& start, const D3DXVECTOR3& end)
    {
        if (!m_loaded)
            return;
        int head;
        D3DXVECTOR3 offset;   // from the model's own coordinates to the world's
        if (brushModel == -1)
        {
            SetBoxHullExtents(extents);
            head = GetNodeCount() - 6;
            offset = position;
        }
        else if (brushModel >= 0 && brushModel < GetModelCount())
        {
            head = m_records.models[brushModel].headNode;
            offset = position - centreOffset;   // how far it moved from where the level placed it
        }
        else
            return;   // a brush model this level does not have blocks nothing

        TraceResult& result = *m_trace.m_result;
        const float before = result.fraction;
        m_trace.m_start = start - offset;
        m_trace.m_end = end - offset;
        StartWalk(m_trace.m_extents);
        TraceNode(head, m_trace.m_start, m_trace.m_end);
        if (result.fraction < before)
            result.d -= Dot(result.normal, offset);   // the blocking plane in world coordinates
    }

    void BspLevel::SetBoxHullExtents(const D3DXVECTOR3& e)
    {
        if (!m_loaded)
            return;
        BspPlane* box = &m_records.planes[m_records.planes.size() - 12];
        const float dists[12] = {e.x, -e.x, -e.x, e.x, e.y, -e.y, -e.y, e.y, e.z, -e.z, -e.z, e.z};
        for (int i = 0; i < 12; ++i)
            box[i].dist = dists[i];
        CopyTracePlanes(GetNodeCount() - 6, GetBrushSideCount() - 6);
    }

    int BspLevel::GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                                      D3DXVECTOR3* maxs) const
    {
        const bool known = m_loaded && model >= 0 && model < GetModelCount();
        const BspModel* m = known ? &m_records.models[model] : nullptr;
        if (origin)
            *origin = m ? D3DXVECTOR3(m->origin) : D3DXVECTOR3(0, 0, 0);
        if (mins)
            *mins = m ? D3DXVECTOR3(m->mins) : D3DXVECTOR3(0, 0, 0);
        if (maxs)
            *maxs = m ? D3DXVECTOR3(m->maxs) : D3DXVECTOR3(0, 0, 0);
        if (!m)
            return 0;

        // The front side of every plane down to a leaf, and that leaf's first leaf-brush slot
        // (the slot after the leaf's own entries when it lists none).
        int node = m->headNode;
        while (node >= 0)
            node = m_records.nodes[node].children[0];
        const BspLeaf& leaf = m_records.leaves[-1 - node];
        const BspBrush& brush = m_records.brushes[m_records.leafBrushes[leaf.firstLeafBrush]];
        for (int i = 0; i < brush.numSides; ++i)
        {
            if (planes && i < capacity)
            {
                const BspPlane& p = m_records.planes[m_records.brushSides[brush.firstSide + i].plane];
                planes[i] = D3DXPLANE(p.normal[0], p.normal[1], p.normal[2], -p.dist);
            }
        }
        return brush.numSides;
    }
}
