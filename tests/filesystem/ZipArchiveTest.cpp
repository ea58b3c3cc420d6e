/*
 * Builds small zip files in a scratch directory, some of them deliberately damaged, and checks
 * what ZipArchive lists, finds and opens, and the texts of its errors. Writers that fill an
 * archive stand in their own block, so they are gone before the file is spoilt, cut or opened. An
 * error text can have several lines: Head takes the first, which the tests compare whole, and the
 * later ones are searched for the failing call and the reason.
 */
#include "ArchiveWriters.h"
#include "FsTestSupport.h"
#include "ScratchDir.h"

#include "core/Exceptions.h"
#include "filesystem/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <zlib.h>

using namespace Vandrel;

namespace
{
    // Starts from 0, as the checksum stored with a zip entry does, so AddRaw can be given either
    // the right value or one with a bit flipped.
    uint32_t Crc(const std::string& data)
    {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    }

    // Overwrites the first occurrence of 'signature' at or after 'from'.
    void Spoil(const std::string& path, const std::string& signature, size_t from = 0)
    {
        std::string bytes = ReadFileBytes(path);
        const size_t at = bytes.find(signature, from);
        // A failed assertion here leaves only Spoil; the calling test goes on with the file
        // unspoilt.
        ASSERT_NE(at, std::string::npos);
        // The signatures passed in are four bytes long, like the replacement, so the file keeps
        // its length and the offsets stored in it still point to the right places.
        bytes.replace(at, signature.size(), "XXXX");
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Without a line break, find gives npos and the whole text comes back.
    std::string Head(const std::string& text) { return text.substr(0, text.find('\n')); }
}

TEST(ZipArchive, ListsFilesWithoutDirectoryEntries)
{
    ScratchDir dir;
    const std::string path = dir / "data.zip";
    {
        ZipWriter zip(path);
        zip.Add("maps/", "");
        zip.Add("maps/a.bsp", std::string(5000, 'b'));
        zip.Add("readme.txt", "read me", 0);
    }
    ZipArchive archive(path.c_str());
    ASSERT_EQ(archive.GetCount(), 2);
    EXPECT_EQ(archive.GetName(0), String("maps/a.bsp"));
    EXPECT_EQ(archive.GetName(1), String("readme.txt"));
    // The second argument is the index to search after, so -1 starts with the first entry. The
    // directory "maps/" takes no index, which makes maps/a.bsp number 0.
    EXPECT_EQ(archive.FindFile("MAPS/*.BSP", -1), 0);
    EXPECT_EQ(archive.FindFile("*", 0), 1);
    EXPECT_EQ(archive.FindFile("*", 1), -1);

    std::unique_ptr<File> file(archive.OpenFile(0));
    EXPECT_EQ(file->GetSize(), 5000u);
    // Declared after the file, so the mapping is destroyed before it.
    std::unique_ptr<FileMapping> mapping(file->CreateMapping());
    EXPECT_EQ(std::string(static_cast<const char*>(mapping->GetData()), 5000), std::string(5000, 'b'));
    EXPECT_EQ(ReadAll(archive.OpenFile(1)), "read me");
    EXPECT_EQ(ReadAll(archive.OpenFile(0)), std::string(5000, 'b')) << "entries open again";
}

TEST(ZipArchive, EntriesThatDifferOnlyInCaseOpenTheirOwnData)
{
    ScratchDir dir;
    const std::string path = dir / "case.zip";
    {
        ZipWriter zip(path);
        zip.Add("Readme.txt", "first");
        zip.Add("README.TXT", "second, longer");
        zip.Add("readme.txt", "third");
    }
    ZipArchive archive(path.c_str());
    ASSERT_EQ(archive.GetCount(), 3);
    const char* expected[] = {"first", "second, longer", "third"};
    // Each search goes on after the previous hit, so found runs through 0, 1 and 2. The three
    // texts differ, so an archive that opened entries by a case-blind name instead of by index
    // would return the wrong one.
    short found = -1;
    for (const char* text : expected)
    {
        found = archive.FindFile("readme.txt", found);
        ASSERT_NE(found, -1);
        EXPECT_EQ(ReadAll(archive.OpenFile(found)), text);
    }
}

TEST(ZipArchive, RefusesArchivesItCannotList)
{
    ScratchDir dir;
    // minizip cannot open a bare 22-byte end record; behind one byte of something else (as a
    // self-extracting stub would stand) the same empty zip opens and is refused for having no files.
    const std::string bare = dir / "bare.zip";
    ZipWriter(bare).Close();
    EXPECT_EQ(ReadFileBytes(bare).size(), 22u);
    const std::string empty = dir.Write("empty.zip", ReadFileBytes(bare).insert(0, 1, '#'));

    const std::string onlyDirectories = dir / "dirs.zip";
    {
        ZipWriter zip(onlyDirectories);
        zip.Add("maps/", "");
    }

    const std::string truncated = dir / "truncated.zip";
    {
        ZipWriter zip(truncated);
        zip.Add("a.txt", std::string(3000, 'a'), 0);
    }
    // The central directory and the end record stand at the end of a zip, so the cut removes both.
    // The file has to be longer than 1000 bytes before this, as resize_file would otherwise
    // lengthen it.
    std::filesystem::resize_file(truncated, 1000);

    const std::string garbage = dir.Write("garbage.qjv", std::string(400, 'g'));

    const std::string badCentral = dir / "central.zip";
    {
        ZipWriter zip(badCentral);
        zip.Add("a.txt", "a");
        zip.Add("b.txt", "b");
    }
    const std::string central = "PK\x01\x02";
    // Starting one byte past the first central header makes Spoil hit the second. The end record
    // and the first header stay intact, so the archive opens and the failure comes only while its
    // entries are being listed.
    Spoil(badCentral, central, ReadFileBytes(badCentral).find(central) + 1);

    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(empty.c_str()); })), empty + " has no files.");
    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(bare.c_str()); })), "Could not open " + bare + ".");
    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(truncated.c_str()); })), "Could not open " + truncated + ".");
    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(garbage.c_str()); })), "Could not open " + garbage + ".");
    const std::string missing = dir / "missing.zip";
    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(missing.c_str()); })), "Could not open " + missing + ".");
    const std::string text = ErrorOf([&] { ZipArchive zip(badCentral.c_str()); });
    EXPECT_EQ(Head(text), badCentral);
    EXPECT_TRUE(Contains(text, "\nUnzip function failed in ")) << text;
    EXPECT_TRUE(Contains(text, "\nBad zip file.")) << text;

    // An archive that holds only directories is accepted with a count of 0, unlike the zip without
    // entries above. The "has no files" refusal therefore cannot depend on the count left after
    // directories are dropped.
    ZipArchive dirs(onlyDirectories.c_str());
    EXPECT_EQ(dirs.GetCount(), 0);
}

