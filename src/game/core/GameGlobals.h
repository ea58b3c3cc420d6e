// The game library's reach to the engine.
#pragma once

#include "interface/IEngine.h"

class Game;

// The engine's interface, set by every call of GetGameInterface.
extern Vandrel::IEngine* g_Engine;
// The static Game, set by every call of GetGameInterface.
extern Game* g_GameInstance;

// The engine's string manager, which the library's strings share.
IStringManager* GetEngineStringManager();
