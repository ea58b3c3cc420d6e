// A level made of convex solid brushes (axis-aligned boxes, or any planes), traced the way the engine traces its level and models:
// the swept box stops 1/32 unit before what blocks it, the world keeps it 8 units further away
// horizontally than models do, a box that starts inside a solid reports kind 1 (3 when it never
// gets out, with fraction 0), solid models (collision type 0) block, trigger models (type 1) are
// reported when reached before the block, and models whose id lies in the ignore range are skipped.
#pragma once

#include "interface/TraceResult.h"
#include "platform/d3dx9math.h"

#include <vector>

class FakeModel;

class FakeBoxWorld
{
public:
    // A side of a brush: the points p with normal . p <= dist are inside; normals point out.
    struct Plane
    {
        D3DXVECTOR3 normal;
        float dist;
    };
    void AddBox(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs) { m_brushes.push_back(BoxPlanes(mins, maxs)); }
    void AddBrush(std::vector<Plane> planes) { m_brushes.push_back(std::move(planes)); }
    void Clear() { m_brushes.clear(); }
    size_t BrushCount() const { return m_brushes.size(); }

    // models: the live models, tested in this order.
    void Trace(Vandrel::TraceResult* result, const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
               const D3DXVECTOR3& move, unsigned ignoreFirst, unsigned ignoreLast,
               const std::vector<FakeModel*>& models) const;

    static constexpr float kEpsilon = 1.0f / 32.0f;
    static constexpr float kWorldMargin = 8.0f;

private:
    typedef std::vector<Plane> Brush;
    static Brush BoxPlanes(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs);
    // One swept box against one brush (its sides moved out by the box): narrows result's fraction
    // and plane, or sets its kind when the box starts inside.
    static void Clip(Vandrel::TraceResult& result, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                     const D3DXVECTOR3& extents, const Brush& brush);

    std::vector<Brush> m_brushes;
};
