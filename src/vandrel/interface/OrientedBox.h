// A box of any orientation: its centre, its three axis directions and its half size along each
// axis, in world units. The engine and the game declare it alike; it crosses by pointer.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct OrientedBox
    {
        D3DXVECTOR3 centre;
        D3DXVECTOR3 axes[3];
        D3DXVECTOR3 extents;
    };
}
