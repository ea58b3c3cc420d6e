// The game library as the engine binds it: its one export, and its allocations on the engine's heap.
#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "interface/IGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <string>

TEST(GameLibrary, TheExportKeepsOneGameAndTakesTheLatestEngine)
{
    ScratchWorkingDir directory;
    void* library = dlopen(GAME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The library stays loaded, as the engine never unloads it.
    const auto getGame = reinterpret_cast<Vandrel::GetGameInterfaceProc>(dlsym(library, "GetGameInterface"));
    ASSERT_NE(getGame, nullptr);

    FakeEngine first, second;
    Vandrel::IGame* game = getGame(&first);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(getGame(&second), game);

    wchar_t program[] = L"vandrel";
    wchar_t* argv[] = {program};
    game->Init(1, argv);
    // Everything went to the second engine, and the game's objects live on its heap.
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.registeredActions.size(), 16u);
    EXPECT_GE(second.liveBlocks, 10);
    game->Shutdown();
    EXPECT_NE(ReadFileBytes(directory / "input.ini").find("[SAVED MAPPING]"), std::string::npos);
}

// At exit the engine is gone, its memory reused; the library's statics that came to exist while
// the game ran (the live characters of a level) are released then, and must not reach it.
TEST(GameLibraryDeathTest, ReleasesAtExitAfterTheEngineEndedGoToTheHeap)
{
    // The child runs the test program afresh. Its blocks come from the test program's operators (the
    // sanitizer's), which the heap release after the engine does not match; the program's are the
    // run time's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string previous = options ? options : "";
    setenv("ASAN_OPTIONS", (previous + ":alloc_dealloc_mismatch=0").c_str(), 1);
    EXPECT_EXIT(
        {
            // Removed by the exit processing.
            static ScratchWorkingDir directory;
            void* library = dlopen(GAME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!library)
                std::_Exit(2);
            const auto getGame = reinterpret_cast<Vandrel::GetGameInterfaceProc>(dlsym(library, "GetGameInterface"));
            alignas(FakeEngine) static unsigned char storage[sizeof(FakeEngine)];
            FakeEngine* engine = new (storage) FakeEngine;
            Vandrel::IGame* game = getGame(engine);
            wchar_t program[] = L"vandrel";
            wchar_t* argv[] = {program};
            game->Init(1, argv);
            game->OnLevelLoaded("{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 40\"\n}\n");
            game->Shutdown();
            engine->~FakeEngine();
            // A call into the ended engine now fails at once.
            std::memset(storage, 0, sizeof storage);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    if (options)
        setenv("ASAN_OPTIONS", previous.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}
