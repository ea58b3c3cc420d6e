// Fixtures of the font and picture tests: a device on the recording backend, a file system over a
// scratch directory, a writer of font files and a reader of the quads the sprite drew.
#pragma once

#include "filesystem/FileSystem.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SpriteTexture.h"

#include "ScratchDir.h"
#include "platform/d3d9test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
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

    class Fixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            D3D9TestUseRecording(true);
            D3D9TestResetAdapter();
            m_oldErr = std::cerr.rdbuf(m_err.rdbuf());
            Vandrel::DisplaySettings s;
            std::memset(&s, 0, sizeof s);
            s.width = 640, s.height = 480, s.refreshRate = 60, s.bpp = 32;
            s.gamma = 1.0f, s.anisotropy = 1, s.windowed = true;
            m_settings = s;
            m_graphics = std::make_unique<Vandrel::Graphics>(nullptr, 0, &m_settings);
            Vandrel::g_Graphics = m_graphics.get();
            Mount();
        }

        // Writes a fixture file and mounts the scratch directory again, so that it is listed.
        void Write(const std::string& path, const std::string& bytes)
        {
            m_dir.Write(path, bytes);
            Mount();
        }

        void Mount()
        {
            Vandrel::g_FileSystem = nullptr;
            m_fileSystem.reset();
            m_fileSystem = std::make_unique<Vandrel::FileSystem>();
            m_fileSystem->AddArchive(m_dir.Path().c_str());
            Vandrel::g_FileSystem = m_fileSystem.get();
        }

        void TearDown() override
        {
            Vandrel::Cached<Vandrel::Font>::Clear();
            Vandrel::Cached<Vandrel::SpriteTexture>::Clear();
            Vandrel::g_FileSystem = nullptr;
            m_fileSystem.reset();
            Vandrel::g_Graphics = nullptr;
            m_graphics.reset();
            std::cerr.rdbuf(m_oldErr);
            D3D9TestResetAdapter();
            D3D9TestUseRecording(false);
        }

        IDirect3DDevice9* Device() { return m_graphics->GetDevice(); }
        std::string Err() const { return m_err.str(); }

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

        ScratchDir m_dir;
        std::ostringstream m_err;
        std::streambuf* m_oldErr = nullptr;
        Vandrel::DisplaySettings m_settings;
        std::unique_ptr<Vandrel::Graphics> m_graphics;
        std::unique_ptr<Vandrel::FileSystem> m_fileSystem;
    };
}
