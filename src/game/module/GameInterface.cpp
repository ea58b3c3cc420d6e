// The library's one export.
#include "core/Game.h"
#include "core/GameGlobals.h"

extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetGameInterface(Vandrel::IEngine* engine)
{
    g_Engine = engine;
    // Built on the first call, destroyed only by the library's exit processing.
    static Game game;
    g_GameInstance = &game;
    return &game;
}
