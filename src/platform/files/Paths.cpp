/*
 * Path handling between Win32 conventions and a case-sensitive file system. NativePath finds the
 * spelling that exists on disk, and the attribute queries, NativeFileOpen and SetCurrentDirectoryA
 * pass their names through it. The functions that find, append or combine parts work on the text
 * alone, and GetFullPathNameA resolves a name against the current directory without checking that
 * it exists.
 */
#include "platform/win32_files.h"

#include "FilesInternal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    bool IsSeparator(char c) { return c == '/' || c == '\\'; }

    // The name in dir that equals name without regard to case; the first in byte order when
    // several do. Empty when there is none.
    std::string FindNoCase(const std::string& dir, const std::string& name)
    {
        // A directory that cannot be opened gives the same empty result as one without a match.
        DIR* listing = ::opendir(dir.c_str());
        if (!listing)
            return std::string();
        std::string found;
        // readdir promises no order, so keeping the smallest match makes the choice repeatable:
        // "Data" wins over "data".
        while (const dirent* item = ::readdir(listing))
            if (::strcasecmp(item->d_name, name.c_str()) == 0 && (found.empty() || found > item->d_name))
                found = item->d_name;
        ::closedir(listing);
        return found;
    }

    std::string CurrentDirectory()
    {
        std::vector<char> buffer(256);
        // ERANGE means the buffer was too small, so it doubles from 256 until the path fits. On
        // other errors the result is empty and errno is left for the caller.
        while (!::getcwd(buffer.data(), buffer.size()))
        {
            if (errno != ERANGE)
                return std::string();
            buffer.resize(buffer.size() * 2);
        }
        return buffer.data();
    }

    // The result has two meanings. When the text fits, it is copied and its length without the
    // zero is returned; otherwise the buffer is left alone and the size needed, zero included, is
    // returned. "/home" needs 6: a buffer of 6 returns 5, one of 5 returns 6.
    DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer)
    {
        if (!buffer || bufferLength <= text.size())
            return static_cast<DWORD>(text.size() + 1);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
}

