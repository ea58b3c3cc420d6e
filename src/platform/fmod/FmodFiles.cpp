// File access: through the caller's callbacks, or the disk while none are installed.
#include "FmodInternal.h"

#include <cstdio>

namespace
{
    // The disk, for a caller that installs no callbacks: handle = index + 1.
    std::vector<FILE*> g_diskFiles;

    FILE* DiskFile(unsigned handle)
    {
        // Handle 0 stands for a failed open, hence the offset of one. A closed handle finds its
        // emptied slot and also gives null.
        return handle >= 1 && handle <= g_diskFiles.size() ? g_diskFiles[handle - 1] : nullptr;
    }

    unsigned DiskOpen(const char* name)
    {
        FILE* f = std::fopen(name, "rb");
        if (!f)
            return 0;
        // Reuses a closed slot before growing the table. With handles 1, 2 and 3 open, closing 2
        // empties index 1, and the next open gets handle 2 again.
        for (size_t i = 0; i < g_diskFiles.size(); ++i)
            if (!g_diskFiles[i])
            {
                g_diskFiles[i] = f;
                return unsigned(i + 1);
            }
        g_diskFiles.push_back(f);
        return unsigned(g_diskFiles.size());
    }

    void DiskClose(unsigned handle)
    {
        if (FILE* f = DiskFile(handle))
        {
            std::fclose(f);
            // The slot is emptied, not erased: erasing would shift the later files and make their
            // handles name the wrong ones.
            g_diskFiles[handle - 1] = nullptr;
        }
    }

    int DiskRead(void* buffer, int size, unsigned handle)
    {
        FILE* f = DiskFile(handle);
        // An element size of 1 makes fread count bytes, so a read that meets the end of the file
        // reports the part it got.
        return f && size > 0 ? int(std::fread(buffer, 1, size_t(size), f)) : 0;
    }

    int DiskSeek(unsigned handle, int position, signed char mode)
    {
        FILE* f = DiskFile(handle);
        // Modes 1 and 2 seek from the current position and the end, anything else from the start.
        // The result is 1 on success and 0 on failure, the reverse of fseek.
        return f ? std::fseek(f, position, mode == 1 ? SEEK_CUR : mode == 2 ? SEEK_END : SEEK_SET) == 0 : 0;
    }

    int DiskTell(unsigned handle)
    {
        FILE* f = DiskFile(handle);
        return f ? int(std::ftell(f)) : -1;
    }
}

BOOL FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read,
                              FSOUND_SEEKCALLBACK seek, FSOUND_TELLCALLBACK tell)
{
    Fsound::System& s = Fsound::TheSystem();
    // The five work on the same handles, so a partial set is refused and the installed ones stay
    // as they were. Five nulls bring back the disk.
    const bool all = open && close && read && seek && tell;
    const bool none = !open && !close && !read && !seek && !tell;
    if (!all && !none)
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return FALSE;
    }
    s.open = open;
    s.close = close;
    s.read = read;
    s.seek = seek;
    s.tell = tell;
    return TRUE;
}

namespace Fsound
{
    std::unique_ptr<FileReader> FileReader::Open(const char* name)
    {
        const System& s = TheSystem();
        FSOUND_OPENCALLBACK open = s.open ? s.open : DiskOpen;
        unsigned handle = 0;
        try
        {
            // A null name does not reach the callback; it ends as file not found, like a zero
            // handle or an exception.
            handle = name ? open(name) : 0;
        }
        catch (...)
        {
            // The caller's file access refused the name.
            handle = 0;
        }
        if (!handle)
        {
            FSOUND_SetLastError(FMOD_ERR_FILE_NOTFOUND);
            return nullptr;
        }
        // The reader keeps its own copy of the functions, so installing others later does not
        // affect a file already open. Testing open alone is enough, because the five are set or
        // cleared together.
        if (s.open)
            return std::unique_ptr<FileReader>(new FileReader(handle, s.close, s.read, s.seek, s.tell));
        return std::unique_ptr<FileReader>(new FileReader(handle, DiskClose, DiskRead, DiskSeek, DiskTell));
    }

    FileReader::FileReader(unsigned handle, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read,
                           FSOUND_SEEKCALLBACK seek, FSOUND_TELLCALLBACK tell)
        : m_handle(handle), m_close(close), m_read(read), m_seek(seek), m_tell(tell)
    {
    }

    FileReader::~FileReader()
    {
        m_close(m_handle);
    }

    size_t FileReader::Read(void* buffer, size_t size)
    {
        const int n = m_read(buffer, int(size), m_handle);
        // A negative count, which a callback may use for an error, would turn into a huge size_t;
        // it is reported as 0 bytes instead.
        return n > 0 ? size_t(n) : 0;
    }

    // The callbacks' seek result is not relied on: the position is read back where it matters.
    void FileReader::Seek(long offset, int origin)
    {
        m_seek(m_handle, int(offset), static_cast<signed char>(origin));
    }

    long FileReader::Tell()
    {
        return m_tell(m_handle);
    }

    long FileReader::Size()
    {
        // Measures by seeking to the end and asking for the position, then returns to where the
        // reader was, so it can be called in the middle of reading.
        const long here = Tell();
        Seek(0, 2);
        const long size = Tell();
        Seek(here, 0);
        return size;
    }
}
