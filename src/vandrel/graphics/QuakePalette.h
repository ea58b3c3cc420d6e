// The palette of WAL textures.
#pragma once

#include <cstdint>

namespace Vandrel
{
    extern const unsigned char kQuakePalette[256][3];

    // The opaque colour (0xAARRGGBB) of a palette index.
    inline uint32_t QuakePaletteColour(unsigned char index)
    {
        const unsigned char* c = kQuakePalette[index];
        return 0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
    }
}
