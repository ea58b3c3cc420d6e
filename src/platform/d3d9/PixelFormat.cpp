/*
 * Converts single pixels between their stored bytes and 0xAARRGGBB, and works out pixel sizes and
 * mip chain lengths. Reading widens narrow channels to 8 bits and writing narrows them again,
 * through a pair of rounding helpers that must stay inverse to each other. The size, read and
 * write switches cover the same formats and have to be extended together. Nothing is kept between
 * calls, and pointers are not checked: the caller supplies as many bytes as the format's size.
 */
#include "PixelFormat.h"

namespace d3d9
{
    UINT FormatSize(D3DFORMAT format)
    {
        switch (format)
        {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8L8:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        default:
            return 0;
        }
    }

    namespace
    {
        // A channel of n bits to 8 and back, rounded to the nearest: round(value * 255 / (2^n - 1)).
        uint32_t Expand(uint32_t value, int bits) { return (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }
        // Adding 127, half of 255, rounds to the nearest. In 5 bits, 16 expands to (4080 + 15) /
        // 31 = 132, and 132 reduces to (4092 + 127) / 255 = 16 again.
        uint32_t Reduce(uint32_t value, int bits) { return (value * ((1u << bits) - 1) + 127) / 255; }
    }

    uint32_t ReadPixel(D3DFORMAT format, const uint8_t* p)
    {
        uint32_t v = 0;
        switch (format)
        {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            // The bytes lie blue, green, red, alpha; putting the word together by shifts gives the
            // same result on any byte order.
            v = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            return format == D3DFMT_X8R8G8B8 ? (v | 0xff000000u) : v;
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            // Red comes first in memory here, so p[0] and p[2] trade places.
            v = p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16) | (uint32_t(p[3]) << 24);
            return format == D3DFMT_X8B8G8R8 ? (v | 0xff000000u) : v;
        case D3DFMT_R8G8B8:
            return 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        case D3DFMT_R5G6B5:
        {
            const uint32_t s = p[0] | (uint32_t(p[1]) << 8);
            return 0xff000000u | (Expand(s >> 11, 5) << 16) | (Expand((s >> 5) & 63, 6) << 8) | Expand(s & 31, 5);
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        {
            const uint32_t s = p[0] | (uint32_t(p[1]) << 8);
            // The single alpha bit reads as 0 or 255, and the X format ignores it.
            const uint32_t a = format == D3DFMT_X1R5G5B5 || (s & 0x8000) ? 0xff : 0;
            return (a << 24) | (Expand((s >> 10) & 31, 5) << 16) | (Expand((s >> 5) & 31, 5) << 8) | Expand(s & 31, 5);
        }
        case D3DFMT_A4R4G4B4:
        {
            const uint32_t s = p[0] | (uint32_t(p[1]) << 8);
            return (Expand(s >> 12, 4) << 24) | (Expand((s >> 8) & 15, 4) << 16) | (Expand((s >> 4) & 15, 4) << 8) |
                   Expand(s & 15, 4);
        }
        case D3DFMT_A8L8:
            return (uint32_t(p[1]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[0]) << 8) | p[0];
        case D3DFMT_L8:
            return 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[0]) << 8) | p[0];
        case D3DFMT_A8:
            // Only alpha is stored, so the colour reads as black.
            return uint32_t(p[0]) << 24;
        default:
            return 0;
        }
    }

    void WritePixel(D3DFORMAT format, uint8_t* p, uint32_t argb)
    {
        const uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
        uint32_t s = 0;
        switch (format)
        {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            s = format == D3DFMT_X8R8G8B8 ? (argb | 0xff000000u) : argb;
            p[0] = uint8_t(s), p[1] = uint8_t(s >> 8), p[2] = uint8_t(s >> 16), p[3] = uint8_t(s >> 24);
            return;
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
            p[3] = uint8_t(format == D3DFMT_X8B8G8R8 ? 0xff : a);
            return;
        case D3DFMT_R8G8B8:
            p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
            return;
        case D3DFMT_R5G6B5:
            s = (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5);
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            // Alpha is cut at the middle: 127 clears the bit and 128 sets it.
            s = (a >= 128 || format == D3DFMT_X1R5G5B5 ? 0x8000 : 0) | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) |
                Reduce(b, 5);
            break;
        case D3DFMT_A4R4G4B4:
            s = (Reduce(a, 4) << 12) | (Reduce(r, 4) << 8) | (Reduce(g, 4) << 4) | Reduce(b, 4);
            break;
        case D3DFMT_A8L8:
            // The weights add up to 256, so the shift by 8 keeps a grey unchanged: 200 in all
            // three channels gives 51200 >> 8 = 200. That is what lets luminance survive a read
            // and a write.
            p[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8), p[1] = uint8_t(a);
            return;
        case D3DFMT_L8:
            p[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8);
            return;
        case D3DFMT_A8:
            p[0] = uint8_t(a);
            return;
        default:
            // An unknown format leaves the bytes untouched.
            return;
        }
        // Only the 16-bit packed formats break out of the switch to here; they are stored low byte
        // first.
        p[0] = uint8_t(s), p[1] = uint8_t(s >> 8);
    }

    UINT MipLevelCount(UINT width, UINT height)
    {
        UINT levels = 1;
        // Each side halves, rounding down, and stops at 1. 256 x 64 gives 9 levels, and 5 x 3 goes
        // 5 x 3, 2 x 1, 1 x 1 for 3. A zero size counts as one level.
        for (; width > 1 || height > 1; ++levels)
        {
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
        return levels;
    }
}
