/*
 * Pins down the File contract for two sources: a file on disk, whole or limited to a byte range,
 * and a block of memory. Sizes, positions and seeks are relative to the start of the range, and a
 * read at the end delivers fewer bytes instead of failing. Mappings are compared with the original
 * bytes and do not depend on the read position. Refused seeks, failed opens and ReadExact are
 * checked by their error text.
 */
#include "FsTestSupport.h"
#include "ScratchDir.h"

#include "core/Exceptions.h"
#include "filesystem/MemoryFile.h"
#include "filesystem/Win32File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Vandrel;

namespace
{
    // The block is handed to the MemoryFile and no pointer to it is kept here. The caller owns the
    // returned object.
    MemoryFile* MakeMemoryFile(const std::string& bytes)
    {
        char* block = new char[bytes.size()];
        std::memcpy(block, bytes.data(), bytes.size());
        return new MemoryFile(block, static_cast<unsigned>(bytes.size()));
    }
}

TEST(Win32File, RangeFileStaysInsideItsRange)
{
    ScratchDir dir;
    const std::string path = dir.Write("f.bin", PatternBytes(200));
    // Covers bytes 100 to 149 of a 200-byte file, so there is real data on both sides that must
    // stay out of reach.
    Win32File file(path.c_str(), 100, 50);
    EXPECT_EQ(file.GetSize(), 50u);
    EXPECT_EQ(file.Tell(), 0);
    char buffer[80];
    EXPECT_EQ(file.Read(buffer, 80), 50u);
    // The second argument is the pattern position of the first byte, so this is what the file
    // holds from byte 100 on.
    EXPECT_EQ(std::string(buffer, 50), PatternBytes(50, 100));
    EXPECT_EQ(file.Read(buffer, 80), 0u);

    file.Seek(0, 2);
    EXPECT_EQ(file.Tell(), 50);
    // From position 50 of 50, the targets are 51, -1, 51 and 50 - 51 = -1. The last case uses an
    // origin that is none of 0 (start), 1 (current) and 2 (end).
    struct Case
    {
        int offset;
        int origin;
    } refused[] = {{1, 2}, {-1, 0}, {51, 0}, {-51, 1}, {0, 7}};
    for (const Case& c : refused)
    {
        const std::string text = ErrorOf([&] { file.Seek(c.offset, c.origin); });
        EXPECT_TRUE(Contains(text, "Invalid File::Seek()\nExpression 'offset >= m_offset && offset <= m_offset + m_size' failed in "))
            << text;
        EXPECT_EQ(file.Tell(), 50) << "the position is unchanged";
    }
    file.Seek(-10, 1);
    EXPECT_EQ(file.Tell(), 40);
    // Position 40 in the range is byte 100 + 40 = 140 of the file.
    EXPECT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), PatternBytes(5, 140));
}

TEST(Win32File, WholeFileSeekAndRead)
{
    ScratchDir dir;
    Win32File file(dir.Write("f.bin", PatternBytes(300)).c_str());
    EXPECT_EQ(file.GetSize(), 300u);
    file.Seek(-10, 2);
    EXPECT_EQ(file.Tell(), 290);
    char buffer[20];
    EXPECT_EQ(file.Read(buffer, 20), 10u);
    EXPECT_EQ(std::string(buffer, 10), PatternBytes(10, 290));
    file.Seek(3, 0);
    file.Seek(4, 1);
    EXPECT_EQ(file.Tell(), 7);
}

// Both objects open the same path, yet reading from one must not move the other. One byte at a
// time would reveal a shared position at once.
TEST(Win32File, TwoRangesOfOneFileReadAlternately)
{
    ScratchDir dir;
    const std::string path = dir.Write("f.bin", PatternBytes(100));
    Win32File a(path.c_str(), 0, 40);
    Win32File b(path.c_str(), 40, 60);
    char x, y;
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_EQ(a.Read(&x, 1), 1u);
        ASSERT_EQ(b.Read(&y, 1), 1u);
        EXPECT_EQ(x, static_cast<char>(i));
        EXPECT_EQ(y, static_cast<char>(40 + i));
    }
    EXPECT_EQ(a.Read(&x, 1), 0u);
}

