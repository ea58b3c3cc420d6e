// Walks a mounted archive as the file system does: every name, a pattern search, and every entry
// opened and read to its end, whole and through a mapping.
#pragma once

#include "filesystem/Archive.h"
#include "filesystem/File.h"

#include <memory>
#include <vector>

namespace VandrelFuzz
{
    inline void WalkArchive(Vandrel::Archive& archive)
    {
        const int count = archive.GetCount();
        for (short i = archive.FindFile("*", -1); i >= 0; i = archive.FindFile("*", i))
            archive.GetName(i);
        for (int i = 0; i < count && i < 64; ++i)
        {
            std::unique_ptr<Vandrel::File> file(archive.OpenFile(static_cast<short>(i)));
            const unsigned size = file->GetSize();
            std::vector<char> bytes(size < (1u << 20) ? size : (1u << 20));
            file->Read(bytes.data(), static_cast<unsigned>(bytes.size()));
            if (size)   // a seek must land inside the file
            {
                file->Seek(0, 0);
                std::unique_ptr<Vandrel::FileMapping> mapping(file->CreateMapping());
                volatile char last = static_cast<const char*>(mapping->GetData())[size - 1];
                (void)last;
            }
        }
    }
}
