/*
 * Lists a directory by wildcard from a snapshot. FindFirstFileA reads the whole directory, keeps
 * the entries that match and that Describe accepts, sorts them and returns the first along with a
 * handle. FindNextFileA hands out the rest from the stored list, so later changes on disk do not
 * show up in it, and FindClose drops the list through the shared handle table.
 */
#include "platform/win32_files.h"

#include "FilesInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
    // The items of one listing, sorted, handed out one by one.
    struct FindObject : KernelObject
    {
        std::vector<WIN32_FIND_DATAA> items;
        size_t next = 0;
    };

    FILETIME ToFileTime(const timespec& time)
    {
        // 100-nanosecond intervals since 1601-01-01.
        const unsigned long long ticks =
            (static_cast<unsigned long long>(time.tv_sec) + 11644473600ull) * 10000000ull + time.tv_nsec / 100;
        // The 64-bit count is split into low and high halves; Unix time 0 becomes
        // 116444736000000000 ticks before the split.
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    }

    bool ListedBefore(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b)
    {
        // Names that differ only in case fall back to byte order, "README" before "readme", so the
        // result does not depend on the order readdir happens to give.
        const int noCase = ::strcasecmp(a.cFileName, b.cFileName);
        return noCase != 0 ? noCase < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
    }

    // Fills data for one directory item; false for items a listing leaves out (symbolic links to
    // directories, dangling links, names too long for the record).
    bool Describe(int dirFd, const char* name, WIN32_FIND_DATAA& data)
    {
        // The closing zero needs room too, so a name of MAX_PATH characters is already too long.
        const size_t length = std::strlen(name);
        if (length >= MAX_PATH)
            return false;
        struct stat link, info;
        // The first call looks at the entry itself, the second at what it points to. A dangling
        // link fails the second, and comparing both results reveals a link to a directory. A link
        // to a file is listed with the size and times of its target.
        if (::fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || ::fstatat(dirFd, name, &info, 0) != 0)
            return false;
        if (S_ISLNK(link.st_mode) && S_ISDIR(info.st_mode))
            return false;
        data = WIN32_FIND_DATAA();
        if (S_ISDIR(info.st_mode))
            data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        else
        {
            data.dwFileAttributes = (info.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
            const unsigned long long size = static_cast<unsigned long long>(info.st_size);
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size);
        }
        // stat gives no creation time here, so the time of the last status change fills the field.
        data.ftCreationTime = ToFileTime(info.st_ctim);
        data.ftLastAccessTime = ToFileTime(info.st_atim);
        data.ftLastWriteTime = ToFileTime(info.st_mtim);
        std::memcpy(data.cFileName, name, length + 1);
        return true;
    }
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string given = ForwardSlashes(pattern);
    const size_t slash = given.rfind('/');
    std::string dir = slash == std::string::npos ? "." : given.substr(0, slash);
    if (slash == 0)
        dir = "/";
    std::string namePattern = slash == std::string::npos ? given : given.substr(slash + 1);
    if (namePattern.empty())
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    // Taken literally, "*.*" would demand a dot and miss names without one; on Windows it means
    // every name.
    if (namePattern == "*.*")
        namePattern = "*";

    DIR* listing = ::opendir(NativePath(dir.c_str()).c_str());
    if (!listing)
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno),
                    INVALID_HANDLE_VALUE);
    auto* find = new FindObject;
    WIN32_FIND_DATAA item;
    while (const dirent* entry = ::readdir(listing))
        if (MatchNameNoCase(namePattern.c_str(), entry->d_name) && Describe(::dirfd(listing), entry->d_name, item))
            find->items.push_back(item);
    ::closedir(listing);
    if (find->items.empty())
    {
        // The object is not registered yet, so it is deleted directly and not through CloseHandle.
        delete find;
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    std::sort(find->items.begin(), find->items.end(), ListedBefore);
    *data = find->items[0];
    // Item 0 has just gone out with the handle.
    find->next = 1;
    return RegisterKernelObject(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data)
{
    FindObject* find = KernelObjectOf<FindObject>(handle);
    if (!find)
        return FALSE;
    if (!data)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (find->next >= find->items.size())
        return Fail(ERROR_NO_MORE_FILES, FALSE);
    *data = find->items[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // CloseHandle accepts a live handle of whatever type, so the type is checked first; otherwise
    // this call could close a file or a mapping.
    if (!KernelObjectOf<FindObject>(handle))
        return FALSE;
    return CloseHandle(handle);
}
