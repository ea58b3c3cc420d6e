// The input as an engine file, for the readers that take one.
#pragma once

#include "filesystem/MemoryFile.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace VandrelFuzz
{
    inline std::unique_ptr<Vandrel::File> MemoryFileOf(const uint8_t* data, size_t size)
    {
        char* block = new char[size];
        if (size)
            std::memcpy(block, data, size);
        return std::make_unique<Vandrel::MemoryFile>(block, unsigned(size));
    }
}
