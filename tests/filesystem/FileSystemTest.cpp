/*
 * Exercises the FileSystem as a search path over mounted archives. Tests lay out files in a
 * scratch directory, make it the working directory so that relative mount names resolve, then
 * mount archives and look names up. Mount order sets both priority and the archive number carried
 * in each handle, and passing a handle back to FindFile continues the search behind it. Failed
 * mounts and the one-instance rule are covered as well.
 */
#include "ArchiveWriters.h"
#include "FsTestSupport.h"
#include "ScratchDir.h"

#include "core/Exceptions.h"
#include "filesystem/FileSystem.h"
#include "platform/win32_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>

using namespace Vandrel;

namespace
{
    // Makes the scratch directory the working directory while it lives.
    class InDirectory
    {
    public:
        // Declare it after the ScratchDir: locals are destroyed in reverse order, so the old
        // working directory is restored before the scratch directory object goes away.
        explicit InDirectory(const std::string& dir)
        {
            GetCurrentDirectoryA(sizeof(m_saved), m_saved);
            EXPECT_TRUE(SetCurrentDirectoryA(dir.c_str()));
        }
        ~InDirectory() { SetCurrentDirectoryA(m_saved); }

    private:
        char m_saved[4096];
    };

    // "Data" with loose files and "Data/data.qjv" with packed copies, as the engine mounts them.
    void MakeData(const ScratchDir& dir)
    {
        // "wall.tga" exists loose and packed with different text, so the contents tell which copy
        // was opened. "title.bmp" is only packed and "wall.wal" only loose.
        dir.Write("Data/textures/wall.tga", "loose wall");
        dir.Write("Data/textures/wall.wal", "loose wal");
        ZipWriter zip(dir / "Data/data.qjv");
        zip.Add("textures/wall.tga", "packed wall");
        zip.Add("pics/title.bmp", "packed title");
    }

    // A handle holds the archive number in its upper 16 bits and the entry index in the lower 16.
    // For example (1 << 16) | 5 is 65541, and shifting it right by 16 gives archive 1.
    short ArchiveOf(FileHandle handle) { return static_cast<short>(handle >> 16); }
}

TEST(FileSystem, WithNoArchiveNothingIsFoundAndNamesArePlainPaths)
{
    ScratchDir dir;
    dir.Write("x.txt", "plain");
    InDirectory in(dir.Path());
    FileSystem fs;
    for (const char* pattern : {"*", "x.txt", "", "?"})
        EXPECT_EQ(fs.FindFile(pattern), -1) << pattern;
    // With nothing mounted, OpenFile by name falls back to the disk relative to the working
    // directory, again without regard to case.
    EXPECT_EQ(ReadAll(fs.OpenFile(String("x.txt"))), "plain");
    EXPECT_EQ(ReadAll(fs.OpenFile(String("X.TXT"))), "plain");
    // The delete only matters if the call unexpectedly succeeds: the returned file belongs to the
    // caller and would leak otherwise.
    const std::string text = ErrorOf([&] { delete fs.OpenFile(String("none.txt")); });
    EXPECT_EQ(text.substr(0, text.find(" failed in ")), "none.txt\nExpression 'm_handle != INVALID_HANDLE_VALUE'");
    EXPECT_THROW(delete fs.OpenFile(String("none.txt")), Win32Exception);
}

TEST(FileSystem, LooseFilesWinOverPackedCopies)
{
    ScratchDir dir;
    MakeData(dir);
    InDirectory in(dir.Path());
    FileSystem fs;
    fs.AddArchive("Data");
    fs.AddArchive("Data/data.qjv");

    const FileHandle loose = fs.FindFile("textures/wall.tga");
    ASSERT_NE(loose, -1);
    EXPECT_EQ(ArchiveOf(loose), 0);
    // Continuing from the loose match leaves archive 0, which has no second match, and moves on to
    // archive 1.
    const FileHandle packed = fs.FindFile("textures/wall.tga", loose);
    ASSERT_NE(packed, -1);
    EXPECT_EQ(ArchiveOf(packed), 1);
    EXPECT_EQ(fs.FindFile("textures/wall.tga", packed), -1);

    EXPECT_EQ(ReadAll(fs.OpenFile(loose)), "loose wall");
    EXPECT_EQ(ReadAll(fs.OpenFile(packed)), "packed wall");
    EXPECT_EQ(ReadAll(fs.OpenFile(String("TEXTURES/WALL.TGA"))), "loose wall");
    EXPECT_EQ(ReadAll(fs.OpenFile(String("pics/title.*"))), "packed title");
    // Archive 0 has no "pics" folder, so the search falls through to the packed entry.
    EXPECT_EQ(fs.GetName(fs.FindFile("pics/*")), String("pics/title.bmp"));
    EXPECT_EQ(fs.GetName(loose), String("textures/wall.tga"));
}

