// The game library's reach to the engine, and its singletons.
#pragma once

#include "interface/IEngine.h"

class Game;
class GameInput;
class MenuManager;
class Hud;
class UpgradeScreen;
class PhysicsWorld;
class EntityHandler;
class TriggerSystem;
class AIHandler;
namespace Vandrel
{
    class Camera;
}

// The engine's interface, set by every call of GetGameInterface.
extern Vandrel::IEngine* g_Engine;
// The static Game, set by every call of GetGameInterface.
extern Game* g_GameInstance;

// Made by Game::Init in this order (null before).
extern GameInput* g_GameInput;
extern MenuManager* g_MenuManager;
extern Hud* g_Hud;
extern UpgradeScreen* g_UpgradeScreen;
extern Vandrel::Camera* g_Camera;
extern PhysicsWorld* g_PhysicsWorld;
extern EntityHandler* g_EntityHandler;
extern TriggerSystem* g_TriggerSystem;
extern AIHandler* g_AIHandler;
