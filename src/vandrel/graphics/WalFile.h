// The reader of WAL textures: a 100-byte header and rows of palette indices, turned into
// opaque A8R8G8B8 pixels through the palette.
#pragma once

#include "platform/String.h"

#include <cstdint>
#include <vector>

namespace Vandrel
{
    class File;

    struct WalPicture
    {
        unsigned width = 0, height = 0;
        std::vector<uint32_t> pixels;   // rows top first
    };

    // Reads the largest picture of a WAL file; name is used in the messages. Raises Exception on a
    // short or malformed file.
    WalPicture ReadWalFile(File* file, const String& name);
}
