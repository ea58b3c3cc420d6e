// A WAL texture read as textures are: every pixel that comes out is an opaque palette colour.
#include "FuzzSupport.h"
#include "memory_file.h"
#include "graphics/WalFile.h"

#include <exception>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<Vandrel::File> file = VandrelFuzz::MemoryFileOf(data, size);
    Vandrel::WalPicture picture;
    try
    {
        picture = Vandrel::ReadWalFile(file.get(), "fuzz.wal");
    }
    catch (const std::exception&)
    {
        return 0;
    }
    if (picture.width == 0 || picture.height == 0 || picture.pixels.size() != size_t(picture.width) * picture.height)
        __builtin_trap();
    for (uint32_t p : picture.pixels)
        if (p >> 24 != 0xFF)
            __builtin_trap();
    return 0;
}
