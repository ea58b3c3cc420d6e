/*
 * Allocates blocks through the debug heap and compares the leak report on standard error with the
 * blocks still held. Reports asked for directly are read in this process through Dump and searched
 * with LineOf. Reports made at exit need a process that ends, so those tests run in a child, which
 * also keeps their flag changes out of this one. The heap's records belong to the whole process,
 * so a test that allocates here has to release its blocks before it ends.
 */
#include "core/EngineMemory.h"
#include "platform/crtdbg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace
{
    // Standard error is captured only around the dump; the return value of the dump goes out
    // through result.
    std::string Dump(int& result)
    {
        testing::internal::CaptureStderr();
        result = _CrtDumpMemoryLeaks();
        return testing::internal::GetCapturedStderr();
    }

    // The position of the report line of a block of size bytes from file(line) ("" for none).
    size_t LineOf(const std::string& report, const std::string& origin, size_t size)
    {
        // The origin is pasted into the pattern as it is, so callers escape its dots and brackets.
        // Because the pattern is tied to a line start, an empty origin matches only a line that
        // begins with the brace.
        const std::regex line("(^|\n)" + origin + "\\{[0-9]+\\} normal block at 0x[0-9a-f]+, " + std::to_string(size) +
                              " bytes long\\.\n");
        std::smatch found;
        // For a line other than the first the position is that of the newline before it, which is
        // enough to compare the order of lines.
        return std::regex_search(report, found, line) ? size_t(found.position(0)) : std::string::npos;
    }
}

TEST(DebugHeap, TheReportNamesWhereEachBlockStillAllocatedCameFromNewestFirst)
{
    // The blocks differ in size and origin, so a report line can be matched to exactly one of
    // them.
    void* kept = _malloc_dbg(24, _NORMAL_BLOCK, "keeper.cpp", 12);
    void* freed = _malloc_dbg(8, _NORMAL_BLOCK, "freer.cpp", 34);
    void* grown = _malloc_dbg(4, _NORMAL_BLOCK, "grower.cpp", 56);
    void* anonymous = _malloc_dbg(5, _NORMAL_BLOCK, nullptr, 0);
    void* ignored = _malloc_dbg(6, _IGNORE_BLOCK, "ignored.cpp", 1);
    void* plain = std::malloc(7);
    ASSERT_TRUE(kept && freed && grown && anonymous && ignored && plain);
    _free_dbg(freed, _NORMAL_BLOCK);
    // Moved without a file of its own: it keeps the file and line that allocated it.
    grown = _realloc_dbg(grown, 40, _NORMAL_BLOCK, nullptr, 0);
    ASSERT_NE(grown, nullptr);
    // A block the debug heap never made is released all the same.
    _free_dbg(plain, _NORMAL_BLOCK);

    int result = 0;
    const std::string report = Dump(result);
    EXPECT_NE(result, 0);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(report.rfind("Detected memory leaks!\nDumping objects ->\n", 0), 0u) << report;
    // 22 is the length of the closing line with its newline.
    EXPECT_EQ(report.substr(report.size() - 22), "Object dump complete.\n") << report;
    const size_t grownAt = LineOf(report, "grower\\.cpp\\(56\\) : ", 40);
    const size_t anonymousAt = LineOf(report, "", 5);
    const size_t keptAt = LineOf(report, "keeper\\.cpp\\(12\\) : ", 24);
    // Checked before the order is compared: npos is the largest size_t, so a missing keeper line
    // would otherwise pass as the last one.
    ASSERT_NE(grownAt, std::string::npos) << report;
    ASSERT_NE(anonymousAt, std::string::npos) << report;
    ASSERT_NE(keptAt, std::string::npos) << report;
    // The grown block was first allocated before the anonymous one, yet it is listed ahead of it:
    // reallocation makes a block the newest.
    EXPECT_LT(grownAt, anonymousAt);
    EXPECT_LT(anonymousAt, keptAt);
    EXPECT_EQ(report.find("freer.cpp"), std::string::npos) << report;
    EXPECT_EQ(report.find("ignored.cpp"), std::string::npos) << report;
    // The size before the reallocation, 4, must not remain as a record of its own.
    EXPECT_EQ(report.find(" 4 bytes long"), std::string::npos) << report;

    // All released: nothing to report.
    for (void* block : {kept, grown, anonymous, ignored})
        _free_dbg(block, _NORMAL_BLOCK);
    // With no block left even the heading is omitted.
    EXPECT_EQ(Dump(result), "");
    EXPECT_EQ(result, 0);
}

TEST(DebugHeap, FlagsAreReadWithoutChangeAndSetWithThePreviousReturned)
{
    // _CRTDBG_REPORT_FLAG asks for the current flags and leaves them as they are.
    const int initial = _CrtSetDbgFlag(_CRTDBG_REPORT_FLAG);
    EXPECT_EQ(initial & _CRTDBG_LEAK_CHECK_DF, 0);
    EXPECT_EQ(_CrtSetDbgFlag(initial | _CRTDBG_CHECK_ALWAYS_DF), initial);
    EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG), initial | _CRTDBG_CHECK_ALWAYS_DF);
    // Puts the first flags back for the tests that follow in this process.
    EXPECT_EQ(_CrtSetDbgFlag(initial), initial | _CRTDBG_CHECK_ALWAYS_DF);
}

TEST(DebugHeapDeathTest, WithTheLeakCheckOnABlockNeverFreedIsReportedAtExit)
{
    // The pattern covers the whole output from ^ to $, so a line for the released tidy.cpp block
    // would fail the test.
    EXPECT_EXIT(
        {
            _CrtSetDbgFlag(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG) | _CRTDBG_LEAK_CHECK_DF);
            _malloc_dbg(16, _NORMAL_BLOCK, "leaky.cpp", 42);
            void* released = _malloc_dbg(16, _NORMAL_BLOCK, "tidy.cpp", 7);
            _free_dbg(released, _NORMAL_BLOCK);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^Detected memory leaks!\nDumping objects ->\nleaky\\.cpp\\(42\\) : \\{[0-9]+\\} normal block at 0x[0-9a-f]+, 16 "
        "bytes long\\.\nObject dump complete\\.\n$");
    // Without it the process ends silently.
    EXPECT_EXIT(
        {
            _malloc_dbg(16, _NORMAL_BLOCK, "leaky.cpp", 42);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

#ifdef _DEBUG
TEST(DebugHeapDeathTest, TheEnginesDebugAllocationsCarryTheirFileAndLineToTheReport)
{
    EXPECT_EXIT(
        {
            _CrtSetDbgFlag(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG) | _CRTDBG_LEAK_CHECK_DF);
            void* block = Vandrel::EngineAlloc(16, "game/Hud.cpp", 42);
            block = Vandrel::EngineRealloc(block, 32, "game/Hud.cpp", 43);
            Vandrel::EngineFree(Vandrel::EngineAlloc(8, "game/Menu.cpp", 9));
            Vandrel::EngineAlloc(4);
            std::exit(block ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^Detected memory leaks!\nDumping objects ->\n\\{[0-9]+\\} normal block at 0x[0-9a-f]+, 4 bytes long\\.\n"
        "game/Hud\\.cpp\\(43\\) : \\{[0-9]+\\} normal block at 0x[0-9a-f]+, 32 bytes long\\.\nObject dump complete\\.\n$");
}
#endif
