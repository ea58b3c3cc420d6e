// The graphics settings records that both deliverables pass across the engine interface.
#pragma once

#include <cstdint>

namespace Vandrel
{
    struct DisplayMode
    {
        uint32_t width;
        uint32_t height;
        uint32_t refreshRate;   // Hz
        uint32_t bpp;           // 16 or 32

        bool operator==(const DisplayMode& other) const
        {
            return width == other.width && height == other.height && refreshRate == other.refreshRate &&
                   bpp == other.bpp;
        }
        bool operator!=(const DisplayMode& other) const { return !(*this == other); }
    };

    struct DisplaySettings
    {
        uint32_t width;
        uint32_t height;
        uint32_t refreshRate;
        uint32_t bpp;
        float gamma;
        uint32_t aaQuality;    // non-maskable multisample quality level
        uint32_t anisotropy;   // anisotropic filtering level
        bool windowed;
        bool vsync;
    };
}
