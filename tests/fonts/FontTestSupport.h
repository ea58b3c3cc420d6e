// Fixtures of the font and picture tests: the resource fixture with the error stream captured, a
// writer of font files and a reader of the quads the sprite drew.
#pragma once

#include "CerrCapture.h"
#include "ResourceFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace FontTest
{
    // Glyph widths of the written fonts: 3 for the space, else 2 + code % 4.
    inline int Width(unsigned char c) { return c == ' ' ? 3 : 2 + c % 4; }

    struct FontFile
    {
        std::string id = std::string("QJVFONT", 8);   // with its zero
        std::string name = "Test Mono";                 // padded with zeros to 32 bytes
        uint32_t size = 6, lineHeight = 10, cxTex = 16, cyTex = 8, flags = 1;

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
                u32(uint32_t(left)), u32(0), u32(uint32_t(left + Width(static_cast<unsigned char>(c)))), u32(lineHeight);
            }
            for (uint32_t i = 0; i < cxTex * cyTex; ++i)
                u32(0xFFFFFFFFu);
            return out;
        }
    };

    // The top-left corner and the size of a quad the sprite drew.
    struct Quad
    {
        float x, y, w, h;
    };

    // The error stream is captured for the whole test.
    class Fixture : public ResourceFixture
    {
    protected:
        Fixture() : ResourceFixture(640, 480) {}

        std::string Err() const { return m_err.Text(); }

        // The quads drawn since the log was last cleared (the sprite's vertices: x, y, z, rhw,
        // colour, u, v; corners top-left, top-right, bottom-left, bottom-right).
        std::vector<Quad> Quads()
        {
            std::vector<Quad> quads;
            for (const std::vector<uint8_t>& bytes : D3D9TestUserVertices(Device()))
            {
                float v[4][7];
                if (bytes.size() != sizeof v)
                    continue;
                std::memcpy(v, bytes.data(), sizeof v);
                quads.push_back({v[0][0] + 0.5f, v[0][1] + 0.5f, v[1][0] - v[0][0], v[2][1] - v[0][1]});
            }
            return quads;
        }

        void BeginBatch()
        {
            D3D9TestClearCalls(Device());
            ASSERT_EQ(m_graphics->GetSprite()->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        }
        void EndBatch() { ASSERT_EQ(m_graphics->GetSprite()->End(), D3D_OK); }

        TestSupport::CerrCapture m_err;
    };
}
