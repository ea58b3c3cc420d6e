// Constants every source file of the game library shares (each file has its own copy).
#pragma once

#include "platform/d3dx9math.h"

namespace
{
    const D3DXVECTOR3 kZeroVector(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 kUpVector(0.0f, 0.0f, 1.0f);   // world Z is up
    const D3DXVECTOR2 kZeroVector2(0.0f, 0.0f);
    const D3DXVECTOR4 kZeroVector4(0.0f, 0.0f, 0.0f, 0.0f);
    const D3DXVECTOR4 kPointVector4(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXMATRIX kIdentityMatrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, 1.0f);
    const D3DXCOLOR kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
    const D3DXCOLOR kTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);
    const float kLargeDistance = 999999.0f;
}
