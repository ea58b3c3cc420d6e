/*
 * Lists the files of a directory into m_names once and answers counts, searches and names from
 * that list, an entry's index being its position. The constructor must fix m_root before it calls
 * Scan, which cuts that many characters off each path to get relative names. Files created later
 * are not found, and a file deleted later keeps its entry.
 */
#include "filesystem/DirectoryArchive.h"

#include "core/Check.h"
#include "filesystem/Win32File.h"
#include "platform/win32_files.h"

#include <cassert>
#include <climits>

namespace Vandrel
{
    DirectoryArchive::DirectoryArchive(String dir, bool recursive)
    {
        VCHECK(PathIsDirectory(dir)) << dir << " is not a directory.";

        char root[MAX_PATH];
        // The full path keeps the root valid when the working directory changes. A result of
        // MAX_PATH or more is the size needed, with the path not stored.
        const DWORD length = GetFullPathNameA(dir, MAX_PATH, root, nullptr);
        VCHECK_WIN32(length > 0 && length < MAX_PATH) << dir;
        VCHECK(PathAddBackslashA(root)) << dir << " : path too long.";
        m_root = root;

        Scan(m_root + "*", recursive);
        // Archive hands out indices as short, so the list must not outgrow that type.
        VCHECK(m_names.size() <= SHRT_MAX) << dir << " : too many files in directory tree.";
    }

    void DirectoryArchive::Scan(const String& pattern, bool recursive)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        // A directory that cannot be listed adds no names and raises nothing.
        if (find == INVALID_HANDLE_VALUE)
            return;
        const String dir = pattern.Left(pattern.GetLength() - 1);
        const String prefix = dir.Mid(m_root.GetLength());
        do
        {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                // The dot test also skips the entries "." and "..", which would otherwise lead the
                // recursion back into the same directory or its parent.
                if (recursive && data.cFileName[0] != '.')
                    Scan(dir + data.cFileName + "/*", recursive);
            }
            else
                m_names.push_back(prefix + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }

    int DirectoryArchive::GetCount()
    {
        return static_cast<int>(m_names.size());
    }

    short DirectoryArchive::FindFile(String pattern, short last)
    {
        assert(-1 <= last && last < GetCount());
        return FindMatch(pattern, last, GetCount(), [this](int i) -> const char* { return m_names[i]; });
    }

    String DirectoryArchive::GetName(short index)
    {
        assert(index >= 0 && index < GetCount());
        return m_names[index];
    }

    File* DirectoryArchive::OpenFile(short index)
    {
        assert(index >= 0 && index < GetCount());
        char path[MAX_PATH];
        VCHECK(PathCombineA(path, m_root, m_names[index])) << m_root << m_names[index] << " : path too long.";
        return new Win32File(path);
    }
}
