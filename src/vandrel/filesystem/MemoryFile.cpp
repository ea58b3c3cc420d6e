/*
 * Serves reads from a block in memory through one position. Read and Seek both keep m_pos at or
 * below m_size, and the unsigned subtraction in Read would wrap without that.
 */
#include "filesystem/MemoryFile.h"

#include <cassert>
#include <cstring>

namespace Vandrel
{
    MemoryFile::MemoryFile(char* block, unsigned size) : m_block(block), m_size(size), m_pos(0)
    {
    }

    MemoryFile::~MemoryFile()
    {
        delete[] m_block;
    }

    unsigned MemoryFile::GetSize()
    {
        return m_size;
    }

    unsigned MemoryFile::Read(void* buffer, unsigned size)
    {
        // A read past the end is cut short: with size 10 and position 8, asking for 5 bytes copies
        // 2.
        const unsigned count = size < m_size - m_pos ? size : m_size - m_pos;
        if (count)
            std::memcpy(buffer, m_block + m_pos, count);
        m_pos += count;
        return count;
    }

    void MemoryFile::Seek(int offset, int origin)
    {
        // 64 bits hold the sum of an unsigned position and a negative offset without wrapping.
        long long pos = offset;
        if (origin == 1)
            pos += m_pos;
        else if (origin == 2)
            pos += m_size;
        assert(pos >= 0 && pos < m_size);
        // No read may leave the block: outside targets are held to its bounds.
        if (pos < 0)
            pos = 0;
        if (pos > m_size)
            pos = m_size;
        m_pos = static_cast<unsigned>(pos);
    }

    int MemoryFile::Tell()
    {
        return static_cast<int>(m_pos);
    }

    FileMapping* MemoryFile::CreateMapping()
    {
        return new MemoryFileMapping(m_block);
    }
}
