// The level side of the game against the fake engine, without the whole game: the camera, the game
// input, the physics world, the entity handler and the trigger system installed as the game's
// singletons, a floor at z = 0, and entity texts built from blocks.
#pragma once

#include "FakeEngine.h"
#include "ScratchWorkingDir.h"
#include "StreamCapture.h"

#include "LevelSingletons.h"

#include "core/GameInputHandler.h"
#include "entities/Entity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LevelTest
{
    constexpr float kDt = 0.01f;

    // A character for the tests: the fake model's 8 x 8 x 32 half extents, a move state, and a
    // record of what touched it.
    class Body : public Entity, public GameInputHandler
    {
    public:
        Body(int id, const D3DXVECTOR3& origin, float angle = 0.0f) : Entity("body", id, &origin, angle)
        {
            GetModel()->SetExtents(D3DXVECTOR3(8, 8, 32));
        }
        void OnTouch(Entity* other) override { touchedBy.push_back(other); }
        void Update(float) override { ++updates; }
        void HandleInput(InputFlags, int, int) override {}
        MoveState* GetMoveState() override { return &state; }
        std::vector<Entity*> touchedBy;
        MoveState state = MS_Ground;
        int updates = 0;
    };

    // One entity block: {"classname" "<className>"} plus the key lines given.
    inline std::string Block(const std::string& className, const std::vector<std::pair<std::string, std::string>>& keys = {})
    {
        std::string text = "{\n\"classname\" \"" + className + "\"\n";
        for (const auto& [key, value] : keys)
            text += "\"" + key + "\" \"" + value + "\"\n";
        return text + "}\n";
    }

    class LevelFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine.Install();
            engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));
            level = std::make_unique<LevelSingletons>();
        }
        void TearDown() override { level.reset(); }

        // Parses an entity text; returns what went to the error stream.
        std::string Parse(const std::string& text)
        {
            TestSupport::CerrCapture err;
            g_EntityHandler->ParseEntities(text.c_str());
            return err.Text();
        }

        // A character of the tests, listed and registered as a spawn would.
        Body* AddBody(const D3DXVECTOR3& position, int id = 1)
        {
            Body* body = new Body(id, position);
            g_EntityHandler->AddEntity(body);
            physics().AddEntity(body);
            return body;
        }

        // A brush model "*number" for the level: its box and six planes.
        void AddBrushModel(int number, const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs, int sides = 6)
        {
            FakeEngine::BrushModel& brush = engine.brushModels[number];
            brush.mins = mins;
            brush.maxs = maxs;
            brush.planes.assign(size_t(sides), D3DXPLANE(0, 0, 1, 0));
        }

        // The entities the handler holds that are of type T, in order.
        template <typename T>
        std::vector<T*> EntitiesOf() const
        {
            std::vector<T*> found;
            for (Entity* entity : g_EntityHandler->GetEntities())
                if (T* t = dynamic_cast<T*>(entity))
                    found.push_back(t);
            return found;
        }

        // Runs the game's step order for the level: physics, entities, triggers.
        void Step(int steps = 1)
        {
            for (int i = 0; i < steps; ++i)
                level->Step(kDt);
        }

        ScratchWorkingDir directory;   // for the "input.ini" the game input writes
        FakeEngine engine;
        std::unique_ptr<LevelSingletons> level;
        // The parts of the level, for the tests.
        PhysicsWorld& physics() const { return level->physics; }
        TriggerSystem& triggers() const { return level->triggers; }
        Vandrel::Camera& camera() const { return level->camera; }
        GameInput& input() const { return level->input; }
        Game& game() const { return level->game; }
    };
}
