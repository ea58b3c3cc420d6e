// A ribbon joining rows of world-space points, fading after a hold time; the game deletes it once
// it reports itself finished.
#pragma once

#include "platform/d3d9types.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    struct ITrail
    {
        virtual void SetHoldTime(float seconds) = 0;
        virtual void SetFadeTime(float seconds) = 0;
        virtual void SetColour(D3DCOLOR colour) = 0;
        virtual void SetAlpha(BYTE alpha) = 0;
        // Every call that adds points passes the same count: the rows are found by it.
        virtual void Update(float dt, const D3DXVECTOR3* points, unsigned count) = 0;
        virtual bool IsFinished() = 0;
        virtual ~ITrail() = default;
    };
}
