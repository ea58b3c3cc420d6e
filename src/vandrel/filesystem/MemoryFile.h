// A file over a byte block that it owns (allocated with new[]).
#pragma once

#include "filesystem/File.h"

namespace Vandrel
{
    class MemoryFile : public File
    {
    public:
        // Takes over block.
        MemoryFile(char* block, unsigned size);
        ~MemoryFile() override;

        MemoryFile(const MemoryFile&) = delete;
        MemoryFile& operator=(const MemoryFile&) = delete;

        unsigned GetSize() override;
        unsigned Read(void* buffer, unsigned size) override;
        // The target must lie in [0, size - 1]; a target outside it is clamped to [0, size].
        void Seek(int offset, int origin) override;
        int Tell() override;
        FileMapping* CreateMapping() override;

    private:
        char* m_block;
        unsigned m_size;
        unsigned m_pos;
    };

    // A view of a memory file's block, which it does not own.
    class MemoryFileMapping : public FileMapping
    {
    public:
        explicit MemoryFileMapping(const char* block) : m_block(block) {}
        const void* GetData() override { return m_block; }

    private:
        const char* m_block;
    };
}
