/*
 * Verifies reading of PAK files, both well formed and damaged. A PakWriter builds the image in
 * memory, individual fields are overridden to damage it, and the result is written to disk and
 * opened with PakArchive. Good archives must list their entries in order and open each as a
 * separate byte range. Bad ones must be refused in the constructor with a message that names the
 * file and the reason.
 */
#include "ArchiveWriters.h"
#include "FsTestSupport.h"
#include "ScratchDir.h"

#include "core/Exceptions.h"
#include "filesystem/PakArchive.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vandrel;

namespace
{
    // Each entry is filled with its own digit and has its own length, so a wrong offset or size
    // shows up in the contents.
    PakWriter ThreeEntries()
    {
        PakWriter pak;
        pak.Add("maps/one.bsp", std::string(100, '1'));
        pak.Add("textures/two.wal", std::string(50, '2'));
        pak.Add("sound/three.wav", std::string(70, '3'));
        return pak;
    }

    // Keeps the readable part of an error and drops the failed expression and all that follows it.
    std::string Head(const std::string& text) { return text.substr(0, text.find("\nExpression")); }
}

TEST(PakArchive, ListsAndOpensEntriesAsRanges)
{
    ScratchDir dir;
    const std::string path = dir / "good.pak";
    ThreeEntries().Write(path);
    PakArchive pak(path.c_str());
    ASSERT_EQ(pak.GetCount(), 3);
    EXPECT_EQ(pak.GetName(1), String("textures/two.wal"));
    EXPECT_EQ(pak.FindFile("TEXTURES/*", -1), 1);
    // Index 2 is the last entry, so nothing is left to find after it.
    EXPECT_EQ(pak.FindFile("*", 2), -1);

    // A range never shows its neighbours' bytes, and two entries can be read alternately.
    std::unique_ptr<File> one(pak.OpenFile(0));
    std::unique_ptr<File> two(pak.OpenFile(1));
    EXPECT_EQ(one->GetSize(), 100u);
    EXPECT_EQ(two->GetSize(), 50u);
    std::string a, b;
    char buffer[30];
    // "one" delivers 30, 30, 30 and 10 bytes, while "two" delivers 30 and 20 and then nothing in
    // the remaining rounds. Reading past its end must stay harmless.
    while (unsigned n = one->Read(buffer, 30))
    {
        a.append(buffer, n);
        b.append(buffer, two->Read(buffer, 30));
    }
    EXPECT_EQ(a, std::string(100, '1'));
    EXPECT_EQ(b, std::string(50, '2'));
    EXPECT_EQ(ReadAll(pak.OpenFile(2)), std::string(70, '3'));
}

TEST(PakArchive, DirectoryLengths)
{
    ScratchDir dir;
    // A directory record takes 64 bytes and an incomplete one at the end is ignored: 130 / 64
    // gives 2 entries with 2 bytes left over.
    struct Case
    {
        uint32_t dirLength;
        int count;
    } cases[] = {{0, 0}, {63, 0}, {64, 1}, {130, 2}, {192, 3}};
    for (const Case& c : cases)
    {
        PakWriter pak = ThreeEntries();
        pak.m_dirLength = c.dirLength;
        const std::string path = dir / "lengths.pak";
        pak.Write(path);
        PakArchive archive(path.c_str());
        EXPECT_EQ(archive.GetCount(), c.count) << c.dirLength;
    }
}

TEST(PakArchive, RefusesBrokenFiles)
{
    ScratchDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string error;
    };
    PakWriter badId = ThreeEntries();
    badId.m_id = "PAKC";
    PakWriter dirPastEnd = ThreeEntries();
    // Claims four records where only three exist.
    dirPastEnd.m_dirLength = 4 * 64;
    PakWriter dirFarAway = ThreeEntries();
    // Adding the 192 directory bytes to this offset wraps in 32 bits to 0xB0, so the bounds check
    // must not rely on a 32-bit sum.
    dirFarAway.m_dirOffset = 0xFFFFFFF0u;
    PakWriter hugeDir;
    // A multiple of 64, so the length fails for its size and not for a partial record.
    hugeDir.m_dirLength = 0xFFFFFFC0u;
    PakWriter entryPastEnd;
    entryPastEnd.Add("a.txt", "aaaa");
    std::string entryBytes = entryPastEnd.Bytes();
    // The 12-byte header and 4 data bytes put the directory record at 16. Within the record the
    // name takes 56 bytes, then come the data offset at 56 and the size at 60.
    PakWriter::PutU32(entryBytes.data() + 16 + 60, 100);   // the file ends 68 bytes after the data
    PakWriter entryWraps;
    entryWraps.Add("b.txt", "bbbb");
    std::string wrapBytes = entryWraps.Bytes();
    // Offset 0xFFFFFFFF plus size 2 wraps to 1 in 32 bits, which would look like a valid end.
    PakWriter::PutU32(wrapBytes.data() + 16 + 56, 0xFFFFFFFFu);
    PakWriter::PutU32(wrapBytes.data() + 16 + 60, 2);
    PakWriter longName;
    // A name of 56 characters fills the whole field and leaves no room for the terminating zero.
    longName.Add(std::string(56, 'n'), "x");

    const std::string path = dir / "bad.pak";
    // The explicit length in the "short" case keeps the zero bytes, which a plain C string would
    // drop. That image ends before the header is complete.
    const Case cases[] = {
        {"bad id", badId.Bytes(), path + " has bad PAK header."},
        {"short", std::string("PACK\0\0\0", 7), path + " has bad PAK header."},
        {"empty", "", path + " has bad PAK header."},
        {"directory past the end", dirPastEnd.Bytes(), path + " has a bad directory: it reaches past the end of the file."},
        {"directory far away", dirFarAway.Bytes(), path + " has a bad directory: it reaches past the end of the file."},
        {"huge directory", hugeDir.Bytes(), path + " has a bad directory: it reaches past the end of the file."},
        {"entry past the end", entryBytes, path + " has a bad entry: a.txt reaches past the end of the file."},
        {"entry wraps", wrapBytes, path + " has a bad entry: b.txt reaches past the end of the file."},
        {"name without end", longName.Bytes(), path + " has an entry whose name has no end: " + std::string(56, 'n')},
    };
    for (const Case& c : cases)
    {
        // Every case overwrites the same file, which is why the expected texts can all use one
        // path.
        dir.Write("bad.pak", c.bytes);
        EXPECT_EQ(Head(ErrorOf([&] { PakArchive pak(path.c_str()); })), c.error) << c.name;
    }
}

TEST(PakArchive, RefusesMoreEntriesThanHandlesCanName)
{
    ScratchDir dir;
    PakWriter pak;
    // 32768 records are one more than the largest short, 32767, can index. The zero-filled tail
    // supplies all the directory bytes, so the archive is refused for its count and not for
    // reaching past the end.
    pak.m_dirOffset = 12;
    pak.m_dirLength = 32768 * 64;
    pak.m_tail = std::string(32768 * 64, '\0');
    const std::string path = dir / "many.pak";
    pak.Write(path);
    EXPECT_EQ(Head(ErrorOf([&] { PakArchive archive(path.c_str()); })), path + " has too many files.");
}

TEST(PakArchive, MissingFileIsAnOperatingSystemError)
{
    ScratchDir dir;
    const std::string path = dir / "none.pak";
    // The exception type separates a failed open from a file with bad contents.
    EXPECT_THROW(PakArchive pak(path.c_str()), Win32Exception);
}
