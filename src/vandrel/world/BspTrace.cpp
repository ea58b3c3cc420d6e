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
        CopyTracePlanes(0, 0);
        for (size_t i = 0; i < m_records.nodes.size(); ++i)
        {
            m_traceNodes[i].children[0] = TraceChild(m_records.nodes[i].children[0]);
            m_traceNodes[i].children[1] = TraceChild(m_records.nodes[i].children[1]);
        }
        m_traceBrushes.assign(m_records.brushes.size(), TraceBrushRecord{});
        BuildTraceBrushes(0);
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

    void BspLevel::BuildTraceBrushes(int first)
    {
        for (size_t i = first; i < m_traceBrushes.size(); ++i)
        {
            const BspBrush& brush = m_records.brushes[i];
            TraceBrushRecord& b = m_traceBrushes[i];
            b.firstSide = brush.firstSide;
            b.numSides = brush.numSides;
            b.contents = brush.contents;
            unsigned ways = 0;   // bit 2 * axis for the side facing up it, the next bit for down
            for (int j = 0; j < brush.numSides; ++j)
            {
                const TraceSideRecord& side = m_traceSides[brush.firstSide + j];
                if (side.axis == AXIS_NONE)
                {
                    ways = ~0u;
                    break;
                }
                const unsigned way = 1u << (2 * side.axis + (side.sign < 0));
                ways = ways & way ? ~0u : ways | way;
                (side.sign > 0 ? b.high : b.low)[side.axis] = side.dist;
                b.sideOf[(side.sign > 0 ? 0 : 4) + side.axis] = uint8_t(j);
            }
            b.box = ways == 63u && brush.numSides == 6;
            b.high[3] = b.low[3] = 0.0f;
        }
    }

    // Sets the box of one walk down a tree and gives the walk its own number, so that a brush
    // that several leaves list is clipped once.
    inline void BspLevel::StartWalk(const D3DXVECTOR3& extents)
    {
        m_trace.m_extents = extents;
        for (int a = 0; a < 3; ++a)
            m_trace.m_reach[a] = std::fabs(extents[a]);
        if (++m_walk == 0)
        {
            for (TraceBrushRecord& b : m_traceBrushes)
                b.walk = 0;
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

    namespace
    {
        __m128 Load4(const float* f) { return _mm_loadu_ps(f); }
        void Store4(float* f, __m128 v) { _mm_storeu_ps(f, v); }
        // where mask, a, else b
        __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
        // The lanes' largest and smallest in every lane; none may be a NaN.
        __m128 Largest(__m128 v)
        {
            v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
            return _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        }
        __m128 Smallest(__m128 v)
        {
            v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
            return _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        }
    }

    inline void BspLevel::ClipToBrush(const TraceBrushRecord& b, const float (&box)[5][4])
    {
        if (!(b.contents & CONTENTS_SOLID))
            return;
        TraceResult& result = *m_trace.m_result;
        const TraceSideRecord* sides = m_traceSides.data() + b.firstSide;
        if (b.box)
        {
            // The six sides as distances of the box from the high sides (their normals up the
            // axes) and from the low ones, at the start (d1) and at the end (d2): each as
            // +-p[axis] - (dist + extents[axis]), as one side at a time below. Lane 3 is zero,
            // which counts as neither in front nor behind.
            const __m128 e = Load4(box[4]);
            const __m128 high = _mm_add_ps(Load4(b.high), e), low = _mm_add_ps(Load4(b.low), e);
            const __m128 d1h = _mm_sub_ps(Load4(box[0]), high), d2h = _mm_sub_ps(Load4(box[1]), high);
            const __m128 d1l = _mm_sub_ps(Load4(box[2]), low), d2l = _mm_sub_ps(Load4(box[3]), low);
            const __m128 zero = _mm_setzero_ps();
            const __m128 outH = _mm_cmpgt_ps(d1h, zero), outL = _mm_cmpgt_ps(d1l, zero);
            if (_mm_movemask_ps(_mm_or_ps(_mm_and_ps(outH, _mm_cmpge_ps(d2h, d1h)), _mm_and_ps(outL, _mm_cmpge_ps(d2l, d1l)))))
                return;   // in front of a side for the whole move
            const __m128 leaveH = _mm_andnot_ps(outH, _mm_cmpgt_ps(d2h, zero)), leaveL = _mm_andnot_ps(outL, _mm_cmpgt_ps(d2l, zero));
            if (!_mm_movemask_ps(_mm_or_ps(outH, outL)))
            {
                if (result.kind != TRACE_ALLSOLID)
                    result.kind = _mm_movemask_ps(_mm_or_ps(leaveH, leaveL)) ? TRACE_STARTSOLID : TRACE_ALLSOLID;
                return;
            }
            // (d1 - e) / (d1 - d2) where the box enters (a NaN d2 enters nowhere), (d1 + e) /
            // (d1 - d2) where it leaves; the latest entry and the first exit from 1, a NaN
            // changing neither. An entry may lie below -1: a box nearer a side than the epsilon
            // that moves less than the shortfall towards it.
            const __m128 enterH = _mm_and_ps(outH, _mm_cmpgt_ps(d1h, d2h)), enterL = _mm_and_ps(outL, _mm_cmpgt_ps(d1l, d2l));
            const __m128 epsilon = _mm_set1_ps(TRACE_EPSILON), minus = _mm_set1_ps(-0.0f);
            const __m128 fh = _mm_div_ps(_mm_add_ps(d1h, _mm_xor_ps(epsilon, _mm_and_ps(enterH, minus))), _mm_sub_ps(d1h, d2h));
            const __m128 fl = _mm_div_ps(_mm_add_ps(d1l, _mm_xor_ps(epsilon, _mm_and_ps(enterL, minus))), _mm_sub_ps(d1l, d2l));
            const __m128 none = _mm_set1_ps(-INFINITY), one = _mm_set1_ps(1.0f);
            const __m128 latest = Largest(_mm_max_ps(Select(enterL, fl, none), _mm_max_ps(Select(enterH, fh, none), none)));
            const __m128 first = Smallest(_mm_min_ps(Select(leaveL, fl, one), _mm_min_ps(Select(leaveH, fh, one), one)));
            const float enter = _mm_cvtss_f32(latest);
            const bool enters = _mm_movemask_ps(_mm_or_ps(enterH, enterL)) != 0;
            if (enters && enter < _mm_cvtss_f32(first) && enter < result.fraction)
            {
                // The first side in the brush's order that enters last, and its own value (of
                // a zero, the sign too).
                alignas(16) float f[8];
                _mm_store_ps(f, fh);
                _mm_store_ps(f + 4, fl);
                unsigned lanes = unsigned(_mm_movemask_ps(_mm_and_ps(enterH, _mm_cmpeq_ps(fh, latest)))) |
                                 unsigned(_mm_movemask_ps(_mm_and_ps(enterL, _mm_cmpeq_ps(fl, latest)))) << 4;
                int lane = __builtin_ctz(lanes);
                for (lanes &= lanes - 1; lanes; lanes &= lanes - 1)
                    if (b.sideOf[__builtin_ctz(lanes)] < b.sideOf[lane])
                        lane = __builtin_ctz(lanes);
                const TraceSideRecord& clip = sides[b.sideOf[lane]];
                result.fraction = std::max(f[lane], 0.0f);
                result.normal[0] = clip.normal[0];
                result.normal[1] = clip.normal[1];
                result.normal[2] = clip.normal[2];
                result.d = -clip.dist;
                result.contents = b.contents;
            }
            return;
        }

        const D3DXVECTOR3& e = m_trace.m_extents;
        const D3DXVECTOR3& start = m_trace.m_start;
        const D3DXVECTOR3& end = m_trace.m_end;
        // The latest entry across a side, which may lie below -1 (see above), and the first exit.
        float enter = -INFINITY, leave = 1.0f;
        bool startOut = false, getOut = false;
        const TraceSideRecord* clip = nullptr;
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
                    if (!clip || f > enter)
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

        if (!startOut)
        {
            // Inside this brush from the start; held for the whole move by any brush stays so.
            if (result.kind != TRACE_ALLSOLID)
                result.kind = getOut ? TRACE_STARTSOLID : TRACE_ALLSOLID;
            return;
        }
        if (clip && enter < leave && enter < result.fraction)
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
        const D3DXVECTOR3& start = m_trace.m_start;
        const D3DXVECTOR3& end = m_trace.m_end;
        const D3DXVECTOR3& e = m_trace.m_extents;
        alignas(16) float box[5][4];
        const __m128 s = _mm_setr_ps(start.x, start.y, start.z, 0.0f), t = _mm_setr_ps(end.x, end.y, end.z, 0.0f);
        const __m128 minus = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, INT32_MIN, INT32_MIN, 0));
        _mm_store_ps(box[0], s);
        _mm_store_ps(box[1], t);
        _mm_store_ps(box[2], _mm_xor_ps(s, minus));
        _mm_store_ps(box[3], _mm_xor_ps(t, minus));
        _mm_store_ps(box[4], _mm_setr_ps(e.x, e.y, e.z, 0.0f));

        const BspLeaf& l = m_records.leaves[leaf];
        const uint16_t* brushes = m_records.leafBrushes.data() + l.firstLeafBrush;
        for (int i = 0; i < l.numLeafBrushes; ++i)
        {
            TraceBrushRecord& b = m_traceBrushes[brushes[i]];
            if (b.walk == m_walk)
                continue;   // clipped in another leaf already: the same segment gives the same answer
            b.walk = m_walk;
            ClipToBrush(b, box);
            if (m_trace.m_result->fraction == 0.0f)
                return;
        }
    }

    namespace
    {
        // a + f * (b - a) in each lane: a point's coordinates and its fraction of the move at once
        __m128 Between(__m128 a, __m128 b, __m128 f) { return _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a))); }

        // Where the segment from t1 to t2 (signed distances to a plane) leaves the slab of the
        // given half width on its own side (lane 0) and enters it from the other (lane 1), as
        // fractions of the segment clamped to [0, 1], and whether it starts behind. Starting
        // behind: (t1 - offset + e) / (t1 - t2) and (t1 + offset + e) / (t1 - t2); starting in
        // front: (t1 + offset + e) / (t1 - t2) and (t1 - offset - e) / (t1 - t2); 1 and 0 when
        // t1 and t2 are equal or either is a NaN. The same operations in the same order as one
        // value at a time, without a branch.
        __m128 SplitFractions(float t1, float t2, float offset, float epsilon, bool& behind)
        {
            const __m128 a = _mm_set1_ps(t1), b = _mm_set1_ps(t2);
            const __m128 back = _mm_cmplt_ps(a, b);
            const __m128 crosses = _mm_or_ps(back, _mm_cmpgt_ps(a, b));
            const __m128 flip = _mm_and_ps(back, _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, INT32_MIN, 0, 0)));
            const __m128 offsets = _mm_xor_ps(_mm_setr_ps(offset, -offset, 0.0f, 0.0f), flip);
            const __m128 epsilons = _mm_xor_ps(_mm_setr_ps(epsilon, -epsilon, 0.0f, 0.0f),
                                               _mm_and_ps(flip, _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, 0))));
            __m128 f = _mm_div_ps(_mm_add_ps(_mm_add_ps(a, offsets), epsilons), _mm_sub_ps(a, b));
            f = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), f));   // a NaN stays, as in std::clamp
            behind = _mm_movemask_ps(back) & 1;
            return _mm_or_ps(_mm_and_ps(crosses, f), _mm_andnot_ps(crosses, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)));
        }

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

    __attribute__((always_inline)) inline void BspLevel::TraceNode(ptrdiff_t node, const D3DXVECTOR3& start, const D3DXVECTOR3& end)
    {
        // Depth first, the near part of a split segment before the far part, which waits on the
        // pending list.
        const TraceResult& result = *m_trace.m_result;
        if (result.fraction <= 0.0f)
            return;   // something blocks the move already
        // |extents|, read through the level, which stays in a register
        const float (&reach)[4] = m_trace.m_reach;
        const char* const nodes = reinterpret_cast<const char*>(m_traceNodes.data());
        PendingPart* const bottom = m_pending.data();
        PendingPart* top = bottom;
        WalkSegment s;
        s.Set(_mm_setr_ps(start.x, start.y, start.z, 0.0f), _mm_setr_ps(end.x, end.y, end.z, 1.0f));
        for (;;)
        {
            for (;;)
            {
                if (node < 0)
                {
                    if (node != EMPTY_LEAF)
                    {
                        TraceLeaf(int(-1 - node));
                        if (result.fraction <= 0.0f)
                            return;   // every part still pending starts at 0 or later
                    }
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
                if (n.dist - s.hi[a] > reach[a])   // hi - dist < -reach, the same rounding negated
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
                bool behind;
                const __m128 f = SplitFractions(t1, t2, offset, TRACE_EPSILON, behind);
                const __m128 p1 = Load4(s.p1), p2 = Load4(s.p2);
                // A far part in an empty leaf is not kept.
                top->node = n.children[!behind];
                Store4(top->p1, Between(p1, p2, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1))));
                Store4(top->p2, p2);
                top += top->node != EMPTY_LEAF;
                s.Set(p1, Between(p1, p2, _mm_shuffle_ps(f, f, _MM_SHUFFLE(0, 0, 0, 0))));
                node = n.children[behind];
            }
            // The far part of the last split, when nothing nearer blocks it.
            for (;;)
            {
                if (top == bottom)
                    return;
                --top;
                if (result.fraction > top->p1[3])
                {
                    node = top->node;
                    s.Set(Load4(top->p1), Load4(top->p2));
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
        TraceNode(head >= 0 ? head * ptrdiff_t(sizeof(TraceNodeRecord)) : TraceChild(head), m_trace.m_start, m_trace.m_end);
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
        BuildTraceBrushes(GetBrushCount() - 1);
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
