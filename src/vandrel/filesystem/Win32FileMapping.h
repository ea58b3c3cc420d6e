// A read-only view of a byte range of an operating-system file. The view starts at a multiple of
// the allocation granularity; GetData points at the range's first byte inside it.
#pragma once

#include "filesystem/File.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    class Win32FileMapping : public FileMapping
    {
    public:
        Win32FileMapping(HANDLE file, DWORD offset, DWORD size);
        ~Win32FileMapping() override;

        Win32FileMapping(const Win32FileMapping&) = delete;
        Win32FileMapping& operator=(const Win32FileMapping&) = delete;

        const void* GetData() override;

    private:
        HANDLE m_handle;
        const char* m_data;
        DWORD m_delta;
    };
}
