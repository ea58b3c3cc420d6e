/*
 * Lists a zip's entries once and inflates one whole entry on each request. The constructor fills
 * three vectors in step, so one index finds an entry's info, name and position; FindFile and
 * GetName use the names, and OpenFile goes to the stored position and hands the inflated bytes to
 * a MemoryFile that no longer needs the zip. OpenFile works through the single current entry of
 * m_zip, so two calls must not overlap.
 */
#include "filesystem/ZipArchive.h"

#include "core/Check.h"
#include "core/Exceptions.h"
#include "filesystem/MemoryFile.h"
#include "platform/win32_files.h"

#include <cassert>
#include <climits>
#include <memory>

namespace Vandrel
{
    ZipArchive::ZipArchive(String path) : m_zip(unzOpen(NativePath(path).c_str()))
    {
        VCHECK(m_zip) << "Could not open " << path << ".";
        try
        {
            ListEntries(path);
        }
        catch (...)
        {
            // The destructor does not run when the constructor throws, so the zip is closed here.
            unzClose(m_zip);
            throw;
        }
    }

    void ZipArchive::ListEntries(const String& path)
    {
        unz_global_info globalinfo;
        VCHECK_UNZIP(unzGetGlobalInfo(m_zip, &globalinfo)) << path;
        VCHECK(globalinfo.number_entry > 0) << path << " has no files.";
        // The limit counts directory entries as well, though they get no index below.
        VCHECK(globalinfo.number_entry <= SHRT_MAX) << path << " has too many files.";

        int result = unzGoToFirstFile(m_zip);
        while (result != UNZ_END_OF_LIST_OF_FILE)
        {
            // Checks the move that led to this entry, whether to the first or to the next.
            VCHECK_UNZIP(result) << path;
            unz_file_info info;
            VCHECK_UNZIP(unzGetCurrentFileInfo(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0)) << path;
            // The first call gives only the name's length; the extra byte leaves room for the
            // terminating zero.
            std::vector<char> name(info.size_filename + 1);
            VCHECK_UNZIP(unzGetCurrentFileInfo(m_zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0)) << path;
            const String entry(name.data());
            // Directory entries and entries without a name are left out.
            if (!entry.IsEmpty() && entry[entry.GetLength() - 1] != '/')
            {
                unz_file_pos position;
                VCHECK_UNZIP(unzGetFilePos(m_zip, &position)) << path;
                m_info.push_back(info);
                m_names.push_back(entry);
                m_positions.push_back(position);
            }
            result = unzGoToNextFile(m_zip);
        }
    }

    ZipArchive::~ZipArchive()
    {
        unzCloseCurrentFile(m_zip);
        unzClose(m_zip);
    }

    int ZipArchive::GetCount()
    {
        return static_cast<int>(m_info.size());
    }

    short ZipArchive::FindFile(String pattern, short last)
    {
        assert(-1 <= last && last < GetCount());
        return FindMatch(pattern, last, GetCount(), [this](int i) -> const char* { return m_names[i]; });
    }

    String ZipArchive::GetName(short idx)
    {
        assert(idx >= 0 && idx < (short)m_names.size());
        return m_names[idx];
    }

    File* ZipArchive::OpenFile(short idx)
    {
        assert(idx >= 0 && idx < (short)m_names.size());
        const String& name = m_names[idx];
        VCHECK_UNZIP(unzGoToFilePos(m_zip, &m_positions[idx])) << name;
        VCHECK_UNZIP(unzOpenCurrentFile(m_zip)) << name;

        // The entry is closed on every path; a CRC mismatch reported by the close is not examined.
        struct CurrentEntry
        {
            unzFile zip;
            ~CurrentEntry() { unzCloseCurrentFile(zip); }
        } current{m_zip};

        // One read call returns at most INT_MAX bytes.
        const long long size = static_cast<long long>(m_info[idx].uncompressed_size);
        VCHECK(size <= INT_MAX) << name << " in zip is too large.";
        // The block belongs to the unique_ptr until release, so a failed check below frees it.
        std::unique_ptr<char[]> block(new char[size]);
        const long long read = unzReadCurrentFile(m_zip, block.get(), static_cast<unsigned>(size));
        // A negative result is minizip's error code and a smaller one means the entry ended early;
        // both differ from size.
        VCHECK(read == size) << name << " in zip has bad file size.";
        return new MemoryFile(block.release(), static_cast<unsigned>(size));
    }
}
