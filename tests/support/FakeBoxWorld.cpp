#include "FakeBoxWorld.h"

#include "FakeModel.h"

#include <algorithm>
#include <iostream>

void FakeBoxWorld::Clip(Vandrel::TraceResult& result, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                        const D3DXVECTOR3& extents, const Box& box)
{
    float enter = -1.0f, leave = 1.0f;
    bool startOut = false, getOut = false;
    float clipNormal[3] = {0, 0, 0};
    float clipDist = 0.0f;
    for (int side = 0; side < 6; ++side)
    {
        const int axis = side / 2;
        const float sign = side % 2 == 0 ? 1.0f : -1.0f;
        // The side's plane grown by the box: normal . p = dist.
        const float dist = sign > 0 ? box.maxs[axis] + extents[axis] : -box.mins[axis] + extents[axis];
        const float d1 = sign * start[axis] - dist;
        const float d2 = sign * end[axis] - dist;
        if (d2 > 0)
            getOut = true;
        if (d1 > 0)
            startOut = true;
        if (d1 > 0 && d2 >= d1)
            return;
        if (d1 <= 0 && d2 <= 0)
            continue;
        if (d1 > d2)
        {
            const float f = (d1 - kEpsilon) / (d1 - d2);
            if (f > enter)
            {
                enter = f;
                clipNormal[0] = clipNormal[1] = clipNormal[2] = 0.0f;
                clipNormal[axis] = sign;
                clipDist = dist;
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
    if (enter < leave && enter > -1.0f && enter < result.fraction)
    {
        result.fraction = std::max(enter, 0.0f);
        std::copy(clipNormal, clipNormal + 3, result.normal);
        result.d = -clipDist;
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
    for (const Box& box : m_boxes)
    {
        Clip(result, start, end, worldExtents, box);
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
        Clip(scratch, start, end, extents, Box{model->Mins(), model->Maxs()});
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
        scratch.fraction = best;
        scratch.kind = Vandrel::TRACE_FREE;
        Clip(scratch, start, end, extents, Box{model->Mins(), model->Maxs()});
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
        for (size_t i = 0; i < triggers.size() && i < 3; ++i)
            result.hits[i + 1] = triggers[i];
    }
    if (result.kind == Vandrel::TRACE_ALLSOLID)
        result.fraction = 0.0f;
}
