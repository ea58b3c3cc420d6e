#include "filesystem/Win32FileMapping.h"

#include "core/Check.h"
#include "platform/win32_files.h"

namespace Vandrel
{
    namespace
    {
        DWORD ReadAllocationGranularity()
        {
            SYSTEM_INFO info;
            GetSystemInfo(&info);
            return info.dwAllocationGranularity;
        }

        const DWORD s_granularity = ReadAllocationGranularity();
    }

    Win32FileMapping::Win32FileMapping(HANDLE file, DWORD offset, DWORD size) : m_handle(nullptr), m_data(nullptr), m_delta(0)
    {
        m_handle = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        VCHECK_WIN32(m_handle);

        // The view starts at the offset rounded down to the granularity.
        const DWORD start = offset & ~(s_granularity - 1);
        m_delta = offset - start;

        // The length in 64 bits: a range near the end of a large file must not wrap to a short view.
        const SIZE_T length = static_cast<SIZE_T>(size) + m_delta;
        m_data = static_cast<const char*>(MapViewOfFile(m_handle, FILE_MAP_READ, 0, start, length));
        if (!m_data)
        {
            const DWORD error = GetLastError();
            CloseHandle(m_handle);
            SetLastError(error);
            VCHECK_WIN32(m_data);
        }
    }

    Win32FileMapping::~Win32FileMapping()
    {
        UnmapViewOfFile(m_data);
        CloseHandle(m_handle);
    }

    const void* Win32FileMapping::GetData()
    {
        return m_data + m_delta;
    }
}
