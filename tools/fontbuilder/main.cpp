// fontbuilder: renders the printable ASCII characters of a TrueType font into an engine font file.
#include "FontAtlas.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace
{
    void Usage()
    {
        std::cerr << "usage: fontbuilder --font FILE.ttf --pixels N --name NAME --out FILE.qjvfont\n"
                     "                   [--mono] [--flag] [--atlas-width N] [--max-advance N]\n"
                     "                   [--max-line-height N]\n";
    }

    // Takes a whole decimal number up to 4096. Empty text and trailing characters, as in "12px",
    // are refused, and "-5" fails too because strtoul wraps it to a huge value.
    unsigned ToUnsigned(const char* text, const char* option)
    {
        char* end = nullptr;
        unsigned long v = std::strtoul(text, &end, 10);
        if (!*text || *end || v > 4096)
            throw std::runtime_error(std::string("bad number for ") + option + ": " + text);
        return unsigned(v);
    }
}

int main(int argc, char** argv)
{
    try
    {
        FontBuilder::Options options;
        std::string out;
        // Zero means no limit, so passing 0 for either option is the same as leaving it out.
        unsigned maxAdvance = 0, maxLineHeight = 0;
        for (int i = 1; i < argc; ++i)
        {
            std::string arg = argv[i];
            // Steps i onto the option's value, so the loop's own increment then moves past it. An
            // option at the end of the line throws.
            auto value = [&]() -> const char* {
                if (i + 1 >= argc)
                    throw std::runtime_error(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--font") options.fontFile = value();
            else if (arg == "--pixels") options.pixels = ToUnsigned(value(), "--pixels");
            else if (arg == "--name") options.name = value();
            else if (arg == "--out") out = value();
            else if (arg == "--mono") options.monospace = true;
            else if (arg == "--flag") options.flag = true;
            else if (arg == "--atlas-width") options.atlasWidth = ToUnsigned(value(), "--atlas-width");
            else if (arg == "--max-advance") maxAdvance = ToUnsigned(value(), "--max-advance");
            else if (arg == "--max-line-height") maxLineHeight = ToUnsigned(value(), "--max-line-height");
            else
            {
                Usage();
                return 2;
            }
        }
        // These three have no usable default. Wrong usage returns 2, while a failure in parsing a
        // value, building or writing is caught below and returns 1.
        if (options.fontFile.empty() || options.name.empty() || out.empty())
        {
            Usage();
            return 2;
        }

        FontBuilder::FontAtlas atlas = FontBuilder::Build(options);
        // Both limits are checked between Build and Write, so a font that breaks one leaves an
        // existing output file as it was.
        if (maxLineHeight && atlas.lineHeight > maxLineHeight)
            throw std::runtime_error("line height " + std::to_string(atlas.lineHeight) + " exceeds " +
                                     std::to_string(maxLineHeight));
        // Cell widths are advances, not the drawn width of the glyphs; with --mono every cell has
        // the widest advance, so one wide character decides for all.
        for (const auto& g : atlas.glyphs)
            if (maxAdvance && unsigned(g.right - g.left) > maxAdvance)
                throw std::runtime_error("a glyph is wider than " + std::to_string(maxAdvance));
        FontBuilder::Write(atlas, out);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "fontbuilder: " << e.what() << "\n";
        return 1;
    }
}
