// The library's one export.
#include "core/Game.h"
#include "core/GameGlobals.h"

extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetGameInterface(Vandrel::IEngine* engine)
{
    g_Engine = engine;
    // Built on the first call, destroyed only by the library's exit processing.
    static Game game;
    g_GameInstance = &game;
    // Made after the game, so destroyed first: at exit the engine is gone, and what the game and
    // the library's statics release afterwards goes to the heap directly.
    static struct EngineForgetter
    {
        ~EngineForgetter() { g_Engine = nullptr; }
    } forgetter;
    return &game;
}
