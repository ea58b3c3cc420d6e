/*
 * Reads a font file front to back: header, glyph table, then the atlas one row at a time. The
 * order matters, because the sizes in the header are checked against the caller's limits before
 * they bound the rectangles or size the atlas. The result owns its data, so the file is not needed
 * afterwards.
 */
#include "graphics/FontFile.h"

#include "core/Check.h"
#include "filesystem/File.h"

#include <cstdint>
#include <cstring>

namespace Vandrel
{
    namespace
    {
        // 8 bytes of id, 32 of name and five 4-byte numbers at offsets 40 to 56.
        const unsigned kHeaderSize = 60;

        uint32_t ReadU32(const unsigned char* bytes)
        {
            // Lowest byte first, whatever the machine's own order: 00 02 00 00 gives 512.
            return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        }
    }

    FontContents ReadFontFile(File* file, const String& name, unsigned maxWidth, unsigned maxHeight)
    {
        unsigned char raw[kHeaderSize];
        ReadExact(file, raw, kHeaderSize);
        // The text fields with room for the zero that ends each.
        char id[9] = {}, fontName[33] = {};
        std::memcpy(id, raw, 8);
        std::memcpy(fontName, raw + 8, 32);
        // Eight bytes were copied for seven letters, so the eighth must be zero to match.
        VCHECK(strcmp(id, "QJVFONT") == 0) << name << " is not a font file.";

        FontContents font;
        font.name = fontName;
        font.size = ReadU32(raw + 40);
        font.lineHeight = ReadU32(raw + 44);
        font.width = ReadU32(raw + 48);
        font.height = ReadU32(raw + 52);
        // Only the lowest bit counts: 3 gives true, 2 gives false.
        font.flag = (ReadU32(raw + 56) & 1) != 0;

        unsigned char glyphs[FontContents::kGlyphCount * 16];
        ReadExact(file, glyphs, sizeof glyphs);
        for (unsigned i = 0; i < FontContents::kGlyphCount; ++i)
        {
            const unsigned char* g = glyphs + i * 16;
            // Going through int32_t keeps the sign where LONG is wider than 32 bits: FF FF FF FF
            // becomes -1, which the range check below refuses.
            font.glyphs[i] = RECT{LONG(int32_t(ReadU32(g))), LONG(int32_t(ReadU32(g + 4))), LONG(int32_t(ReadU32(g + 8))),
                                  LONG(int32_t(ReadU32(g + 12)))};
        }

        VCHECK(maxWidth >= font.width && maxHeight >= font.height)
            << name << ": font file texture is larger than max texture dimensions.";

        // Widths and heights come from the rectangles, so each must lie in the picture, corners in order.
        for (unsigned i = 0; i < FontContents::kGlyphCount; ++i)
        {
            const RECT& g = font.glyphs[i];
            // Right and bottom are exclusive, so they may equal the picture's size, and an empty
            // rectangle passes.
            VCHECK(g.left >= 0 && g.left <= g.right && g.right <= LONG(font.width) && g.top >= 0 && g.top <= g.bottom &&
                   g.bottom <= LONG(font.height))
                << name << ": the rectangle (" << g.left << ", " << g.top << ", " << g.right << ", " << g.bottom
                << ") of glyph " << FontContents::kFirstGlyph + i << " does not lie in the " << font.width << " x "
                << font.height << " picture.";
        }

        // Row by row, so a short file fails before the whole atlas is allocated.
        const size_t rowBytes = size_t(font.width) * 4;
        for (unsigned y = 0; y < font.height; ++y)
        {
            font.atlas.resize(font.atlas.size() + rowBytes);
            // The row's address is taken after the resize, which may have moved the storage.
            ReadExact(file, font.atlas.data() + font.atlas.size() - rowBytes, unsigned(rowBytes));
        }
        return font;
    }
}
