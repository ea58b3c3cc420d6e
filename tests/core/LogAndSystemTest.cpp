/*
 * Exercises the log buffer, engine allocation, command line splitting, the program directory, the
 * random sequence and the system services. The tests share no objects, but the random state, the
 * last error and the registered libraries belong to the process, so each test sets up what it
 * depends on just before using it. Files go to a scratch directory.
 */
#include "ScratchDir.h"

#include "core/DebugStreamBuf.h"
#include "core/EngineMemory.h"
#include "core/ProgramEntry.h"
#include "platform/crt.h"
#include "platform/win32_error.h"
#include "platform/win32_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

using namespace Vandrel;

#ifdef __SANITIZE_ADDRESS__
// The exhaustion tests need an allocator that reports failure instead of ending the program.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's run time finds this function by its C name and reads the options at start.
    // With this one an oversized request returns null, so the engine's own failure path is
    // reached.
    return "allocator_may_return_null=1";
}
#endif

TEST(DebugStreamBuf, EachFlushIsAChunkInTheFileAndHeldForTheConsole)
{
    ScratchDir dir;
    // The old content is there to show that opening the log empties it.
    const std::string log = dir.Write("vandrel.log", "the previous run\n");
    DebugStreamBuf buffer(log.c_str());
    std::ostream out(&buffer);
    // Both streams write to one buffer, so a flush by either also sends out what the other has
    // left pending, in the order it was written.
    std::ostream err(&buffer);
    err.setf(std::ios::unitbuf);
    EXPECT_EQ(ReadFileBytes(log), "");   // emptied at the start
    out << "no line end yet";
    EXPECT_EQ(ReadFileBytes(log), "");
    err << "warning";              // the error stream flushes every insertion
    EXPECT_EQ(ReadFileBytes(log), "no line end yetwarning");
    out << " and a line" << std::endl;
    EXPECT_EQ(ReadFileBytes(log), "no line end yetwarning and a line\n");
    // The held text gathers the chunks of both flushes.
    EXPECT_STREQ(buffer.GetHeld(), "no line end yetwarning and a line\n");
}

TEST(DebugStreamBuf, AnUnopenableLogStillFeedsTheHeldText)
{
    ScratchDir dir;
    // The parent directories do not exist, so the file cannot be opened.
    DebugStreamBuf buffer((dir / "no/such/dir/vandrel.log").c_str());
    std::ostream out(&buffer);
    out << "line" << std::endl;
    EXPECT_STREQ(buffer.GetHeld(), "line\n");
}

TEST(EngineMemory, ExhaustionIsTheStandardFailureWithItsText)
{
    void* block = EngineAlloc(16);
    block = EngineRealloc(block, 1 << 20);
    ASSERT_NE(block, nullptr);
    EngineFree(block);
    try
    {
        // Half the range of size_t is more than an allocator can provide.
        EngineAlloc(static_cast<size_t>(-1) / 2);
        FAIL();
    }
    catch (const std::bad_alloc& e)
    {
        EXPECT_STREQ(e.what(), "Out of memory!");
    }
    void* other = EngineAlloc(8);
    // A failed reallocation leaves the old block alone, so other is still valid and the next line
    // can release it with size 0.
    EXPECT_THROW(EngineRealloc(other, static_cast<size_t>(-1) / 2), std::bad_alloc);
    EXPECT_EQ(EngineRealloc(other, 0), nullptr);   // released
}

