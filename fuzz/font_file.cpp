// A ".qjvfont" file read as fonts are, under the largest texture size of the recording device
// (4096); what it gives must hold together (glyphs inside the atlas, every atlas row there).
#include "FuzzSupport.h"
#include "memory_file.h"
#include "graphics/FontFile.h"

#include <exception>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<Vandrel::File> file = VandrelFuzz::MemoryFileOf(data, size);
    Vandrel::FontContents font;
    try
    {
        font = Vandrel::ReadFontFile(file.get(), "fuzz.qjvfont", 4096, 4096);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    if (font.width > 4096 || font.height > 4096 || font.atlas.size() != size_t(font.width) * font.height * 4)
        __builtin_trap();
    for (const RECT& g : font.glyphs)
        if (g.left < 0 || g.left > g.right || g.right > LONG(font.width) || g.top < 0 || g.top > g.bottom ||
            g.bottom > LONG(font.height))
            __builtin_trap();
    return 0;
}
