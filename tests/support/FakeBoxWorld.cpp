/*
 * Sweeps a box along a move and finds what stops it first, treating the box as a point and pushing
 * each brush side out by the box's half size. Trace clips against the level's brushes straight
 * into the caller's result, then against solid models, and last against triggers, which need the
 * final stopping fraction to be judged. Clip does the geometry for all three passes and only ever
 * narrows the fraction it is handed, so one result can be carried from brush to brush.
 */
#include "FakeBoxWorld.h"

#include "FakeModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>

// The lower side of an axis faces the negative way, so its distance is negated too: mins.x = 5
// gives normal (-1, 0, 0) and dist -5, and a point at x = 6 is inside because -6 <= -5.
FakeBoxWorld::Brush FakeBoxWorld::BoxPlanes(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs)
{
    Brush brush;
    for (int axis = 0; axis < 3; ++axis)
    {
        D3DXVECTOR3 normal(0, 0, 0);
        normal[axis] = 1.0f;
        brush.push_back(Plane{normal, maxs[axis]});
        normal[axis] = -1.0f;
        brush.push_back(Plane{normal, -mins[axis]});
    }
    return brush;
}

void FakeBoxWorld::Clip(Vandrel::TraceResult& result, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                        const D3DXVECTOR3& extents, const Brush& brush)
{
    // The latest entry may lie below -1: a box nearer a side than the epsilon that moves less
    // than the shortfall towards it.
    float enter = -INFINITY, leave = 1.0f;
    bool startOut = false, getOut = false;
    const Plane* clip = nullptr;
    for (const Plane& side : brush)
    {
        // The side moved out by the box's corner that meets it first.
        D3DXVECTOR3 offset;
        for (int i = 0; i < 3; ++i)
            offset[i] = side.normal[i] < 0 ? extents[i] : -extents[i];
        const float dist = side.dist - D3DXVec3Dot(&offset, &side.normal);
        const float d1 = D3DXVec3Dot(&start, &side.normal) - dist;
        const float d2 = D3DXVec3Dot(&end, &side.normal) - dist;
        if (d2 > 0)
            getOut = true;
        if (d1 > 0)
            startOut = true;
        // Outside this side and not getting nearer, so the brush cannot be hit. With the next test
        // this also rules out d1 == d2, which would divide by zero below.
        if (d1 > 0 && d2 >= d1)
            return;
        if (d1 <= 0 && d2 <= 0)
            continue;
        if (d1 > d2)
        {
            // Moving 10 along x from 0 with half size 1 towards a box at mins.x = 5: d1 = 4, d2 =
            // -6, f = (4 - 1/32) / 10 = 0.396875, which stops the centre at 3.96875, just short of
            // 4.
            const float f = (d1 - kEpsilon) / (d1 - d2);
            if (!clip || f > enter)
            {
                enter = f;
                clip = &side;
            }
        }
        else
        {
            const float f = (d1 + kEpsilon) / (d1 - d2);
            if (f < leave)
                leave = f;
        }
    }
    if (!startOut)
    {
        result.kind = getOut ? Vandrel::TRACE_STARTSOLID : Vandrel::TRACE_ALLSOLID;
        return;
    }
    // The last side entered must come before the first side left, or the move slips past a corner
    // of the brush.
    if (clip && enter < leave && enter < result.fraction)
    {
        result.fraction = std::max(enter, 0.0f);
        std::copy(&clip->normal.x, &clip->normal.x + 3, result.normal);
        result.d = -clip->dist;
        result.contents = 1;
    }
}

void FakeBoxWorld::Trace(Vandrel::TraceResult* out, const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                         const D3DXVECTOR3& move, unsigned ignoreFirst, unsigned ignoreLast,
                         const std::vector<FakeModel*>& models) const
{
    Vandrel::TraceResult& result = *out;
    result.fraction = 1.0f;
    result.kind = Vandrel::TRACE_FREE;
    std::fill(result.hits, result.hits + 4, nullptr);
    const D3DXVECTOR3 end = start + move;

    const D3DXVECTOR3 worldExtents = extents + D3DXVECTOR3(kWorldMargin, kWorldMargin, 0.0f);
    for (const Brush& brush : m_brushes)
    {
        Clip(result, start, end, worldExtents, brush);
        // A later brush with an entry below zero would still pass Clip's test and replace the
        // plane, so stopping here keeps the first one.
        if (result.fraction == 0.0f)
            break;
    }

    D3DXVECTOR3 lo, hi;
    D3DXVec3Minimize(&lo, &start, &end);
    D3DXVec3Maximize(&hi, &start, &end);
    lo -= extents;
    hi += extents;
    const auto tested = [&](FakeModel* model, int type) {
        const unsigned id = static_cast<unsigned>(model->GetId());
        if (model->GetCollisionType() != type || (id >= ignoreFirst && id <= ignoreLast))
            return false;
        const D3DXVECTOR3 mins = model->Mins(), maxs = model->Maxs();
        return mins.x <= hi.x && mins.y <= hi.y && mins.z <= hi.z && maxs.x >= lo.x && maxs.y >= lo.y && maxs.z >= lo.z;
    };

    Vandrel::TraceResult scratch{};
    scratch.fraction = 1.0f;
    float best = result.fraction;
    FakeModel* blocker = nullptr;
    Vandrel::TraceResult recorded{};
    for (FakeModel* model : models)
    {
        if (!tested(model, 0))
            continue;
        Clip(scratch, start, end, extents, BoxPlanes(model->Mins(), model->Maxs()));
        if (scratch.kind == Vandrel::TRACE_ALLSOLID || scratch.fraction < best)
        {
            best = scratch.fraction;
            recorded = scratch;
            blocker = model;
        }
    }
    std::vector<Vandrel::IModel*> triggers;
    for (FakeModel* model : models)
    {
        if (!tested(model, 1))
            continue;
        // Start afresh from the block for each trigger, so that one trigger does not hide another
        // lying behind it.
        scratch.fraction = best;
        scratch.kind = Vandrel::TRACE_FREE;
        Clip(scratch, start, end, extents, BoxPlanes(model->Mins(), model->Maxs()));
        if (scratch.kind == Vandrel::TRACE_ALLSOLID || scratch.fraction < best)
        {
            if (triggers.size() == 4)
                std::cerr << "Hit more than 4 triggers in a single collision test. Whoopsie" << std::endl;
            else
                triggers.push_back(model);
        }
    }
    if (!blocker)
        std::copy(triggers.begin(), triggers.end(), result.hits);
    else
    {
        std::copy(recorded.normal, recorded.normal + 3, result.normal);
        result.d = recorded.d;
        result.kind = recorded.kind;
        result.fraction = best;
        result.hits[0] = blocker;
        // The blocker has taken the first slot, which leaves room for three triggers.
        for (size_t i = 0; i < triggers.size() && i < 3; ++i)
            result.hits[i + 1] = triggers[i];
    }
    // Clip sets only the kind for a box stuck in a solid and leaves the fraction alone, so it is
    // zeroed here for level and models alike.
    if (result.kind == Vandrel::TRACE_ALLSOLID)
        result.fraction = 0.0f;
}
