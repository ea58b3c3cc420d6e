/*
 * Decodes a WAL file into 32-bit pixels. The header is read and checked against fixed limits and
 * the file size before memory is allocated, then each row of one-byte indices is expanded through
 * the palette.
 */
#include "graphics/WalFile.h"

#include "core/Check.h"
#include "filesystem/File.h"
#include "graphics/QuakePalette.h"

namespace Vandrel
{
    namespace
    {
        struct WalHeader
        {
            char name[32];
            uint32_t width;
            uint32_t height;
            uint32_t offsets[4];
            char animName[32];
            uint32_t flags;
            uint32_t contents;
            uint32_t value;
        };
        // The header is read from the file straight into this struct, so padding or a changed
        // field would shift the values that follow.
        static_assert(sizeof(WalHeader) == 100, "WAL header is 100 bytes");

        // Largest side a WAL texture may declare; the file must also hold every row.
        const uint32_t kMaxWalSide = 4096;
    }

    WalPicture ReadWalFile(File* file, const String& name)
    {
        WalHeader header;
        ReadExact(file, &header, sizeof header);
        const uint64_t size = file->GetSize();
        VCHECK(header.width > 0 && header.height > 0 && header.width <= kMaxWalSide && header.height <= kMaxWalSide)
            << name << " has a bad WAL size.";
        // The offset is tested first so that the subtraction cannot wrap below zero. A 64 by 32
        // picture at offset 100 needs 2048 more bytes, so the file must hold at least 2148.
        VCHECK(header.offsets[0] <= size && uint64_t(header.width) * header.height <= size - header.offsets[0])
            << name << " is truncated.";

        WalPicture picture;
        picture.width = header.width;
        picture.height = header.height;
        picture.pixels.resize(size_t(header.width) * header.height);
        // Only the first of the four offsets is used.
        file->Seek(static_cast<int>(header.offsets[0]), 0);
        std::vector<unsigned char> row(header.width);
        for (uint32_t y = 0; y < header.height; ++y)
        {
            ReadExact(file, row.data(), header.width);
            uint32_t* out = picture.pixels.data() + size_t(y) * header.width;
            for (uint32_t x = 0; x < header.width; ++x)
                out[x] = QuakePaletteColour(row[x]);
        }
        return picture;
    }
}