TEST(CommandLine, SplitByThePlatformRules)
{
    struct Case { const wchar_t* line; std::vector<std::wstring> args; };
    // Backslashes are special only before a quote: c\d stays as it is, \" gives a plain quote, and
    // two backslashes before a quote give one backslash and open a quoted part. Empty quotes give
    // an empty argument.
    const Case cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\my dir\\prog.exe\"  /map   x", {L"C:\\my dir\\prog.exe", L"/map", L"x"}},
        {L"p \"a b\" c\\d \"e\\\"f\" g\\\\\"h i\"", {L"p", L"a b", L"c\\d", L"e\"f", L"g\\h i"}},
        {L"p \"\"", {L"p", L""}},
        {L"p", {L"p"}},
    };
    for (const Case& c : cases)
    {
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(c.line, &argc);
        ASSERT_NE(argv, nullptr);
        // The count is asserted first, since the loop indexes the expected arguments with it.
        ASSERT_EQ(argc, static_cast<int>(c.args.size()));
        for (int i = 0; i < argc; ++i)
            EXPECT_EQ(std::wstring(argv[i]), c.args[i]);
        // One call releases the array together with its strings.
        LocalFree(argv);
    }
    // The process's own line gives its arguments back.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    ASSERT_GE(argc, 1);
    EXPECT_NE(std::wstring(argv[0]).find(L"test_core"), std::wstring::npos);
    LocalFree(argv);
}

TEST(ProgramEntry, TheProgramDirectoryIsBoundedByItsBuffer)
{
    char out[MAX_PATH];
    ASSERT_TRUE(ProgramDirectory(L"/opt/vandrel/bin/vandrel", out, sizeof out));
    EXPECT_STREQ(out, "/opt/vandrel/bin/");
    // Without a slash there is no directory to return.
    EXPECT_FALSE(ProgramDirectory(L"vandrel", out, sizeof out));
    // A path longer than the buffer is not used and nothing is written past the buffer.
    const std::wstring longPath = L"/" + std::wstring(400, L'd') + L"/vandrel";
    char guarded[MAX_PATH + 8];
    // The 8 bytes past the stated size are filled with a known letter, so a write beyond the limit
    // shows.
    std::memset(guarded, 'G', sizeof guarded);
    EXPECT_FALSE(ProgramDirectory(longPath.c_str(), guarded, MAX_PATH));
    for (size_t i = MAX_PATH; i < sizeof guarded; ++i)
        EXPECT_EQ(guarded[i], 'G');
    // Exactly filling the buffer with the terminator fits.
    const std::wstring fits = L"/" + std::wstring(MAX_PATH - 3, L'e') + L"/x";
    // The directory is a slash, MAX_PATH - 3 letters and a slash, MAX_PATH - 1 characters in all,
    // which leaves exactly one for the terminator.
    EXPECT_TRUE(ProgramDirectory(fits.c_str(), out, MAX_PATH));
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(MAX_PATH - 1));
}

TEST(Random, TheClassicRunTimeSequence)
{
    EXPECT_EQ(RAND_MAX, 32767);
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(rand(), value);
    // The same seed starts the sequence over.
    srand(1);
    EXPECT_EQ(rand(), 41);
    for (int i = 0; i < 1000; ++i)
    {
        const int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(SystemServices, CounterVersionAndLibraries)
{
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, PLATFORM_PERFORMANCE_FREQUENCY);
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    // Equality is allowed because both readings may fall within one tick.
    EXPECT_GE(b.QuadPart, a.QuadPart);

    OSVERSIONINFOA version = {};
    // The caller has to fill in the structure's size before the call.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(version.dwMajorVersion, 5u);

    EXPECT_EQ(LoadLibraryA("no-such-library-here"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The registered function decides whether loading succeeds. The name is matched without regard
    // to case, as the upper-case request below shows.
    PlatformRegisterSystemLibrary("present.dll", [] { return true; });
    PlatformRegisterSystemLibrary("absent.dll", [] { return false; });
    HMODULE present = LoadLibraryA("PRESENT.DLL");
    ASSERT_NE(present, nullptr);
    // A registered library gives a handle, but looking up a procedure in it fails with its own
    // error code.
    EXPECT_EQ(GetProcAddress(present, "Anything"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(present));
    EXPECT_EQ(LoadLibraryA("absent.dll"), nullptr);
}