TEST(Win32File, OpenFailuresAndBadRanges)
{
    ScratchDir dir;
    const std::string missing = dir / "missing.txt";
    const std::string text = ErrorOf([&] { Win32File file(missing.c_str()); });
    // The message consists of the path, the failed expression with its source position, and the
    // system's own text, which ends in a carriage return and line feed. The middle varies with the
    // source, so only head and tail are compared exactly.
    const std::string head = missing + "\nExpression 'm_handle != INVALID_HANDLE_VALUE' failed in ";
    const std::string tail = "\nThe system cannot find the file specified.\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(Contains(text, "Win32File.cpp(")) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_THROW(Win32File file(missing.c_str()), Win32Exception);

    const std::string path = dir.Write("f.bin", PatternBytes(100));
    struct Case
    {
        // A range may end exactly at the end of the file, so an empty range at 100 is accepted
        // while 99 + 2 = 101 is not. In the last case the 32-bit sum 0xFFFFFFF0 + 0x20 wraps to
        // 0x10, which a check on the plain sum would take for an offset inside the file.
        DWORD offset;
        DWORD size;
        bool ok;
    } cases[] = {{0, 100, true}, {100, 0, true}, {99, 2, false}, {101, 0, false}, {0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases)
    {
        const std::string error = ErrorOf([&] { Win32File file(path.c_str(), c.offset, c.size); });
        if (c.ok)
            EXPECT_EQ(error, "<nothing thrown>");
        else
            EXPECT_TRUE(Contains(error, " : the byte range lies outside the file.")) << error;
    }
}

TEST(Win32File, MappingOfAnUnalignedRangeStartsAtItsFirstByte)
{
    ScratchDir dir;
    const std::string bytes = PatternBytes(4 * 65536 + 1000);
    const std::string path = dir.Write("big.bin", bytes);
    // Views must start at multiples of 65536, so these offsets lie on, just before and just after
    // such a boundary. The furthest range ends at 131089 + 70000 = 201089, well inside the 263144
    // bytes.
    const DWORD offsets[] = {0, 1, 65535, 65536, 65537, 131072 + 17};
    for (DWORD offset : offsets)
    {
        Win32File file(path.c_str(), offset, 70000);
        file.Seek(123, 0);   // a mapping does not depend on the position
        std::unique_ptr<FileMapping> mapping(file.CreateMapping());
        const char* data = static_cast<const char*>(mapping->GetData());
        EXPECT_EQ(std::memcmp(data, bytes.data() + offset, 70000), 0) << offset;
    }
    Win32File whole(path.c_str());
    std::unique_ptr<FileMapping> mapping(whole.CreateMapping());
    EXPECT_EQ(std::memcmp(mapping->GetData(), bytes.data(), bytes.size()), 0);
}

TEST(Win32File, MappingAnEmptyFileFails)
{
    ScratchDir dir;
    Win32File file(dir.Write("empty", "").c_str());
    EXPECT_EQ(file.GetSize(), 0u);
    const std::string text = ErrorOf([&] { delete file.CreateMapping(); });
    // An empty file cannot be mapped: creating the mapping yields a null handle, and that is the
    // expression reported.
    EXPECT_TRUE(Contains(text, "Expression 'm_handle' failed in ")) << text;
}

TEST(MemoryFile, ReadsSeeksAndMaps)
{
    std::unique_ptr<MemoryFile> file(MakeMemoryFile("abcd"));
    EXPECT_EQ(file->GetSize(), 4u);
    file->Seek(3, 0);
    EXPECT_EQ(file->Tell(), 3);
    char buffer[8];
    EXPECT_EQ(file->Read(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 'd');
    EXPECT_EQ(file->Read(buffer, 8), 0u);
    // The read left the position at 4, so 4 - 3 = 1. The next seek counts from the end: 4 - 2 = 2.
    file->Seek(-3, 1);
    EXPECT_EQ(file->Tell(), 1);
    file->Seek(-2, 2);
    EXPECT_EQ(file->Tell(), 2);
    // The position is 2 here, yet the mapping starts at the first byte of the block.
    std::unique_ptr<FileMapping> mapping(file->CreateMapping());
    EXPECT_EQ(std::string(static_cast<const char*>(mapping->GetData()), 4), "abcd");
}

#ifdef NDEBUG
// Without assertions, out-of-range targets are clamped: 100 becomes 4, and 4 - 100 = -96 becomes
// 0.
TEST(MemoryFile, TargetsOutsideTheBlockAreHeldToItsBounds)
{
    std::unique_ptr<MemoryFile> file(MakeMemoryFile("abcd"));
    char buffer[8];
    file->Seek(4, 0);
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->Read(buffer, 8), 0u);
    file->Seek(100, 0);
    EXPECT_EQ(file->Tell(), 4);
    file->Seek(-100, 1);
    EXPECT_EQ(file->Tell(), 0);
    EXPECT_EQ(file->Read(buffer, 8), 4u);
}
#else
// With assertions on, even the end position is refused, since 4 < 4 is false. Win32File accepts
// the same seek, so code that handles both kinds must not rely on it.
TEST(MemoryFileDeathTest, SeekToTheEndFailsTheAssertion)
{
    std::unique_ptr<MemoryFile> file(MakeMemoryFile("abcd"));
    EXPECT_DEATH(file->Seek(4, 0), "pos >= 0 && pos < m_size");
}
#endif

TEST(ReadExact, FillsTheBufferOrFails)
{
    std::unique_ptr<MemoryFile> file(MakeMemoryFile("0123456789"));
    char buffer[16] = {};
    // A request for zero bytes succeeds and leaves the position at 0, as the checks below depend
    // on.
    ReadExact(file.get(), buffer, 0);
    const std::string text = ErrorOf([&] { ReadExact(file.get(), buffer, 11); });
    EXPECT_EQ(text.substr(0, text.find(" failed in ")),
              "File read operation failed to fill the entire buffer.\nExpression 'file->Read(buffer, size) == size'");
    // The failed call still copied the ten bytes there were and moved the position to the end, so
    // a caller cannot simply retry.
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(file->Tell(), 10);
}
