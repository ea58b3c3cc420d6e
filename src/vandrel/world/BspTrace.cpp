#include "world/BspLevel.h"

#include <algorithm>
#include <cmath>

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
        m_trace.m_extents = *extents + WORLD_MARGIN;
        if (m_loaded)
            TraceNode(0, 0.0f, 1.0f, m_trace.m_start, m_trace.m_end);
        m_trace.m_extents = *extents;
    }

    void BspLevel::TraceNode(int node, float p1f, float p2f, D3DXVECTOR3 p1, D3DXVECTOR3 p2)
    {
        if (m_trace.m_result->fraction <= p1f)
            return;   // something nearer blocks the move already
        if (node < 0)
        {
            TraceLeaf(-1 - node);
            return;
        }
        const BspNode& n = m_records.nodes[node];
        const BspPlane& plane = m_records.planes[n.plane];
        const D3DXVECTOR3& e = m_trace.m_extents;
        const float t1 = Dot(plane.normal, p1) - plane.dist;
        const float t2 = Dot(plane.normal, p2) - plane.dist;
        const float offset = std::fabs(plane.normal[0] * e.x) + std::fabs(plane.normal[1] * e.y) + std::fabs(plane.normal[2] * e.z);
        if (t1 >= offset && t2 >= offset)
        {
            TraceNode(n.children[0], p1f, p2f, p1, p2);
            return;
        }
        if (t1 < -offset && t2 < -offset)
        {
            TraceNode(n.children[1], p1f, p2f, p1, p2);
            return;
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

        frac = std::clamp(frac, 0.0f, 1.0f);
        float midf = p1f + (p2f - p1f) * frac;
        D3DXVECTOR3 mid = p1 + frac * (p2 - p1);
        TraceNode(n.children[side], p1f, midf, p1, mid);

        frac2 = std::clamp(frac2, 0.0f, 1.0f);
        midf = p1f + (p2f - p1f) * frac2;
        mid = p1 + frac2 * (p2 - p1);
        TraceNode(n.children[side ^ 1], midf, p2f, mid, p2);
    }

    void BspLevel::TraceLeaf(int leaf)
    {
        const BspLeaf& l = m_records.leaves[leaf];
        if (!(l.contents & CONTENTS_SOLID))
            return;
        for (int i = 0; i < l.numLeafBrushes; ++i)
        {
            ClipToBrush(m_records.leafBrushes[l.firstLeafBrush + i]);
            if (m_trace.m_result->fraction == 0.0f)
                return;
        }
    }

    void BspLevel::ClipToBrush(int brush)
    {
        const BspBrush& b = m_records.brushes[brush];
        if (!(b.contents & CONTENTS_SOLID))
            return;
        const D3DXVECTOR3& e = m_trace.m_extents;
        float enter = -1.0f, leave = 1.0f;
        bool startOut = false, getOut = false;
        const BspPlane* clip = nullptr;

        for (int i = 0; i < b.numSides; ++i)
        {
            const BspPlane& plane = m_records.planes[m_records.brushSides[b.firstSide + i].plane];
            // The box corner that lies furthest behind the plane.
            const D3DXVECTOR3 ofs(plane.normal[0] < 0 ? e.x : -e.x, plane.normal[1] < 0 ? e.y : -e.y, plane.normal[2] < 0 ? e.z : -e.z);
            const float dist = plane.dist - Dot(plane.normal, ofs);
            const float d1 = Dot(plane.normal, m_trace.m_start) - dist;
            const float d2 = Dot(plane.normal, m_trace.m_end) - dist;
            if (d2 > 0)
                getOut = true;
            if (d1 > 0)
                startOut = true;
            if (d1 > 0 && d2 >= d1)
                return;   // in front of this side for the whole move
            if (d1 <= 0 && d2 <= 0)
                continue;
            if (d1 > d2)
            {
                const float f = (d1 - TRACE_EPSILON) / (d1 - d2);
                if (f > enter)
                {
                    enter = f;
                    clip = &plane;
                }
            }
            else
            {
                const float f = (d1 + TRACE_EPSILON) / (d1 - d2);
                if (f < leave)
                    leave = f;
            }
        }

        TraceResult& result = *m_trace.m_result;
        if (!startOut)
        {
            result.kind = getOut ? TRACE_STARTSOLID : TRACE_ALLSOLID;
            return;
        }
        if (enter < leave && enter > -1.0f && enter < result.fraction)
        {
            result.fraction = std::max(enter, 0.0f);
            std::copy(clip->normal, clip->normal + 3, result.normal);
            result.d = -clip->dist;
            result.contents = b.contents;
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
        TraceNode(head, 0.0f, 1.0f, m_trace.m_start, m_trace.m_end);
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
