// A debug line between each two consecutive points and, when closed, from the last back to the
// first (a loop needs three points).
#pragma once

#include "core/GameGlobals.h"

#include "interface/IEngine.h"

#include "platform/d3d9types.h"
#include "platform/d3dx9math.h"

#include <cstddef>

inline void DrawPolyline(const D3DXVECTOR3* points, size_t count, D3DCOLOR colour, float lifetime, bool closed)
{
    for (size_t i = 1; i < count; ++i)
        g_Engine->AddDebugLine(&points[i - 1], &points[i], colour, lifetime);
    if (closed && count > 2)
        g_Engine->AddDebugLine(&points[count - 1], &points[0], colour, lifetime);
}