TEST(FileSystem, EnumeratesEveryMatchArchiveByArchive)
{
    ScratchDir dir;
    MakeData(dir);
    InDirectory in(dir.Path());
    FileSystem fs;
    fs.AddArchive("Data");
    fs.AddArchive("Data/data.qjv");
    std::vector<std::pair<short, std::string>> found;
    // The usual enumeration loop: the same pattern must be passed each time, with the last handle
    // as the place to resume.
    for (FileHandle h = fs.FindFile("*wall*"); h != -1; h = fs.FindFile("*wall*", h))
        found.emplace_back(ArchiveOf(h), fs.GetName(h).GetString());
    const std::vector<std::pair<short, std::string>> expected = {
        {0, "textures/wall.tga"}, {0, "textures/wall.wal"}, {1, "textures/wall.tga"}};
    EXPECT_EQ(found, expected);
}

TEST(FileSystem, ArchiveKindsByExtensionOrDirectory)
{
    ScratchDir dir;
    dir.MakeDir("Data");
    PakWriter pak;
    // Seven entries let the test open index 5 by a handle it composes itself, without a search.
    for (int i = 0; i < 7; ++i)
        pak.Add("entry" + std::to_string(i) + ".txt", "pak entry " + std::to_string(i));
    pak.Write(dir / "Data/Extra.PAK");
    {
        ZipWriter zip(dir / "Data/more.ZIP");
        zip.Add("zipped.txt", "zipped");
    }
    dir.Write("notes.txt", "notes");
    InDirectory in(dir.Path());
    FileSystem fs;
    fs.AddArchive("Data");
    fs.AddArchive("Data/Extra.PAK");
    fs.AddArchive("Data/more.ZIP");

    // Archive 1 is the pak, because "Data" was mounted first as archive 0. Upper-case extensions
    // are accepted too.
    EXPECT_EQ(ReadAll(fs.OpenFile((1 << 16) | 5)), "pak entry 5");
    EXPECT_EQ(fs.FindFile("zipped.txt"), (2 << 16) | 0);
    // The directory archive lists the pak and zip files themselves.
    EXPECT_EQ(ArchiveOf(fs.FindFile("extra.pak")), 0);

    // In turn: an existing file of an unsupported kind, a name that does not exist, and an unknown
    // extension inside a real directory. Each gives the same message.
    for (const char* path : {"notes.txt", "missing", "Data/data.rar"})
    {
        const std::string text = ErrorOf([&] { fs.AddArchive(path); });
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  std::string("Could not determine archive type from extension or archive type not supported: ") + path);
    }
}

TEST(FileSystem, AFailedMountLeavesTheSearchOrderAsItWas)
{
    ScratchDir dir;
    dir.Write("bad.pak", "NOPE and more bytes");
    dir.Write("bad.zip", "not a zip at all");
    dir.Write("good/file.txt", "good");
    InDirectory in(dir.Path());
    FileSystem fs;
    EXPECT_THROW(fs.AddArchive("bad.pak"), Exception);
    EXPECT_THROW(fs.AddArchive("bad.zip"), Exception);
    EXPECT_THROW(fs.AddArchive("missing.qjv"), Exception);
    fs.AddArchive("good");
    const FileHandle handle = fs.FindFile("file.txt");
    // Handle 0 is archive 0, entry 0. Had one of the three failed mounts kept its slot, the
    // archive number would be higher and the handle at least 65536.
    EXPECT_EQ(handle, 0) << "the good archive is the first one mounted";
    EXPECT_EQ(fs.FindFile("*", handle), -1);
}

#ifndef NDEBUG
// The guard is the assertion: only a configuration with assertions can show it at work.
TEST(SingletonDeathTest, OnlyASecondLiveInstanceOfOneClassFailsTheAssertion)
{
    // Singleton<Other> is a different template instantiation from the one behind FileSystem, so
    // each class has its own guard.
    struct Other : Singleton<Other>
    {
    };
    // Made again once the first is gone, and beside an instance of another class: the process
    // runs on to its end.
    EXPECT_EXIT(
        {
            {
                FileSystem first;
            }
            FileSystem second;
            Other other;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // This instance lives in the parent process. The statement below runs in a child process,
    // which dies on the second construction while the parent goes on.
    FileSystem first;
    EXPECT_DEATH({ FileSystem second; }, "Improper use of Singleton class. Only 1 object can be instantiated.");
}
#endif
