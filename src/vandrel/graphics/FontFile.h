// The reader of ".qjvfont" files: a 60-byte header, 95 glyph rectangles for the codes 32 to 126
// and one A8R8G8B8 atlas, all checked before anything is made from them.
#pragma once

#include "platform/String.h"
#include "platform/win32_types.h"

#include <vector>

namespace Vandrel
{
    class File;

    struct FontContents
    {
        static const unsigned kFirstGlyph = 32;
        static const unsigned kGlyphCount = 95;

        String name;
        unsigned size = 0;
        unsigned lineHeight = 0;
        bool flag = false;
        unsigned width = 0, height = 0;
        RECT glyphs[kGlyphCount];
        // The atlas rows, top first, 4 bytes a pixel as the file holds them.
        std::vector<unsigned char> atlas;
    };

    // Reads a font file whose atlas may be at most maxWidth x maxHeight; name is used in the messages.
    // Raises Exception on a short or malformed file.
    FontContents ReadFontFile(File* file, const String& name, unsigned maxWidth, unsigned maxHeight);
}
