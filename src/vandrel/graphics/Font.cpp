/*
 * Turns a font file into one texture plus a table of glyph rectangles, and lays text out from that
 * table. The constructor finds the file, has ReadFontFile check it against the device's limits and
 * copies the atlas into the texture. Measure and Draw walk a string in the same way, taking each
 * advance from the width of the glyph's rectangle, so measured and drawn widths agree.
 * DrawCentered uses both, line by line. Drawing goes through the shared sprite, which the caller
 * must already have begun.
 */
#include "graphics/Font.h"

#include "core/Check.h"
#include "graphics/FontFile.h"
#include "graphics/ResourceNames.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace Vandrel
{
    namespace
    {
        const char* const kDefaultFont = "fonts/cgmono.qjvfont";
    }

    Font::Font(const char* requested)
    {
        String name = requested;
        if (!HasExtension(name))
            name = String("fonts/") + name + ".qjvfont";

        int fileIdx = g_FileSystem->FindFile(name);
        if (fileIdx == -1)
        {
            // The fallback has to exist, as there is nothing further to try; name keeps the
            // requested font for the messages.
            fileIdx = g_FileSystem->FindFile(kDefaultFont);
            VCHECK(fileIdx != -1) << kDefaultFont << " default font not found.";
            std::cerr << name << " font not found.";
        }
        std::unique_ptr<File> file(g_FileSystem->OpenFile(fileIdx));

        const D3DCAPS9& caps = g_Graphics->GetCaps();
        const FontContents font = ReadFontFile(file.get(), name, caps.MaxTextureWidth, caps.MaxTextureHeight);
        m_name = font.name;
        m_fontSize = font.size;
        m_lineHeight = font.lineHeight;
        m_flag = font.flag;
        std::copy(font.glyphs, font.glyphs + kGlyphCount, m_glyphs);

        IDirect3DDevice9* device = g_Graphics->GetDevice();
        // A managed texture is restored by Direct3D after a device reset, so the font need not
        // watch for one.
        VCHECK_DX(device->CreateTexture(font.width, font.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, m_texture.Out(), nullptr))
            << name;
        D3DLOCKED_RECT locked;
        VCHECK_DX(m_texture->LockRect(0, &locked, nullptr, 0)) << name;
        const size_t rowBytes = size_t(font.width) * 4;
        auto* row = static_cast<unsigned char*>(locked.pBits);
        // The driver may pad its rows, so the target advances by Pitch while the source advances
        // by exactly width * 4 bytes.
        for (unsigned y = 0; y < font.height; ++y, row += locked.Pitch)
            std::memcpy(row, font.atlas.data() + y * rowBytes, rowBytes);
        m_texture->UnlockRect(0);
    }

    Font::~Font() = default;

    const RECT& Font::GlyphOf(unsigned char c) const
    {
        // The table covers codes 32 to 126, so 'A' (65) is entry 33, while a tab (9) or code 200
        // becomes the space, entry 0.
        if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount)
            c = ' ';
        return m_glyphs[c - kFirstGlyph];
    }

    void Font::Measure(SIZE* out, const char* text)
    {
        out->cx = 0;
        out->cy = 0;
        LONG width = 0;
        // The width is that of the widest line, the height one line more than the number of
        // breaks: with a line height of 20, "AB\nC" is 40 high and an empty string 20.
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
            // Entry 0 is the space, which also stands in for codes without a glyph: nothing is
            // drawn, but the pen still moves.
            if (&g != &m_glyphs[0])
                sprite->Draw(m_texture.Get(), &g, nullptr, &pen, colour);
            pen.x += float(g.right - g.left);
        }
    }

    void Font::DrawCentered(float y, D3DCOLOR colour, String text)
    {
        const int screenWidth = int(g_Graphics->GetWidth());
        const std::string all(static_cast<const char*>(text));
        size_t start = 0;
        // The test is <= so that a final piece ending at all.size() still ends the loop cleanly:
        // start then becomes size + 1.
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
                // Each line is centred by its own width: 200 pixels on an 800 pixel screen start
                // at x = 300.
                Draw(float(screenWidth - size.cx) / 2.0f, y, colour, piece.c_str());
                y += float(m_lineHeight);
            }
            start = end + 1;
        }
    }
}
