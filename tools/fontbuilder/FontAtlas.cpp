/*
 * Renders a fixed range of characters with FreeType into one atlas and writes it out as a binary
 * font file. Build goes over the characters twice: the first pass takes only their advances, which
 * fix the cells and the atlas height, and the second draws each bitmap into its cell. Write then
 * lays header, cells and pixels out in memory and saves them in one go. Failures are thrown as
 * std::runtime_error, and the FreeType handles are released by their owners on the way out.
 */
#include "FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace FontBuilder
{
    namespace
    {
        class Library
        {
        public:
            Library()
            {
                if (FT_Init_FreeType(&m_library) != 0)
                    throw std::runtime_error("FreeType could not be initialised");
            }
            ~Library() { FT_Done_FreeType(m_library); }
            Library(const Library&) = delete;
            Library& operator=(const Library&) = delete;
            FT_Library Get() const { return m_library; }

        private:
            FT_Library m_library = nullptr;
        };

        // Owns one open face. It must be destroyed before its library, because FT_Done_FreeType
        // also frees the faces still open; Build gets this order by declaring the library first.
        // Copying is barred since two owners would free the same handle twice.
        class Face
        {
        public:
            Face(FT_Library library, const std::string& file)
            {
                if (FT_New_Face(library, file.c_str(), 0, &m_face) != 0)
                    throw std::runtime_error("cannot open font file " + file);
            }
            ~Face() { FT_Done_Face(m_face); }
            Face(const Face&) = delete;
            Face& operator=(const Face&) = delete;
            FT_Face Get() const { return m_face; }

        private:
            FT_Face m_face = nullptr;
        };

        // FreeType measures in 1/64 pixel. Rounding up turns 64 into 1 and 65 into 2; Round26_6
        // turns 95 into 1 and 96 into 2.
        int Ceil26_6(FT_Pos value) { return int((value + 63) >> 6); }
        int Round26_6(FT_Pos value) { return int((value + 32) >> 6); }

        // The result lands in the face's single glyph slot, so each call replaces the glyph loaded
        // before it.
        void LoadGlyph(FT_Face face, int code)
        {
            if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
                throw std::runtime_error("cannot render character " + std::to_string(code));
        }
    }

    FontAtlas Build(const Options& options)
    {
        // The file keeps the name in 32 bytes, the last of them a terminating zero.
        if (options.name.empty() || options.name.size() > 31)
            throw std::runtime_error("the font name must have 1 to 31 characters");
        if (options.pixels < 4 || options.pixels > 128)
            throw std::runtime_error("the pixel size must lie between 4 and 128");

        Library library;
        Face face(library.Get(), options.fontFile);
        FT_Face f = face.Get();
        if (FT_Set_Pixel_Sizes(f, 0, options.pixels) != 0)
            throw std::runtime_error("cannot set the pixel size of " + options.fontFile);

        const int ascender = Ceil26_6(f->size->metrics.ascender);
        // FreeType gives the descender as a negative number. Negating it before rounding up makes
        // the line grow outwards: -200 becomes 4 pixels, and with an ascender of 700, or 11
        // pixels, the line is 15 high.
        const int descender = Ceil26_6(-f->size->metrics.descender);
        const int lineHeight = ascender + descender;

        int advances[FontAtlas::GlyphCount];
        int widest = 0;
        for (int i = 0; i < FontAtlas::GlyphCount; ++i)
        {
            LoadGlyph(f, FontAtlas::FirstChar + i);
            advances[i] = std::max(1, Round26_6(f->glyph->advance.x));
            widest = std::max(widest, advances[i]);
        }
        if (options.monospace)
            std::fill(std::begin(advances), std::end(advances), widest);

        FontAtlas atlas;
        atlas.name = options.name;
        atlas.size = options.monospace ? uint32_t(widest) : options.pixels;
        atlas.lineHeight = uint32_t(lineHeight);
        atlas.flags = options.flag ? 1u : 0u;
        atlas.width = options.atlasWidth;

        // Cells are packed row by row with one pixel between them.
        int x = 1, y = 1;
        for (int i = 0; i < FontAtlas::GlyphCount; ++i)
        {
            // A cell needs a free pixel on both sides, and one that fails this would not fit even
            // in an empty row, so wrapping can't help.
            if (advances[i] + 2 > int(atlas.width))
                throw std::runtime_error("the atlas is too narrow for the glyphs");
            // With a width of 256 and advances of 10, cells start at 1, 12, 23 and so on, and the
            // 23rd ends at 253. The next would start at 254 and need 265, so it opens a new row.
            if (x + advances[i] + 1 > int(atlas.width))
            {
                x = 1;
                y += lineHeight + 1;
            }
            atlas.glyphs[i] = {x, y, x + advances[i], y + lineHeight};
            x += advances[i] + 1;
        }
        // The height is the first power of two from 16 up that holds the last row and its border:
        // a last row at y = 65 with a line height of 15 needs 81 and gets 128.
        uint32_t height = 16;
        while (height < uint32_t(y + lineHeight + 1))
            height *= 2;
        atlas.height = height;
        // Pixels start white with zero alpha and drawing changes only the alpha, so filtering
        // between neighbours brings no dark fringe into the glyph edges.
        atlas.pixels.assign(size_t(atlas.width) * atlas.height, 0x00FFFFFFu);

        for (int i = 0; i < FontAtlas::GlyphCount; ++i)
        {
            LoadGlyph(f, FontAtlas::FirstChar + i);
            const FT_Bitmap& bitmap = f->glyph->bitmap;
            if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
                continue;   // nothing drawn for this character
            const GlyphRect& cell = atlas.glyphs[i];
            int cellWidth = cell.right - cell.left;
            // Centre a monospace glyph in its cell; proportional glyphs keep their bearing.
            int originX = f->glyph->bitmap_left;
            // A glyph with an advance of 7 in a cell of 12 moves right by 2. The cell is the
            // widest advance, so the shift is never negative.
            if (options.monospace)
                originX += (cellWidth - Round26_6(f->glyph->advance.x)) / 2;
            // bitmap_top counts upwards from the baseline, which lies ascender rows below the
            // cell's top: 11 - 9 puts the first row at 2.
            int originY = ascender - f->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
            {
                int cy = originY + int(row);
                // Parts of a glyph that reach past its cell are cut off here and in the column
                // test below, or they would show up in neighbouring cells.
                if (cy < 0 || cy >= lineHeight)
                    continue;
                const unsigned char* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
                for (unsigned col = 0; col < bitmap.width; ++col)
                {
                    int cx = originX + int(col);
                    if (cx < 0 || cx >= cellWidth || src[col] == 0)
                        continue;
                    size_t at = size_t(cell.top + cy) * atlas.width + size_t(cell.left + cx);
                    atlas.pixels[at] = (uint32_t(src[col]) << 24) | 0x00FFFFFFu;
                }
            }
        }
        return atlas;
    }

    namespace
    {
        // Writes the lowest byte first whatever the host's byte order, so 258 becomes 2, 1, 0, 0.
        void PutU32(std::vector<unsigned char>& out, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back((unsigned char)(v >> (8 * i)));
        }
    }

    void Write(const FontAtlas& atlas, const std::string& path)
    {
        std::vector<unsigned char> out;
        // The header takes 8 + 32 + 5 * 4 = 60 bytes and the 95 cells 16 each, 1580 together.
        out.reserve(1580 + atlas.pixels.size() * 4);
        const char id[8] = {'Q', 'J', 'V', 'F', 'O', 'N', 'T', 0};
        out.insert(out.end(), id, id + 8);
        char name[32] = {};
        std::memcpy(name, atlas.name.data(), std::min<size_t>(atlas.name.size(), 31));
        out.insert(out.end(), name, name + 32);
        PutU32(out, atlas.size);
        PutU32(out, atlas.lineHeight);
        PutU32(out, atlas.width);
        PutU32(out, atlas.height);
        PutU32(out, atlas.flags);
        for (const GlyphRect& g : atlas.glyphs)
        {
            PutU32(out, uint32_t(g.left));
            PutU32(out, uint32_t(g.top));
            PutU32(out, uint32_t(g.right));
            PutU32(out, uint32_t(g.bottom));
        }
        for (uint32_t p : atlas.pixels)
            PutU32(out, p);

        const std::string temp = path + ".tmp";
        FILE* file = std::fopen(temp.c_str(), "wb");
        if (!file)
            throw std::runtime_error("cannot create " + temp);
        bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
        // The file is closed even after a short write, and a failing close counts too, since
        // buffered data may only reach the disk then.
        ok = std::fclose(file) == 0 && ok;
        if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
        {
            std::remove(temp.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
}
