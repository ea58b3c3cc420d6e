#include "graphics/Font.h"

#include "core/Check.h"
#include "graphics/ResourceNames.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace Vandrel
{
    namespace
    {
        const char* const kDefaultFont = "fonts/cgmono.qjvfont";
        const unsigned kHeaderSize = 60;

        // The header as read, with room for the zero that ends each text field.
        struct FontHeader
        {
            char id[9];
            char name[33];
            uint32_t size, lineHeight, cxTex, cyTex, flags;
        };

        uint32_t ReadU32(const unsigned char* bytes)
        {
            return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        }
    }

    Font::Font(const char* requested)
    {
        String name = requested;
        if (!HasExtension(name))
            name = String("fonts/") + name + ".qjvfont";

        int fileIdx = g_FileSystem->FindFile(name);
        if (fileIdx == -1)
        {
            fileIdx = g_FileSystem->FindFile(kDefaultFont);
            VCHECK(fileIdx != -1) << kDefaultFont << " default font not found.";
            std::cerr << name << " font not found.";
        }
        std::unique_ptr<File> file(g_FileSystem->OpenFile(fileIdx));

        unsigned char raw[kHeaderSize];
        ReadExact(file.get(), raw, kHeaderSize);
        FontHeader ff{};
        std::memcpy(ff.id, raw, 8);
        std::memcpy(ff.name, raw + 8, 32);
        ff.size = ReadU32(raw + 40);
        ff.lineHeight = ReadU32(raw + 44);
        ff.cxTex = ReadU32(raw + 48);
        ff.cyTex = ReadU32(raw + 52);
        ff.flags = ReadU32(raw + 56);
        VCHECK(strcmp(ff.id, "QJVFONT") == 0) << name << " is not a font file.";

        m_name = ff.name;
        m_fontSize = ff.size;
        m_lineHeight = ff.lineHeight;
        m_flag = (ff.flags & 1) != 0;

        unsigned char glyphs[kGlyphCount * 16];
        ReadExact(file.get(), glyphs, sizeof glyphs);
        for (unsigned i = 0; i < kGlyphCount; ++i)
        {
            const unsigned char* g = glyphs + i * 16;
            m_glyphs[i] = RECT{LONG(int32_t(ReadU32(g))), LONG(int32_t(ReadU32(g + 4))), LONG(int32_t(ReadU32(g + 8))),
                               LONG(int32_t(ReadU32(g + 12)))};
        }

        const D3DCAPS9& caps = g_Graphics->GetCaps();
        VCHECK(caps.MaxTextureWidth >= ff.cxTex && caps.MaxTextureHeight >= ff.cyTex)
            << name << ": font file texture is larger than max texture dimensions.";

        // Widths and heights come from the rectangles, so each must lie in the picture, corners in order.
        for (unsigned i = 0; i < kGlyphCount; ++i)
        {
            const RECT& g = m_glyphs[i];
            VCHECK(g.left >= 0 && g.left <= g.right && g.right <= LONG(ff.cxTex) && g.top >= 0 && g.top <= g.bottom &&
                   g.bottom <= LONG(ff.cyTex))
                << name << ": the rectangle (" << g.left << ", " << g.top << ", " << g.right << ", " << g.bottom
                << ") of glyph " << kFirstGlyph + i << " does not lie in the " << ff.cxTex << " x " << ff.cyTex << " picture.";
        }

        IDirect3DDevice9* device = g_Graphics->GetDevice();
        VCHECK_DX(device->CreateTexture(ff.cxTex, ff.cyTex, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr))
            << name;
        try
        {
            D3DLOCKED_RECT locked;
            VCHECK_DX(m_texture->LockRect(0, &locked, nullptr, 0)) << name;
            try
            {
                auto* row = static_cast<unsigned char*>(locked.pBits);
                for (unsigned y = 0; y < ff.cyTex; ++y, row += locked.Pitch)
                    ReadExact(file.get(), row, ff.cxTex * 4);
            }
            catch (...)
            {
                m_texture->UnlockRect(0);
                throw;
            }
            m_texture->UnlockRect(0);
        }
        catch (...)
        {
            m_texture->Release();
            m_texture = nullptr;
            throw;
        }
    }

    Font::~Font()
    {
        if (m_texture)
            m_texture->Release();
    }

    const RECT& Font::GlyphOf(unsigned char c) const
    {
        if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount)
            c = ' ';
        return m_glyphs[c - kFirstGlyph];
    }

    void Font::Measure(SIZE* out, const char* text)
    {
        out->cx = 0;
        out->cy = 0;
        LONG width = 0;
        for (const char* p = text; *p; ++p)
        {
            if (*p == '\n')
            {
                out->cy += LONG(m_lineHeight);
                width = 0;
                continue;
            }
            const RECT& g = GlyphOf(static_cast<unsigned char>(*p));
            width += g.right - g.left;
            out->cx = std::max(out->cx, width);
        }
        out->cy += LONG(m_lineHeight);
    }

    void Font::Draw(float x, float y, D3DCOLOR colour, const char* text)
    {
        ID3DXSprite* sprite = g_Graphics->GetSprite();
        D3DXVECTOR3 pen(x, y, 0.0f);
        for (const char* p = text; *p; ++p)
        {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\n')
            {
                pen.y += float(m_lineHeight);
                pen.x = x;
                continue;
            }
            const RECT& g = GlyphOf(c);
            if (&g != &m_glyphs[0])
                sprite->Draw(m_texture, &g, nullptr, &pen, colour);
            pen.x += float(g.right - g.left);
        }
    }

    void Font::DrawCentered(float y, D3DCOLOR colour, String text)
    {
        const int screenWidth = int(g_Graphics->GetWidth());
        const std::string all(static_cast<const char*>(text));
        size_t start = 0;
        while (start <= all.size())
        {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start)
            {
                const std::string piece = all.substr(start, end - start);
                SIZE size;
                Measure(&size, piece.c_str());
                Draw(float(screenWidth - size.cx) / 2.0f, y, colour, piece.c_str());
                y += float(m_lineHeight);
            }
            start = end + 1;
        }
    }
}
