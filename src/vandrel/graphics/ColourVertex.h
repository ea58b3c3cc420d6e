// The vertex of the debug primitives: a position and a colour, drawn with the fixed-function
// format position plus diffuse colour.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct ColourVertex
    {
        static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

        D3DXVECTOR3 position;
        D3DCOLOR colour;
    };

    static_assert(sizeof(ColourVertex) == 16, "ColourVertex is drawn with a stride of 16 bytes");
}
