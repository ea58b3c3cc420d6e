// The game library as the engine binds it: its one export, and its allocations on the engine's heap.
#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "interface/IGame.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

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
