// The turn from a model's own axes (authored Y-up) into the world's (Z-up): +x goes to -y, +y to
// +z and +z to -x.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    inline const D3DXMATRIX& ModelBasis()
    {
        static const D3DXMATRIX basis(0, -1, 0, 0,
                                      0, 0, 1, 0,
                                      -1, 0, 0, 0,
                                      0, 0, 0, 1);
        return basis;
    }
}
