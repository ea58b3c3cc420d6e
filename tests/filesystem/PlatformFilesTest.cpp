/*
 * Tests the Win32-style file functions as they behave on a POSIX file system. Names are matched
 * without regard to case and with either kind of slash, and failures are reported through the
 * last-error value, so tests read it right after the failing call. Opened handles feed the
 * reading, seeking and mapping calls, while search handles feed the listings. Expected values
 * follow Win32 conventions for return codes, alignment and path handling. Tests that need files
 * create them in a scratch directory.
 */
#include "ScratchDir.h"

#include "platform/win32_error.h"
#include "platform/win32_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // At the end of a file ReadFile succeeds with a count of zero, so the loop has to check both
    // the result and the count.
    std::string ReadAll(HANDLE file)
    {
        std::string text;
        char buffer[64];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read)
            text.append(buffer, read);
        return text;
    }

    // Returns INVALID_HANDLE_VALUE on failure, which is not a null pointer. The caller closes the
    // handle.
    HANDLE Open(const std::string& name)
    {
        return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    // Gives the names in the order the search delivers them. A search that cannot start gives an
    // empty list, so tests that care about the cause call FindFirstFileA themselves.
    std::vector<std::string> List(const std::string& pattern)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        // Checked before FindClose, because a later call could replace the last-error value.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return names;
    }
}