std::string ForwardSlashes(const char* path)
{
    // A null path counts as an empty one.
    std::string result(path ? path : "");
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

// Matches greedily with a single point of return. On a mismatch the last '*' takes one more
// character and matching resumes behind it; earlier stars need no second try. For "a*bc" and
// "abbc" the star first takes nothing, fails at the second 'b', then takes one 'b' and the rest
// fits.
bool MatchNameNoCase(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    while (*name)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    // The name is used up, so remaining stars match nothing, and anything else left in the pattern
    // is a mismatch.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// Builds the result one component at a time, each looked up in the directory built so far:
// "DATA\Sound.wav" becomes "data/sound.wav" if that is what exists. A path without a match still
// comes back, so the failure is reported by the call that uses it.
std::string NativePath(const char* path)
{
    const std::string given = ForwardSlashes(path);
    std::string result;
    size_t start = 0;
    if (!given.empty() && given[0] == '/')
    {
        result.push_back('/');
        start = 1;
    }
    bool resolving = true;
    while (start <= given.size())
    {
        size_t end = given.find('/', start);
        if (end == std::string::npos)
            end = given.size();
        std::string component = given.substr(start, end - start);
        if (!component.empty())
        {
            if (resolving && component != "." && component != "..")
            {
                struct stat info;
                // An exact spelling wins over other matches and spares the directory scan. lstat
                // does not follow links, so a link whose target is gone still counts as present.
                if (::lstat((result + component).c_str(), &info) != 0)
                {
                    const std::string match = FindNoCase(result.empty() ? "." : result, component);
                    // Nothing can exist below a missing component, so the rest is copied as given.
                    // A file about to be created thus keeps the caller's spelling.
                    if (match.empty())
                        resolving = false;
                    else
                        component = match;
                }
            }
            result += component;
        }
        // Repeated slashes shrink to one, "a//b" to "a/b", while a trailing slash is kept.
        if (end < given.size() && !result.empty() && result.back() != '/')
            result += '/';
        start = end + 1;
    }
    return result;
}

std::FILE* NativeFileOpen(const char* path, const char* mode)
{
    return std::fopen(NativePath(path).c_str(), mode);
}

DWORD GetFileAttributesA(LPCSTR name)
{
    struct stat info;
    // With a null name stat is never called and errno would be left over from something else, so
    // EINVAL is given instead.
    if (!name || ::stat(NativePath(name).c_str(), &info) != 0)
        return FailFromErrno(name ? errno : EINVAL, INVALID_FILE_ATTRIBUTES);
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (info.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL PathIsDirectoryA(LPCSTR path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // Success is the attribute's value and not TRUE, so callers should test for nonzero.
    return FILE_ATTRIBUTE_DIRECTORY;
}

BOOL PathFileExistsA(LPCSTR path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

LPSTR PathFindFileNameA(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* file = path;
    // A separator counts only when a name follows it, so "a/b/" gives "b/" and not an empty name.
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p) && p[1] && !IsSeparator(p[1]))
            file = p + 1;
    return const_cast<LPSTR>(file);
}

LPSTR PathFindExtensionA(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* dot = nullptr;
    const char* p = path;
    for (; *p; ++p)
    {
        // A dot in a directory name is not an extension, so each separator forgets it: "a.b/c" has
        // none. The result is then the closing zero and not null; of several dots the last one
        // counts.
        if (IsSeparator(*p))
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return const_cast<LPSTR>(dot ? dot : p);
}

LPSTR PathAddBackslashA(LPSTR path)
{
    if (!path)
        return nullptr;
    const size_t length = std::strlen(path);
    // On success the pointer returned is that of the closing zero, whether or not a separator was
    // added. An empty path stays empty, since a slash would turn it into the root.
    if (length == 0 || IsSeparator(path[length - 1]))
        return path + length;
    // The separator and the zero must both fit into a buffer of MAX_PATH, which the caller has to
    // provide.
    if (length + 1 >= MAX_PATH)
        return nullptr;
    path[length] = '/';
    path[length + 1] = 0;
    return path + length + 1;
}

LPSTR PathCombineA(LPSTR dest, LPCSTR dir, LPCSTR file)
{
    if (!dest || (!dir && !file))
        return nullptr;
    std::string result;
    // A file that begins with a separator replaces the directory altogether. The text is put
    // together in a string of its own, so dest may be the same buffer as dir or file.
    if (file && IsSeparator(file[0]))
        result = file;
    else
    {
        result = dir ? dir : "";
        if (!result.empty() && !IsSeparator(result.back()) && file && *file)
            result += '/';
        result += file ? file : "";
    }
    if (result.size() >= MAX_PATH)
    {
        dest[0] = 0;
        return nullptr;
    }
    std::memcpy(dest, result.c_str(), result.size() + 1);
    return dest;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!name || !*name)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    std::string given = ForwardSlashes(name);
    if (given[0] != '/')
        given = CurrentDirectory() + "/" + given;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= given.size())
    {
        size_t end = given.find('/', start);
        if (end == std::string::npos)
            end = given.size();
        const std::string part = given.substr(start, end - start);
        // ".." removes the part before it, and at the root it has no effect: "/a/../b" becomes
        // "/b", and so does "/../b".
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    // A trailing slash on the input survives, and a path with no parts left becomes the single
    // "/".
    const bool trailing = given.back() == '/' && !parts.empty();
    if (full.empty() || trailing)
        full += "/";
    const DWORD result = CopyOut(full, bufferLength, buffer);
    // Only a copied text returns exactly its length, so filePart is left alone when the buffer was
    // missing or too small. For "/a/b.txt" it points 8 - 5 = 3 characters in; a path ending in a
    // slash has no file part and gives null.
    if (filePart && result == full.size())
        *filePart = trailing || parts.empty() ? nullptr : buffer + full.size() - parts.back().size();
    return result;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    const std::string current = CurrentDirectory();
    if (current.empty())
        return FailFromErrno(errno, 0u);
    return CopyOut(current, bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // The directory belongs to the whole process, so relative names in other threads are resolved
    // against it as well.
    if (::chdir(NativePath(path).c_str()) != 0)
        return FailFromErrno(errno, FALSE);
    return TRUE;
}
