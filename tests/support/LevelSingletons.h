// The level side of the game installed as the game's singletons for a test, without the whole
// game: the camera, the game input, the physics world, the trigger system and the entity handler,
// the character profiles (the built-in ones, which the player start needs), and a Game (not
// initialised) that shows the level objects' messages. Make it once the test's engine is installed, in a working directory of the
// test's own (the game input writes "input.ini" when it goes).
#pragma once

#include "combat/Character.h"
#include "combat/CharacterProfiles.h"
#include "core/Camera.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "entities/EntityHandler.h"
#include "entities/TriggerSystem.h"
#include "physics/PhysicsWorld.h"

struct LevelSingletons
{
    LevelSingletons()
    {
        g_Camera = &camera;
        g_GameInput = &input;
        g_PhysicsWorld = &physics;
        g_TriggerSystem = &triggers;
        g_EntityHandler = &handler;
        g_GameInstance = &game;
        profiles.LoadDefaults();
        g_CharacterProfiles = &profiles;
    }
    ~LevelSingletons()
    {
        physics.Clear();
        handler.DestroyAllEntities();
        g_EntityHandler = nullptr;
        g_TriggerSystem = nullptr;
        g_PhysicsWorld = nullptr;
        g_GameInput = nullptr;
        g_Camera = nullptr;
        g_GameInstance = nullptr;
        g_CharacterProfiles = nullptr;
        // The first character made it.
        delete g_HitSoundTable;
        g_HitSoundTable = nullptr;
    }
    LevelSingletons(const LevelSingletons&) = delete;
    LevelSingletons& operator=(const LevelSingletons&) = delete;

    // Steps the level as the game does: physics, entities, triggers.
    void Step(float dt)
    {
        physics.Update(dt);
        handler.UpdateEntities(dt);
        triggers.Update(dt);
    }

    CharacterProfiles profiles;
    Game game;
    Vandrel::Camera camera{true};
    GameInput input;
    PhysicsWorld physics;
    TriggerSystem triggers;
    EntityHandler handler;
};
