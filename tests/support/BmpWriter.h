// A 24-bit BMP picture made in memory, for tests that load pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport
{
    // colour(x, y) gives 0x00RRGGBB for the pixel at column x, row y (row 0 at the top).
    template <typename F>
    std::vector<uint8_t> MakeBmp(int width, int height, F colour)
    {
        auto put16 = [](std::vector<uint8_t>& v, uint16_t x) { v.push_back(x & 255); v.push_back(x >> 8); };
        auto put32 = [](std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 255); };
        const int pitch = (width * 3 + 3) & ~3;
        std::vector<uint8_t> v = {'B', 'M'};
        put32(v, 54 + pitch * height);
        put32(v, 0);
        put32(v, 54);
        put32(v, 40);
        put32(v, width);
        put32(v, height);
        put16(v, 1);
        put16(v, 24);
        for (int i = 0; i < 6; ++i)
            put32(v, 0);
        for (int y = height - 1; y >= 0; --y)
        {
            for (int x = 0; x < width; ++x)
            {
                const uint32_t c = colour(x, y);
                v.push_back(c & 255);
                v.push_back((c >> 8) & 255);
                v.push_back((c >> 16) & 255);
            }
            for (int p = width * 3; p < pitch; ++p)
                v.push_back(0);
        }
        return v;
    }
}
