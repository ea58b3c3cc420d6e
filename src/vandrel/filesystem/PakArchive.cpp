/*
 * Reads a pak's directory once and then serves entries by their index in it. The constructor
 * checks the header, the directory range, the names and the entry ranges, so the other methods use
 * m_fileInfo without checking its contents again. OpenFile opens the pak anew, which gives each
 * returned file its own handle and position.
 */
#include "filesystem/PakArchive.h"

#include "core/Check.h"

#include <cassert>
#include <climits>
#include <cstring>

namespace Vandrel
{
    PakArchive::PakArchive(String path) : m_file(path)
    {
        const unsigned long long fileSize = m_file.GetSize();
        PakHeader hdr;
        VCHECK(fileSize >= sizeof(hdr)) << path << " has bad PAK header.";
        ReadExact(&m_file, &hdr, sizeof(hdr));
        VCHECK(hdr.id == PAK_ID) << path << " has bad PAK header.";

        // The directory and every entry must lie inside the file before anything is sized or read.
        VCHECK(static_cast<unsigned long long>(hdr.dirOffset) + hdr.dirLength <= fileSize)
            << path << " has a bad directory: it reaches past the end of the file.";
        // Leftover bytes are ignored: a length of 130 gives 2 records.
        const unsigned count = hdr.dirLength / sizeof(PakFileInfo);
        // Indices are shorts with -1 for no entry, so 32767 is the most that is accepted.
        VCHECK(count <= SHRT_MAX) << path << " has too many files.";

        m_name = path;
        m_fileInfo.resize(count);
        if (count)
        {
            m_file.Seek(static_cast<int>(hdr.dirOffset), 0);
            ReadExact(&m_file, m_fileInfo.data(), count * sizeof(PakFileInfo));
        }
        for (const PakFileInfo& info : m_fileInfo)
        {
            // FindFile and GetName use the name as a C string, so its zero must lie within the 56
            // bytes.
            VCHECK(std::memchr(info.name, 0, sizeof(info.name)))
                << path << " has an entry whose name has no end: " << String(info.name, sizeof(info.name));
            // Added in 32 bits, offset 0xFFFFFFF0 and size 0x20 would wrap to 0x10 and pass.
            VCHECK(static_cast<unsigned long long>(info.offset) + info.size <= fileSize)
                << path << " has a bad entry: " << info.name << " reaches past the end of the file.";
        }
    }

    int PakArchive::GetCount()
    {
        return static_cast<int>(m_fileInfo.size());
    }

    short PakArchive::FindFile(String pattern, short last)
    {
        assert(-1 <= last && last < (short)m_fileInfo.size());
        return FindMatch(pattern, last, GetCount(), [this](int i) -> const char* { return m_fileInfo[i].name; });
    }

    String PakArchive::GetName(short idx)
    {
        assert(idx >= 0 && idx < (short)m_fileInfo.size());
        return m_fileInfo[idx].name;
    }

    File* PakArchive::OpenFile(short idx)
    {
        assert(idx >= 0 && idx < (short)m_fileInfo.size());
        return new Win32File(m_name, m_fileInfo[idx].offset, m_fileInfo[idx].size);
    }
}
