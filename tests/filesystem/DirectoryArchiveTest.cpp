/*
 * Checks how a DirectoryArchive turns a folder on disk into a numbered list of relative names.
 * Most tests build the same scratch tree, mount its "Data" folder and compare the listing, the
 * lookup results or the opened contents with fixed values. Others cover paths that cannot be
 * mounted and a folder with nothing in it. Indexes returned by FindFile feed GetName, OpenFile and
 * the next FindFile call.
 */
#include "FsTestSupport.h"
#include "ScratchDir.h"

#include "filesystem/DirectoryArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Vandrel;

namespace
{
    // Collects the names in index order, so a comparison with the result checks sorting as well as
    // content.
    std::vector<std::string> Names(Archive& archive)
    {
        std::vector<std::string> names;
        for (int i = 0; i < archive.GetCount(); ++i)
            names.push_back(archive.GetName(static_cast<short>(i)).GetString());
        return names;
    }

    // The dot directories and both links are traps: their contents must not show up in a listing.
    // "a/loop" points back at "Data", so a walk that followed it would go round in circles.
    void MakeTree(const ScratchDir& dir)
    {
        dir.Write("Data/textures/wall.tga", "tga");
        dir.Write("Data/textures/wall.wal", "wal");
        dir.Write("Data/a/b/c.x", "model");
        dir.Write("Data/.hidden", "hidden");
        dir.Write("Data/.svn/entries", "svn");
        dir.Write("Data/a/.git/config", "git");
        dir.Write("Data/notes.txt", "notes");
        dir.Write("Data/Zeta.txt", "zeta");
        dir.MakeDir("Data/empty");
        dir.Write("elsewhere/linked.txt", "linked");
        std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "Data/link");
        std::filesystem::create_directory_symlink(dir / "Data", dir / "Data/a/loop");
    }
}

TEST(DirectoryArchive, ListsTheTreeDepthFirstAndSkipsDotDirectories)
{
    ScratchDir dir;
    MakeTree(dir);
    DirectoryArchive archive((dir / "Data").c_str(), true);
    // Order ignores case: in plain byte order "Zeta.txt" would come before "a/b/c.x". The dot rule
    // applies to directories only, so ".hidden" stays, and "empty" adds no entry.
    EXPECT_EQ(Names(archive), (std::vector<std::string>{".hidden", "a/b/c.x", "notes.txt", "textures/wall.tga",
                                                        "textures/wall.wal", "Zeta.txt"}));
}

TEST(DirectoryArchive, NotRecursiveListsTheRootOnly)
{
    ScratchDir dir;
    MakeTree(dir);
    DirectoryArchive archive((dir / "Data").c_str(), false);
    EXPECT_EQ(Names(archive), (std::vector<std::string>{".hidden", "notes.txt", "Zeta.txt"}));
}

TEST(DirectoryArchive, FindsWithoutRegardToCaseAndOpensEntries)
{
    ScratchDir dir;
    MakeTree(dir);
    // Mounted under another spelling, with a trailing separator.
    DirectoryArchive archive((dir / "DATA\\").c_str(), true);
    // The second argument is the index after which the search goes on; -1 starts at the first
    // entry.
    const short c = archive.FindFile("A/B/C.X", -1);
    ASSERT_EQ(archive.GetName(c), String("a/b/c.x"));
    EXPECT_EQ(archive.FindFile("A/B/C.X", c), -1);
    EXPECT_EQ(ReadAll(archive.OpenFile(c)), "model");

    const short tga = archive.FindFile("textures/wall.*", -1);
    const short wal = archive.FindFile("textures/wall.*", tga);
    EXPECT_EQ(archive.GetName(tga), String("textures/wall.tga"));
    EXPECT_EQ(archive.GetName(wal), String("textures/wall.wal"));
    EXPECT_EQ(ReadAll(archive.OpenFile(wal)), "wal");
    EXPECT_EQ(archive.FindFile("textures/wall.*", wal), -1);
    EXPECT_EQ(archive.FindFile("*entries*", -1), -1);
}

TEST(DirectoryArchive, RefusesWhatIsNotADirectory)
{
    ScratchDir dir;
    const std::string file = dir.Write("notes.txt", "x");
    for (const std::string& path : {file, dir / "missing"})
    {
        const std::string text = ErrorOf([&] { DirectoryArchive archive(path.c_str(), true); });
        // The text is cut before " failed in " because a source position follows there.
        EXPECT_EQ(text.substr(0, text.find(" failed in ")),
                  path + " is not a directory.\nExpression 'PathIsDirectory(dir)'");
    }
}

TEST(DirectoryArchive, EmptyDirectoryHasNoEntries)
{
    ScratchDir dir;
    DirectoryArchive archive(dir.MakeDir("empty").c_str(), true);
    EXPECT_EQ(archive.GetCount(), 0);
    EXPECT_EQ(archive.FindFile("*", -1), -1);
}
