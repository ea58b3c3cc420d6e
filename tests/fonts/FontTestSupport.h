// Fixtures of the font and picture tests: the resource fixture with the error stream captured, a
// writer of font files and a reader of the quads the sprite drew.
#pragma once

#include "StreamCapture.h"
#include "FontWriter.h"
#include "ResourceFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace FontTest
{
    using TestSupport::FontFile;
    inline int Width(unsigned char c) { return TestSupport::GlyphWidth(c); }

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