TEST(ZipArchive, RefusesMoreEntriesThanHandlesCanName)
{
    ScratchDir dir;
    // One byte of stub, then an end record that claims 40000 entries in an empty central directory.
    std::string bytes = "#PK\x05\x06";
    // After the signature come two 2-byte disk numbers, the two entry counts, and then the size
    // and offset of the central directory and the comment length, all zero. That is 4 + 4 + 4 + 10
    // = 22 bytes. The counts are little-endian: 40 9c is 0x9c40, or 40000, more than the 32767 a
    // short index can reach.
    bytes.append(4, '\0');
    bytes += "\x40\x9c\x40\x9c";   // 40000 on this disk and in all
    bytes.append(10, '\0');
    const std::string path = dir.Write("many.zip", bytes);
    EXPECT_EQ(Head(ErrorOf([&] { ZipArchive zip(path.c_str()); })), path + " has too many files.");
}

TEST(ZipArchive, BrokenEntries)
{
    ScratchDir dir;
    const std::string path = dir / "entries.zip";
    const std::string good = "good data";
    {
        ZipWriter zip(path);
        // AddRaw takes the CRC and size to declare apart from the data, so they can disagree with
        // it: wrongcrc.txt has one CRC bit flipped, and short.txt declares 19 bytes but holds 9.
        zip.AddRaw("first.txt", "spoilt", Crc("spoilt"), 6);
        zip.AddRaw("wrongcrc.txt", good, Crc(good) ^ 1, static_cast<uint32_t>(good.size()));
        zip.AddRaw("short.txt", good, Crc(good), static_cast<uint32_t>(good.size() + 10));
    }
    // Listing uses the central directory, which is left alone, so the archive still counts three
    // entries and only opening entry 0 fails.
    Spoil(path, "PK\x03\x04");   // the first entry's local header
    ZipArchive archive(path.c_str());
    ASSERT_EQ(archive.GetCount(), 3);

    // A wrong CRC is handed out as read.
    EXPECT_EQ(ReadAll(archive.OpenFile(1)), good);

    // The delete matters only if the opening unexpectedly succeeds; the file is then released and
    // the empty error text fails the checks below.
    const std::string bad = ErrorOf([&] { delete archive.OpenFile(0); });
    EXPECT_EQ(Head(bad), "first.txt");
    EXPECT_TRUE(Contains(bad, "\nUnzip function failed in ")) << bad;
    EXPECT_EQ(bad.substr(bad.rfind('\n')), "\nBad zip file.");

    const std::string size = ErrorOf([&] { delete archive.OpenFile(2); });
    EXPECT_EQ(Head(size), "short.txt in zip has bad file size.");
    EXPECT_TRUE(Contains(size, "Expression 'read == size' failed in ")) << size;

    // The archive stays usable after failed openings.
    EXPECT_EQ(ReadAll(archive.OpenFile(1)), good);
}

TEST(ZipException, TextsOfTheUnzipCodes)
{
    // In minizip, 0 stands for both success and end of file, and the text given is the one for end
    // of file. The last two codes have no text, so what() ends right after the line break.
    struct Case
    {
        int code;
        const char* text;
    } cases[] = {{-100, "End of list of file."}, {-1, "File system error."},  {0, "End of file."},
                 {-102, "Parameter error."},     {-103, "Bad zip file."},     {-104, "Internal error."},
                 {-105, "CRC error."},           {-2, ""},                    {5, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZipErrorString(c.code), String(c.text)) << c.code;
        EXPECT_EQ(std::string(ZipException("message", c.code).what()), std::string("message\n") + c.text);
    }
}
