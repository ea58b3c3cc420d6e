// The engine's one view of its data: mounted archives searched first to last.
#pragma once

#include "Singleton.h"
#include "filesystem/Archive.h"
#include "platform/String.h"

#include <memory>
#include <vector>

namespace Vandrel
{
    class File;

    // Archive index (mount order) in the high 16 bits, entry index in the low 16 bits, each a
    // signed 16-bit value; -1 names nothing.
    typedef int FileHandle;

    class FileSystem : public Singleton<FileSystem>
    {
    public:
        FileSystem();
        ~FileSystem();

        // Mounts a zip (".zip", ".qjv"), pak (".pak") or directory at the end of the search order.
        void AddArchive(String path);
        // The next entry after 'last' that matches the pattern, archives in mount order; -1 when none.
        FileHandle FindFile(String pattern, FileHandle last = -1);
        // A handle FindFile returned; the caller owns the file.
        File* OpenFile(FileHandle handle);
        // The first match of name, or else the operating-system file of that path.
        File* OpenFile(String name);
        String GetName(FileHandle handle);

    private:
        std::vector<std::unique_ptr<Archive>> m_archives;
    };

    // The engine's file system, made by the engine first among its subsystems.
    extern FileSystem* g_FileSystem;
}
