// A pak file: a 12-byte header ("PACK", directory offset, directory length) and a directory of
// 64-byte records (56-byte name, data offset, data size), all little-endian.
#pragma once

#include "filesystem/Archive.h"
#include "filesystem/Win32File.h"

#include <cstdint>
#include <vector>

namespace Vandrel
{
    const uint32_t PAK_ID = 'P' | ('A' << 8) | ('C' << 16) | ('K' << 24);

    struct PakHeader
    {
        uint32_t id;
        uint32_t dirOffset;
        uint32_t dirLength;
    };
    static_assert(sizeof(PakHeader) == 12);

    struct PakFileInfo
    {
        char name[56];
        uint32_t offset;
        uint32_t size;
    };
    static_assert(sizeof(PakFileInfo) == 64);

    class PakArchive : public Archive
    {
    public:
        // Refuses a file whose header, directory or entries do not fit in it.
        explicit PakArchive(String path);

        int GetCount() override;
        short FindFile(String pattern, short last) override;
        String GetName(short index) override;
        File* OpenFile(short index) override;

    private:
        String m_name;
        Win32File m_file;
        std::vector<PakFileInfo> m_fileInfo;
    };
}
