// Bitmap fonts read from ".qjvfont" files: a header, 95 glyph rectangles for the codes 32 to 126
// and one A8R8G8B8 atlas. Text is drawn glyph by glyph with the shared sprite.
#pragma once

#include "graphics/Cached.h"
#include "graphics/ComRef.h"
#include "graphics/FontFile.h"
#include "interface/IFont.h"

#include "platform/d3d9.h"

namespace Vandrel
{
    class Font : public IFont, public Cached<Font>
    {
    public:
        // A name without an extension is "fonts/<name>.qjvfont"; a missing file gives the
        // default font with a warning.
        explicit Font(const char* name);
        ~Font();

        void Measure(SIZE* out, const char* text) override;
        void Draw(float x, float y, D3DCOLOR colour, const char* text) override;
        void DrawCentered(float y, D3DCOLOR colour, String text) override;
        unsigned GetHeight() override { return m_lineHeight; }
        unsigned GetSize() override { return m_fontSize; }
        bool GetFlag() override { return m_flag; }
        String GetName() override { return m_name; }

        static const unsigned kFirstGlyph = FontContents::kFirstGlyph;
        static const unsigned kGlyphCount = FontContents::kGlyphCount;

    private:
        // The glyph drawn for a character other than a line break; codes without a glyph use
        // the space.
        const RECT& GlyphOf(unsigned char c) const;

        ComRef<IDirect3DTexture9> m_texture;
        RECT m_glyphs[kGlyphCount];
        unsigned m_fontSize = 0;
        unsigned m_lineHeight = 0;
        bool m_flag = false;
        String m_name;
    };
}
