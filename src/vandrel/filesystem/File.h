// The engine's read-only files and their memory views.
#pragma once

namespace Vandrel
{
    // A read-only view of a whole file; the bytes stay valid until the mapping is deleted, which
    // must happen before its file is deleted.
    class FileMapping
    {
    public:
        virtual const void* GetData() = 0;
        virtual ~FileMapping() = default;
    };

    // A read-only file with a position. Seek origins: 0 from the start, 1 from the current
    // position, 2 from the end.
    class File
    {
    public:
        virtual unsigned GetSize() = 0;
        virtual unsigned Read(void* buffer, unsigned size) = 0;
        virtual void Seek(int offset, int origin) = 0;
        virtual int Tell() = 0;
        // A new view of the whole file; the caller owns it.
        virtual FileMapping* CreateMapping() = 0;
        virtual ~File() = default;
    };

    // Reads exactly size bytes or raises Exception.
    void ReadExact(File* file, void* buffer, unsigned size);
}
