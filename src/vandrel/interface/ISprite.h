// A 2D picture of the engine, owned by the engine's picture cache.
#pragma once

#include "platform/d3d9types.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    struct ISprite
    {
        virtual unsigned GetWidth() = 0;
        virtual unsigned GetHeight() = 0;
        // Inside the shared sprite's batch. rotationCenter must be null; unused is ignored.
        virtual void Draw(const D3DXVECTOR2* position, const RECT* source, const D3DXVECTOR2* scale,
                          const D3DXVECTOR2* rotationCenter, DWORD unused, D3DCOLOR colour) = 0;
    };
}
