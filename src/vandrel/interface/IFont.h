// A bitmap font of the engine, owned by the engine's font cache.
#pragma once

#include "platform/String.h"
#include "platform/d3d9types.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    struct IFont
    {
        // cx: the widest line, cy: the number of lines times the line height.
        virtual void Measure(SIZE* out, const char* text) = 0;
        // Top-left at (x, y); inside the shared sprite's batch.
        virtual void Draw(float x, float y, D3DCOLOR colour, const char* text) = 0;
        // Each non-empty line centred on the back buffer, one line height apart.
        virtual void DrawCentered(float y, D3DCOLOR colour, String text) = 0;
        virtual unsigned GetHeight() = 0;
        virtual unsigned GetSize() = 0;
        virtual bool GetFlag() = 0;
        virtual String GetName() = 0;
    };
}
