#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FontBuilder
{
    struct GlyphRect
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    struct Options
    {
        std::string fontFile;
        std::string name;            // stored in the header, at most 31 characters
        unsigned pixels = 12;        // requested pixel height of the em square
        bool monospace = false;      // every cell as wide as the widest advance; size = cell width
        bool flag = false;           // bit 0 of the header's flags
        unsigned atlasWidth = 256;
    };

    // The font rendered into one atlas: one cell per character code 32 to 126.
    struct FontAtlas
    {
        static constexpr int FirstChar = 32;
        static constexpr int GlyphCount = 95;

        std::string name;
        uint32_t size = 0;
        uint32_t lineHeight = 0;
        uint32_t flags = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        GlyphRect glyphs[GlyphCount];
        std::vector<uint32_t> pixels;   // 0xAARRGGBB, rows top to bottom
    };

    // Renders the font; throws std::runtime_error with a readable message on failure.
    FontAtlas Build(const Options& options);

    // Writes the atlas in the engine's font file layout (through a temporary file, so a failed
    // write leaves no partial file behind); throws std::runtime_error on failure.
    void Write(const FontAtlas& atlas, const std::string& path);
}
