// The box trace under way: one at a time, kept by the level.
#pragma once

#include "interface/TraceResult.h"
#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct TraceState
    {
        TraceResult* m_result = nullptr;   // the record the clipping steps write
        D3DXVECTOR3 m_start{0, 0, 0};      // segment being clipped, in world or model coordinates
        D3DXVECTOR3 m_extents{0, 0, 0};    // half extents of the swept box
        D3DXVECTOR3 m_end{0, 0, 0};
        // |extents| per axis and a zero, for the walk under way.
        float m_reach[4] = {0, 0, 0, 0};
        unsigned m_ignoreFirst = 0;        // models with an id in this inclusive range are skipped
        unsigned m_ignoreLast = 0;
    };
}