TEST(PlatformFiles, NamesResolveWithoutRegardToCaseAndBackslashes)
{
    ScratchDir dir;
    dir.Write("Data/Shaders/Face.fx", "face");
    const std::string spellings[] = {
        dir / "Data/Shaders/Face.fx", dir / "data/shaders/face.fx", dir / "DATA\\SHADERS\\FACE.FX",
        dir / "data\\Shaders/face.FX",
    };
    for (const std::string& name : spellings)
    {
        HANDLE file = Open(name);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(ReadAll(file), "face") << name;
        EXPECT_TRUE(CloseHandle(file));
        // The resolved path carries the spelling stored on disk, whatever the spelling asked for.
        EXPECT_EQ(NativePath(name.c_str()), dir / "Data/Shaders/Face.fx");
    }
    // Uses the same name lookup but returns a C stream, to be closed with fclose and not with
    // CloseHandle.
    std::FILE* stream = NativeFileOpen((dir / "DATA/shaders/FACE.fx").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
}

TEST(PlatformFiles, ExactNameWinsAndUnresolvedRestIsKept)
{
    ScratchDir dir;
    // "a" and "A" have to be two separate directories, so this test needs a case-sensitive file
    // system.
    dir.Write("a/x.txt", "lower");
    dir.Write("A/x.txt", "upper");
    EXPECT_EQ(NativePath((dir / "A/x.txt").c_str()), dir / "A/x.txt");
    // Each component is resolved by itself: "a" matches exactly, then "X.TXT" falls back to the
    // match without case.
    EXPECT_EQ(NativePath((dir / "a/X.TXT").c_str()), dir / "a/x.txt");
    // Without an exact match the first case-insensitive match in byte order is taken.
    dir.Write("b/Q.txt", "1");
    dir.Write("b/q.TXT", "2");
    // Neither file is spelled "q.txt". "Q" (0x51) sorts before "q" (0x71), so "Q.txt" is taken.
    EXPECT_EQ(NativePath((dir / "b/q.txt").c_str()), dir / "b/Q.txt");
    // Once a component is not found, the rest keeps its case, but backslashes still become
    // slashes.
    EXPECT_EQ(NativePath((dir / "missing/Sub\\file").c_str()), dir / "missing/Sub/file");
    EXPECT_EQ(NativePath("relative\\Path"), "relative/Path");
}

TEST(PlatformFiles, OpenFailuresSetTheLastError)
{
    ScratchDir dir;
    dir.MakeDir("sub");
    // Tells apart a missing file in an existing directory, a missing directory, and a directory
    // opened as if it were a file.
    struct Case
    {
        std::string name;
        DWORD error;
    } cases[] = {
        {dir / "none.txt", ERROR_FILE_NOT_FOUND},
        {dir / "nodir/none.txt", ERROR_PATH_NOT_FOUND},
        {dir / "sub", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases)
    {
        // Cleared first, so that an error left by the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(Open(c.name), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // Starts at 7 to show that a failed read also resets the count to zero.
    DWORD read = 7;
    char byte;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &byte, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(read, 0u);
    // The address of a local variable is a non-null value that no open call returned, so it must
    // be refused as a handle.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(&byte)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(PlatformFiles, FilePointerAndSize)
{
    ScratchDir dir;
    HANDLE file = Open(dir.Write("f.bin", PatternBytes(300)));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Preset to 9 so the check proves that the upper half of the size is really written.
    DWORD high = 9;
    EXPECT_EQ(GetFileSize(file, &high), 300u);
    EXPECT_EQ(high, 0u);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 300);

    // The three origins in turn: 100 from the start, 100 - 10 = 90 from the current position, 300
    // - 20 = 280 from the end.
    EXPECT_EQ(SetFilePointer(file, 100, nullptr, FILE_BEGIN), 100u);
    EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_CURRENT), 90u);
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_END), 280u);
    char byte = 0;
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 1u);
    // The pattern repeats every 251 bytes, so byte 280 has the value 29. The cast avoids a signed
    // comparison.
    EXPECT_EQ(static_cast<unsigned char>(byte), 280u % 251);
    EXPECT_EQ(SetFilePointer(file, -1000, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Moving by zero only queries the position. It is 281 after the one-byte read, so the refused
    // seek changed nothing.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 281u);
    // With this pointer the distance is a 64-bit number in two halves, and the upper half must be
    // zero for a plain move to the end.
    LONG moveHigh = 0;
    EXPECT_EQ(SetFilePointer(file, 0, &moveHigh, FILE_END), 300u);
    ASSERT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
    // Reading at the end of the file is a success with no bytes, not an error.
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(PlatformFiles, MappingsAreAlignedAndBounded)
{
    ScratchDir dir;
    const std::string bytes = PatternBytes(200000);
    HANDLE file = Open(dir.Write("big.bin", bytes));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A maximum size of zero in both halves means the current size of the file.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The file may be closed while the mapping lives; the view may outlive the mapping handle.
    EXPECT_TRUE(CloseHandle(file));

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_EQ(info.dwAllocationGranularity % info.dwPageSize, 0u);

    // 4096 is a multiple of the usual page size but not of the 65536-byte granularity that view
    // offsets must follow.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 10), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    // From offset 65536 there are 134464 bytes left, and this asks for one more.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 200000 - 65536 + 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The upper offset half of 1 means 4 GiB, far beyond the file.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 1, 0, 1), nullptr);

    // A length of zero maps everything from the offset to the end: 200000 - 131072 = 68928 bytes.
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 131072, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_EQ(std::string(view, 200000 - 131072), bytes.substr(131072));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The first call ended the view, so its address is no longer known. The pointer must not be
    // read from here on.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(PlatformFiles, EmptyFileCannotBeMapped)
{
    ScratchDir dir;
    HANDLE file = Open(dir.Write("empty", ""));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(file);
}

TEST(PlatformFiles, ListingsAreSortedFilteredAndSkipDirectoryLinks)
{
    ScratchDir dir;
    dir.Write("d/beta.txt", "");
    dir.Write("d/Alpha.txt", "");
    dir.Write("d/gamma.TXT", "");
    dir.Write("d/delta.bin", "12345");
    dir.MakeDir("d/Sub");
    dir.Write("outside/file", "");
    // A link to a directory and a link with no target are left out of listings, while a link to a
    // file is listed under its own name.
    std::filesystem::create_directory_symlink(dir / "outside", dir / "d/linkdir");
    std::filesystem::create_symlink(dir / "d/beta.txt", dir / "d/linkfile.txt");
    std::filesystem::create_symlink(dir / "nowhere", dir / "d/dangling");

    // Sorted without regard to case: "linkfile.txt" comes before "Sub", although "S" precedes "l"
    // in byte order.
    EXPECT_EQ(List(dir / "d/*"), (std::vector<std::string>{".", "..", "Alpha.txt", "beta.txt", "delta.bin", "gamma.TXT",
                                                           "linkfile.txt", "Sub"}));
    EXPECT_EQ(List(dir / "D\\*.txt"), (std::vector<std::string>{"Alpha.txt", "beta.txt", "gamma.TXT", "linkfile.txt"}));
    // A pattern without wildcards finds the directory itself, not its contents, and reports the
    // stored spelling.
    EXPECT_EQ(List(dir / "d/sub"), (std::vector<std::string>{"Sub"}));

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir / "d/delta.*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
    // Only "Sub" matches "s*", which makes it a check of the directory flag.
    find = FindFirstFileA((dir / "d/s*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);

    EXPECT_EQ(FindFirstFileA((dir / "d/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    // An existing directory without a match and a directory that does not exist give different
    // errors.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((dir / "nodir/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(PlatformFiles, Attributes)
{
    ScratchDir dir;
    dir.Write("Data/file.txt", "x");
    EXPECT_TRUE(PathIsDirectoryA((dir / "data").c_str()));
    EXPECT_FALSE(PathIsDirectoryA((dir / "data/FILE.txt").c_str()));
    EXPECT_FALSE(PathIsDirectoryA((dir / "nothing").c_str()));
    EXPECT_TRUE(PathFileExistsA((dir / "DATA\\file.txt").c_str()));
    // INVALID_FILE_ATTRIBUTES has all bits set, so compare with it before testing a flag;
    // otherwise a missing path would pass for a directory.
    EXPECT_EQ(GetFileAttributesA((dir / "nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(GetFileAttributesA((dir / "Data").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(PlatformFiles, PathHelpers)
{
    // A dot in a directory part does not start an extension, so "a.b\\c" has none, and of several
    // dots the last one counts. "dir/" has nothing after its slash and comes back whole as the
    // file name.
    struct Case
    {
        const char* path;
        const char* extension;
        const char* fileName;
    } cases[] = {
        {"Data/data.qjv", ".qjv", "data.qjv"}, {"a.b\\c", "", "c"},     {"notes.txt", ".txt", "notes.txt"},
        {"dir/", "", "dir/"},                  {"x.tar.gz", ".gz", "x.tar.gz"}, {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(PathFindExtensionA(c.path), c.extension) << c.path;
        EXPECT_STREQ(PathFindFileNameA(c.path), c.fileName) << c.path;
    }

    char path[MAX_PATH] = "/a/b";
    // The return value points at the terminating zero of the result, hence the empty string. A
    // path that already ends in a slash is left alone, as the second call shows.
    EXPECT_STREQ(PathAddBackslashA(path), "");
    EXPECT_STREQ(path, "/a/b/");
    PathAddBackslashA(path);
    EXPECT_STREQ(path, "/a/b/");

    char combined[MAX_PATH];
    // The separator is added only where it is missing, and an absolute second part replaces the
    // first.
    EXPECT_STREQ(PathCombineA(combined, "/root/", "textures/wall.tga"), "/root/textures/wall.tga");
    EXPECT_STREQ(PathCombineA(combined, "/root", "x"), "/root/x");
    EXPECT_STREQ(PathCombineA(combined, "/root", "/abs"), "/abs");
    // 200 + 1 + 100 characters do not fit into MAX_PATH, which is 260.
    EXPECT_EQ(PathCombineA(combined, std::string(200, 'a').c_str(), std::string(100, 'b').c_str()), nullptr);
}

TEST(PlatformFiles, FullPathNamesAndCurrentDirectory)
{
    ScratchDir dir;
    dir.MakeDir("Data/sub");
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(saved), saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA((dir / "DATA").c_str()));
    char current[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(current), current), 0u);
    // Both sides are free of links in this form, so the comparison holds even if the scratch
    // directory is reached through one.
    EXPECT_EQ(std::filesystem::path(current), std::filesystem::canonical(dir / "Data"));

    char full[MAX_PATH];
    char* filePart = nullptr;
    const std::string base = current;
    // The path is worked out from the text alone: "/a/b/c" need not exist. Dots and double slashes
    // are folded, ".." at the root stays at the root, and a trailing separator is kept and means
    // there is no file part.
    struct Case
    {
        const char* name;
        std::string expected;
        const char* file;
    } cases[] = {
        {"sub", base + "/sub", "sub"},
        {"sub\\", base + "/sub/", nullptr},
        {"./sub/../x.txt", base + "/x.txt", "x.txt"},
        {"/a//b/./c", "/a/b/c", "c"},
        {"/..", "/", nullptr},
    };
    for (const Case& c : cases)
    {
        const DWORD length = GetFullPathNameA(c.name, MAX_PATH, full, &filePart);
        EXPECT_EQ(std::string(full), c.expected) << c.name;
        EXPECT_EQ(length, c.expected.size()) << c.name;
        if (c.file)
            EXPECT_STREQ(filePart, c.file) << c.name;
        else
            EXPECT_EQ(filePart, nullptr) << c.name;
    }
    char tiny[4];
    // When the buffer is too small the result is the size needed including the terminating zero:
    // the base, a slash, three letters and the zero add up to base + 5. On success, as above, the
    // zero is not counted.
    EXPECT_EQ(GetFullPathNameA("sub", sizeof(tiny), tiny, nullptr), base.size() + 5);

    EXPECT_FALSE(SetCurrentDirectoryA((dir / "none").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow and before the scratch directory object is destroyed.
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
}
