// The pixel formats textures and surfaces hold: bytes per pixel, one pixel to and from 0xAARRGGBB,
// and the length of a full mip chain. The Direct3D layer and D3DX share this one codec.
#pragma once

#include "platform/d3d9.h"

#include <cstdint>

namespace d3d9
{
    // Bytes per pixel of the formats textures and surfaces can hold; 0 for the rest.
    UINT FormatSize(D3DFORMAT format);
    // One pixel of a format as 0xAARRGGBB (a format without alpha reads as opaque), and back. Channels
    // narrower than 8 bits are scaled with rounding, so writing what was read gives the same bits.
    uint32_t ReadPixel(D3DFORMAT format, const uint8_t* p);
    void WritePixel(D3DFORMAT format, uint8_t* p, uint32_t argb);
    // Levels of a full chain down to 1 x 1.
    UINT MipLevelCount(UINT width, UINT height);
}
