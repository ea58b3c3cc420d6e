/*
 * Joins the mounted archives into one numbered space of entries. An archive's number is its place
 * in m_archives; FindFile packs it with the archive's own entry index into a handle, and OpenFile
 * and GetName take the handle apart again to ask the right archive. Archives are only appended, so
 * a handle keeps its meaning while the file system lives.
 */
#include "filesystem/FileSystem.h"

#include "core/Check.h"
#include "filesystem/DirectoryArchive.h"
#include "filesystem/PakArchive.h"
#include "filesystem/Win32File.h"
#include "filesystem/ZipArchive.h"
#include "platform/win32_files.h"

#include <cassert>

namespace Vandrel
{
    FileSystem* g_FileSystem = nullptr;

    namespace
    {
        // The cast to short keeps the sign: handle 0x00020005 gives archive 2 and entry 5, and -1
        // gives -1 in both halves, which FindFile takes as a start from the beginning.
        short ArchiveIndex(FileHandle handle) { return static_cast<short>(handle >> 16); }
        short EntryIndex(FileHandle handle) { return static_cast<short>(handle & 0xFFFF); }

        // The extension of the last path element, from its last '.'.
        String Extension(const String& path)
        {
            const int slash = path.ReverseFind('/') > path.ReverseFind('\\') ? path.ReverseFind('/') : path.ReverseFind('\\');
            const int dot = path.ReverseFind('.');
            return dot > slash ? path.Mid(dot) : String();
        }
    }

    FileSystem::FileSystem() = default;

    // The archives are deleted first to last.
    FileSystem::~FileSystem()
    {
        for (std::unique_ptr<Archive>& archive : m_archives)
            archive.reset();
    }

    void FileSystem::AddArchive(String path)
    {
        const String extension = Extension(path);
        std::unique_ptr<Archive> archive;
        // The extension decides first, so a directory whose name ends in .pak is still opened as a
        // pak file.
        if (extension.CompareNoCase(".zip") == 0 || extension.CompareNoCase(".qjv") == 0)
            archive = std::make_unique<ZipArchive>(path);
        else if (extension.CompareNoCase(".pak") == 0)
            archive = std::make_unique<PakArchive>(path);
        else if (PathIsDirectoryA(path))
            archive = std::make_unique<DirectoryArchive>(path, true);
        else
            VCHECK(false) << "Could not determine archive type from extension or archive type not supported: " << path;
        m_archives.push_back(std::move(archive));
    }

    FileHandle FileSystem::FindFile(String pattern, FileHandle last)
    {
        if (m_archives.empty())
            return -1;
        short a = ArchiveIndex(last);
        short e = EntryIndex(last);
        if (a < 0)
            a = 0;
        assert(a < (short)m_archives.size() && "idx[1] < (short)m_archives.size()");
        if (a >= (short)m_archives.size())
            return -1;
        // With entry 5 of archive 0 as last, the search resumes after entry 5; when archive 0 has
        // no more, archive 1 starts from -1, before its first entry.
        for (;;)
        {
            e = m_archives[a]->FindFile(pattern, e);
            if (e != -1)
                return (static_cast<int>(a) << 16) | static_cast<unsigned short>(e);
            if (++a == (short)m_archives.size())
                return -1;
            e = -1;
        }
    }

    File* FileSystem::OpenFile(FileHandle handle)
    {
        assert(handle != -1);
        return m_archives[ArchiveIndex(handle)]->OpenFile(EntryIndex(handle));
    }

    File* FileSystem::OpenFile(String name)
    {
        // The name goes through FindFile as a pattern, and a match in an archive wins over a loose
        // file of the same path.
        const FileHandle handle = FindFile(name);
        if (handle != -1)
            return OpenFile(handle);
        return new Win32File(name);
    }

    String FileSystem::GetName(FileHandle handle)
    {
        assert(handle != -1);
        return m_archives[ArchiveIndex(handle)]->GetName(EntryIndex(handle));
    }
}
