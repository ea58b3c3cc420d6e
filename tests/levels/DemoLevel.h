// A demo level spawned as the game spawns it: compiled and installed in the fake engine, the level
// singletons made over it, and its entity text parsed by the entity handler; with the game's step
// and a character of the tests' own. Spawn it in a working directory of the test's own (the
// singletons' game input writes "input.ini" there).
#pragma once

#include "LevelEngine.h"
#include "LevelSingletons.h"
#include "StreamCapture.h"

#include "core/GameInputHandler.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"
#include "physics/MoveState.h"

#include <memory>
#include <string>
#include <vector>

namespace LevelPhysics
{
    // The game's step.
    constexpr float kDt = 0.01f;

    // A character of the test: the player's box (8 x 8 x 32 half extents).
    class Walker : public Entity, public GameInputHandler
    {
    public:
        Walker(int id, const D3DXVECTOR3& at, float angle) : Entity("walker", id, &at, angle) {}
        void OnTouch(Entity*) override {}
        void Update(float) override {}
        void HandleInput(InputFlags, int, int) override {}
        MoveState* GetMoveState() override { return &state; }
        MoveState state = MS_Falling;
    };

    // Loads and installs the level, makes the singletons and spawns the entities; returns what the
    // spawn wrote to the error stream.
    inline std::string SpawnDemoLevel(const std::string& map, std::unique_ptr<LevelEngine>& engine,
                                      std::unique_ptr<LevelSingletons>& level)
    {
        engine = std::make_unique<LevelEngine>(map);
        engine->Install();
        level = std::make_unique<LevelSingletons>();
        const String entities = engine->level.GetEntities();
        TestSupport::CerrCapture err;
        level->handler.ParseEntities(entities.GetString());
        return err.Text();
    }

    // A walker of the test's own put in the level at the spot, facing the angle (radians).
    inline Walker* DropWalker(LevelSingletons& level, const D3DXVECTOR3& at, float angle = 0.0f)
    {
        Walker* w = new Walker(level.handler.AllocateModelId(0, 1023), at, angle);
        level.handler.AddEntity(w);
        level.physics.AddEntity(w);
        return w;
    }

    // The handler's entities of one kind, in spawn order.
    template <typename T>
    std::vector<T*> EntitiesOf(const EntityHandler& handler)
    {
        std::vector<T*> found;
        for (Entity* e : handler.GetEntities())
            if (T* t = dynamic_cast<T*>(e))
                found.push_back(t);
        return found;
    }
}
