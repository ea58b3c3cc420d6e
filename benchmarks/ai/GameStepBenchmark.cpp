// The whole fixed game step (physics, entities, combat, camera, triggers, AI) on technologymap,
// with the player and 12 fighters fighting it out among the level's path volumes. Reports the
// mean and the 99th percentile of the step; the step has 10 ms.
#include "LevelEngine.h"
#include "ScratchWorkingDir.h"

#include "ai/AIEntity.h"
#include "ai/AIHandler.h"
#include "ai/BehaviorSM.h"
#include "ai/EnemyTypes.h"
#include "combat/CombatActionStorage.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"
#include "menus/MenuManager.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

namespace
{
    // Binary mode keeps the bytes as they are on disk. The compiled-in source path lets the
    // benchmark run from any working directory, and a file that does not open gives an empty
    // string, not an error.
    std::string ReadContent(const std::string& name)
    {
        std::ifstream file(std::string(VANDREL_SOURCE_DIR) + "/content/combat/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void GameStep(benchmark::State& state)
    {
        ScratchWorkingDir directory;
        // Both data files are written under relative names before the game exists, so they are in
        // place when Init and StartLevel run.
        directory.Write("Data/AttackData.ini", ReadContent("AttackData.ini"));
        directory.Write("Data/AttackMotion.ini", ReadContent("AttackMotion.ini"));
        LevelPhysics::LevelEngine engine("technologymap");
        engine.Install();
        const std::string entities = engine.level.GetEntities().ToStd();
        Game game;
        // The hook holds entities and game by reference, so both must outlive its last call. It
        // passes on the entities before it sets the level name.
        engine.onLoadLevel = [&](const std::string& name) {
            game.OnLevelLoaded(entities.c_str());
            game.SetLevelName(name.c_str());
        };
        // Init gets a wchar_t**, which needs a writable array; a string literal would not convert.
        wchar_t program[] = L"vandrel";
        wchar_t* argv[] = {program};
        game.Init(1, argv);
        g_MenuManager->SetFocus(FOCUS_Game);
        // The player stands the whole fight.
        g_CombatActionStorage->SetPlayerTakesNoDamage(true);
        game.StartLevel("technologymap");
        game.Render();
        game.Update(0.01f);

        // The player in the room of the level's path volumes, 12 fighters of the three kinds around.
        Entity* player = g_EntityHandler->GetPlayerEntity();
        const D3DXVECTOR3 centre(1344, 1216, 40);
        player->m_position = centre;
        player->SyncToModel();
        const int kinds[] = {kBitsMixedFighter, kBitsStrongKicker, kBitsPuncher};
        for (int i = 0; i < 12; ++i)
        {
            // The fighters stand 30 degrees apart on a circle of radius 250. For i = 3 the angle
            // is a quarter turn, which gives (1344, 1466, 40). The kinds repeat every three
            // places, four fighters of each.
            const float a = 2.0f * D3DX_PI * float(i) / 12.0f;
            const D3DXVECTOR3 at = centre + D3DXVECTOR3(250.0f * std::cos(a), 250.0f * std::sin(a), 0.0f);
            const int bits = kinds[i % 3];
            AIEntity* fighter = new AIEntity(ModelForBehaviourBits(bits), g_EntityHandler->AllocateModelId(0, 1023),
                                             &at, 0.0f, bits);
            g_EntityHandler->AddEntity(fighter);
            g_PhysicsWorld->AddEntity(fighter);
            g_AIHandler->AddAI(fighter);
        }
        // Into the fight before measuring.
        for (int i = 0; i < 300; ++i)
            game.Update(0.01f);

        // By now 300 steps of 0.01 s, three seconds of game time, have run unmeasured.
        std::vector<double> micros;
        for (auto _ : state)
        {
            // Each step is timed here because a percentile needs the single samples, not just the
            // library's average.
            const auto start = std::chrono::steady_clock::now();
            game.Update(0.01f);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        // Counted after the loop, so the counter shows how many fighters are still in combat at
        // the end. Entities that are not AIEntity, such as the player, fail the cast and are
        // skipped.
        int fighting = 0;
        for (Entity* entity : g_EntityHandler->GetEntities())
            if (AIEntity* fighter = dynamic_cast<AIEntity*>(entity))
                fighting += fighter->GetBehaviour().GetState() == ST_Combat;
        std::sort(micros.begin(), micros.end());
        state.counters["mean_us"] = std::accumulate(micros.begin(), micros.end(), 0.0) / double(micros.size());
        // With 3000 sorted samples the index is 2970, which leaves 29 samples above it.
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        state.counters["fighting"] = fighting;
        game.Shutdown();
    }
    // A fixed count gives every run the same 30 seconds of fighting; the library would otherwise
    // choose a count from the step's speed.
    BENCHMARK(GameStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);
}

BENCHMARK_MAIN();
