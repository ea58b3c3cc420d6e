// An operating-system file opened for reading: the whole file, or one byte range of it.
#pragma once

#include "filesystem/File.h"
#include "platform/String.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    class Win32File : public File
    {
    public:
        explicit Win32File(String name);
        // Covers size bytes from offset; the range must lie inside the file.
        Win32File(String name, DWORD offset, DWORD size);
        ~Win32File() override;

        Win32File(const Win32File&) = delete;
        Win32File& operator=(const Win32File&) = delete;

        unsigned GetSize() override;
        unsigned Read(void* buffer, unsigned size) override;
        void Seek(int offset, int origin) override;
        int Tell() override;
        FileMapping* CreateMapping() override;

    private:
        // The absolute position in the operating-system file.
        unsigned long long Position();

        HANDLE m_handle;
        DWORD m_offset;
        DWORD m_size;
    };
}
