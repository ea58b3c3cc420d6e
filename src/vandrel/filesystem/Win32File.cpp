/*
 * Reads a whole operating-system file or one byte range of it through a handle of its own. The
 * handle's file pointer is the only record of the position: Position asks the system for it in
 * absolute terms, Read and Seek hold it against the range that starts at m_offset, and Tell
 * subtracts m_offset. A constructor that fails after opening has the handle closed first, because
 * the destructor does not run for an unfinished object.
 */
#include "filesystem/Win32File.h"

#include "core/Check.h"
#include "filesystem/Win32FileMapping.h"
#include "platform/win32_files.h"

#include <cassert>

namespace Vandrel
{
    namespace
    {
        HANDLE OpenForReading(const String& name)
        {
            // FILE_SHARE_READ lets the same file be opened again for reading, as PakArchive does
            // for its entries, and keeps writers out meanwhile.
            HANDLE m_handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
            VCHECK_WIN32(m_handle != INVALID_HANDLE_VALUE) << name;
            return m_handle;
        }

        unsigned long long SizeOf(HANDLE handle, const String& name)
        {
            LARGE_INTEGER size;
            if (!GetFileSizeEx(handle, &size))
            {
                // CloseHandle may change the last error, so it is saved for VCHECK_WIN32.
                const DWORD error = GetLastError();
                CloseHandle(handle);
                SetLastError(error);
                VCHECK_WIN32(false) << name;
            }
            return static_cast<unsigned long long>(size.QuadPart);
        }
    }

    Win32File::Win32File(String name) : m_handle(OpenForReading(name)), m_offset(0), m_size(0)
    {
        const unsigned long long size = SizeOf(m_handle, name);
        if (size > 0xFFFFFFFFull)
        {
            CloseHandle(m_handle);
            VCHECK(size <= 0xFFFFFFFFull) << name << " is too large.";
        }
        m_size = static_cast<DWORD>(size);
    }

    Win32File::Win32File(String name, DWORD offset, DWORD size)
        : m_handle(OpenForReading(name)), m_offset(offset), m_size(size)
    {
        const unsigned long long fileSize = SizeOf(m_handle, name);
        if (static_cast<unsigned long long>(offset) + size > fileSize)
        {
            CloseHandle(m_handle);
            VCHECK(static_cast<unsigned long long>(offset) + size <= fileSize)
                << name << " : the byte range lies outside the file.";
        }
        // Passing a high half makes the low half count as unsigned, so an offset of 0x80000000 or
        // more does not become a move backwards.
        LONG high = 0;
        DWORD dw = SetFilePointer(m_handle, static_cast<LONG>(offset), &high, FILE_BEGIN);
        // 0xFFFFFFFF is both the failure value and a valid low half, and only the last error tells
        // them apart.
        if (dw == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        {
            const DWORD error = GetLastError();
            CloseHandle(m_handle);
            SetLastError(error);
            VCHECK_WIN32(dw != INVALID_SET_FILE_POINTER) << name;
        }
    }

    Win32File::~Win32File()
    {
        CloseHandle(m_handle);
    }

    unsigned Win32File::GetSize()
    {
        return m_size;
    }

    unsigned long long Win32File::Position()
    {
        LONG high = 0;
        DWORD dw = SetFilePointer(m_handle, 0, &high, FILE_CURRENT);
        if (dw == INVALID_SET_FILE_POINTER && GetLastError() == ERROR_SUCCESS)
            dw = 0xFFFFFFFF;   // a position whose low half is all ones
        else
            VCHECK_WIN32(dw != INVALID_SET_FILE_POINTER);
        return (static_cast<unsigned long long>(static_cast<DWORD>(high)) << 32) | dw;
    }

    unsigned Win32File::Read(void* buffer, unsigned size)
    {
        const unsigned long long position = Position();
        const unsigned long long end = static_cast<unsigned long long>(m_offset) + m_size;
        // With m_offset 1000, m_size 50 and the pointer at 1040, 10 bytes are left, so a read of
        // 20 is cut to 10 and stays out of a neighbouring pak entry.
        const unsigned long long left = position < end ? end - position : 0;
        if (size > left)
            size = static_cast<unsigned>(left);
        assert((int)size >= 0);
        DWORD read = 0;
        VCHECK_WIN32(ReadFile(m_handle, buffer, size, &read, nullptr));
        return read;
    }

    void Win32File::Seek(int distance, int origin)
    {
        // 64-bit copies of the range, so that a range ending at 4 GiB cannot wrap.
        const long long m_offset = this->m_offset;
        const long long m_size = this->m_size;
        // Stays -1 for an unknown origin, which then fails the range check because m_offset is not
        // negative.
        long long offset = -1;
        switch (origin)
        {
        case 0: offset = m_offset + distance; break;
        case 1: offset = static_cast<long long>(Position()) + distance; break;
        case 2: offset = m_offset + m_size + distance; break;
        }
        // The end itself is a valid target: for 50 bytes at 1000, targets 1000 to 1050 pass, and a
        // read at 1050 returns 0.
        VCHECK(offset >= m_offset && offset <= m_offset + m_size) << "Invalid File::Seek()";
        LONG high = static_cast<LONG>(offset >> 32);
        DWORD dw = SetFilePointer(m_handle, static_cast<LONG>(offset), &high, FILE_BEGIN);
        if (dw == INVALID_SET_FILE_POINTER && GetLastError() == ERROR_SUCCESS)
            return;   // a position whose low half is all ones
        VCHECK_WIN32(dw != INVALID_SET_FILE_POINTER);
    }

    int Win32File::Tell()
    {
        return static_cast<int>(Position() - m_offset);
    }

    FileMapping* Win32File::CreateMapping()
    {
        return new Win32FileMapping(m_handle, m_offset, m_size);
    }
}
