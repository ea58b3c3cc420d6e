// One fixed step of the physics world on technologymap: its doors, platform and piston moving,
// and 12 characters running in circles through the level's own traces.
#include "LevelEngine.h"

#include "entities/Door.h"
#include "entities/Elevator.h"
#include "entities/EntityHandler.h"
#include "entities/Piston.h"
#include "core/GameGlobals.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    // Times one 0.01 s step of the physics world followed by the entity handler's update, on a
    // level filled from its own entity string. A Runner does nothing on touch or update, so its
    // motion comes from the m_moveDir that the loop writes before each physics step.
    class Runner : public Entity
    {
    public:
        Runner(int id, const D3DXVECTOR3& at) : Entity("runner", id, &at, 0) {}
        void OnTouch(Entity*) override {}
        void Update(float) override {}
        MoveState* GetMoveState() override { return &state; }
        MoveState state = MS_Falling;
    };

    void PhysicsStep(benchmark::State& state)
    {
        LevelPhysics::LevelEngine engine("technologymap");
        engine.Install();
        auto physics = std::make_unique<PhysicsWorld>();
        auto handler = std::make_unique<EntityHandler>();
        // Both globals are set before ParseEntities, so entities made there can already reach
        // them.
        g_PhysicsWorld = physics.get();
        g_EntityHandler = handler.get();
        handler->ParseEntities(engine.level.GetEntities().GetString());

        // 12 runners on the floor of the first rooms; every mover set going.
        std::vector<Runner*> runners;
        for (int i = 0; i < 12; ++i)
        {
            // Three rows of four: runner 7 starts at (220, 250, 40).
            Runner* r = new Runner(i, D3DXVECTOR3(100.0f + 40.0f * (i % 4), 100.0f + 150.0f * (i / 4), 40));
            r->m_params.m_driven = true;
            handler->AddEntity(r);
            physics->AddEntity(r);
            runners.push_back(r);
        }
        for (Entity* e : handler->GetEntities())
            if (dynamic_cast<Door*>(e))
                e->OnTouch(e);
        long step = 0;
        for (auto _ : state)
        {
            // The heading turns 0.02 radians a step, a full circle in about 314 steps. The model's
            // id is added as a phase, so different ids head different ways.
            const float a = 0.02f * float(step++);
            for (Runner* r : runners)
                r->m_moveDir = D3DXVECTOR3(std::cos(a + r->GetModel()->GetId()), std::sin(a + r->GetModel()->GetId()), 0);
            physics->Update(0.01f);
            handler->UpdateEntities(0.01f);
        }
        state.counters["entities"] = double(physics->Entities().size());
        // The physics world lets go of its entities before the handler is destroyed, and the
        // globals stay set until then.
        physics->Clear();
        handler.reset();
        g_EntityHandler = nullptr;
        g_PhysicsWorld = nullptr;
    }
    BENCHMARK(PhysicsStep)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
