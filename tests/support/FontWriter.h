// A ".qjvfont" file made in memory, for tests that load fonts: every glyph is a white rectangle
// one line high in an all-white atlas.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace TestSupport
{
    // Glyph widths of the written fonts: 3 for the space, else 2 + code % 4.
    inline int GlyphWidth(unsigned char c) { return c == ' ' ? 3 : 2 + c % 4; }

    struct FontFile
    {
        std::string id = std::string("QJVFONT", 8);   // with its zero
        std::string name = "Test Mono";                 // padded with zeros to 32 bytes
        uint32_t size = 6, lineHeight = 10, cxTex = 16, cyTex = 16, flags = 1;
        // Rectangles (left, top, right, bottom) written in place of the usual ones, by code.
        std::map<int, std::array<int32_t, 4>> glyphs;

        std::string Bytes() const
        {
            std::string out;
            auto u32 = [&out](uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    out += char((v >> (8 * i)) & 0xFF);
            };
            out += id.substr(0, 8);
            out.resize(8, '\0');
            out += name.substr(0, 32);
            out.resize(40, '\0');
            u32(size), u32(lineHeight), u32(cxTex), u32(cyTex), u32(flags);
            for (int c = 32; c < 127; ++c)
            {
                const int left = c % 8;
                std::array<int32_t, 4> rect = {left, 0, left + GlyphWidth(static_cast<unsigned char>(c)), int32_t(lineHeight)};
                if (glyphs.count(c))
                    rect = glyphs.at(c);
                for (int32_t v : rect)
                    u32(uint32_t(v));
            }
            for (uint32_t i = 0; i < cxTex * cyTex; ++i)
                u32(0xFFFFFFFFu);
            return out;
        }
    };

}
