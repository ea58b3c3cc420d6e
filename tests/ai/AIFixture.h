// A whole game against the fake engine, in a working directory of its own that holds the demo
// attack and motion data, running a level made of entity blocks: a floor at z = 0, path volumes
// as brush models, the player start and the AI's spawn points. Steps run the game's own update.
#pragma once

#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "ai/AIEntity.h"
#include "ai/AIHandler.h"
#include "ai/BehaviorSM.h"
#include "ai/EnemyTypes.h"
#include "combat/CharacterProfiles.h"
#include "combat/Player.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"
#include "menus/MenuManager.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace AITest
{
    constexpr float kDt = 0.01f;

    // One entity block: {"classname" "<className>"} plus the key lines given.
    inline std::string Block(const std::string& className,
                             const std::vector<std::pair<std::string, std::string>>& keys = {})
    {
        std::string text = "{\n\"classname\" \"" + className + "\"\n";
        for (const auto& [key, value] : keys)
            text += "\"" + key + "\" \"" + value + "\"\n";
        return text + "}\n";
    }

    inline std::string Vec(float x, float y, float z)
    {
        std::ostringstream text;
        text << x << ' ' << y << ' ' << z;
        return text.str();
    }

    inline std::string ReadContent(const std::string& name)
    {
        std::ifstream file(std::string(VANDREL_SOURCE_DIR) + "/content/combat/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // EngineT: the fake engine, or one that answers from more of the real engine.
    template <class EngineT>
    class AIFixtureOn : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine.Install();
            directory.Write("Data/AttackData.ini", ReadContent("AttackData.ini"));
            directory.Write("Data/AttackMotion.ini", ReadContent("AttackMotion.ini"));
            engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));
            wchar_t program[] = L"vandrel";
            wchar_t* argv[] = {program};
            engine.onLoadLevel = [this](const std::string& name) {
                game.OnLevelLoaded(m_entities.c_str());
                game.SetLevelName(name.c_str());
            };
            game.Init(1, argv);
            m_initialised = true;
            // The game seeds from the clock; the tests run on one sequence.
            srand(1);
            g_MenuManager->SetFocus(FOCUS_Game);
        }
        void TearDown() override
        {
            if (m_initialised)
                game.Shutdown();
        }

        // A path volume "*number" of group "group" and box id "box".
        std::string Volume(int number, char group, char box, const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs)
        {
            FakeEngine::BrushModel& brush = engine.brushModels[number];
            brush.mins = mins;
            brush.maxs = maxs;
            brush.planes.assign(6, D3DXPLANE(0, 0, 1, 0));
            return Block("pathvolume",
                         {{"model", "*" + std::to_string(number)}, {"groupID", std::string(1, group)},
                          {"boxID", std::string(1, box)}});
        }
        static std::string PlayerStart(const D3DXVECTOR3& origin)
        {
            return Block("info_player_start", {{"origin", Vec(origin.x, origin.y, origin.z)}, {"angle", "0"}});
        }
        static std::string SpawnPoint(char group, const std::string& type, const D3DXVECTOR3& origin)
        {
            return Block("spawnnode", {{"group", std::string(1, group)},
                                       {"enemytype", type},
                                       {"origin", Vec(origin.x, origin.y, origin.z)}});
        }

        // Starts a level of these entities through the game's own flow (the loading picture, then
        // the engine's load, which hands the game the entity text) and runs its first step.
        void LoadLevel(const std::string& entities)
        {
            m_entities = entities;
            game.StartLevel("ailevel");
            game.Render();
            game.Update(kDt);
            ASSERT_EQ(game.GetState(), GS_Running);
        }

        // A fighter made as the handler's spawns make them.
        AIEntity* Spawn(int bits, const D3DXVECTOR3& origin)
        {
            const int id = g_EntityHandler->AllocateModelId(0, 1023);
            AIEntity* fighter = new AIEntity(ModelForBehaviourBits(bits), id, &origin, 0.0f, bits);
            g_EntityHandler->AddEntity(fighter);
            g_PhysicsWorld->AddEntity(fighter);
            g_AIHandler->AddAI(fighter);
            return fighter;
        }

        Character* ThePlayer() const { return g_EntityHandler->GetPlayer(); }

        std::vector<AIEntity*> Fighters() const
        {
            std::vector<AIEntity*> found;
            for (Entity* entity : g_EntityHandler->GetEntities())
                if (AIEntity* fighter = dynamic_cast<AIEntity*>(entity))
                    found.push_back(fighter);
            return found;
        }

        void Step(int steps = 1)
        {
            for (int i = 0; i < steps; ++i)
                game.Update(kDt);
        }

        static int BehaviourOf(const AIEntity* fighter) { return fighter->GetBehaviour().GetState(); }
        static int CombatOf(const AIEntity* fighter) { return fighter->GetBehaviour().GetCombat().GetState(); }

        ScratchWorkingDir directory;
        EngineT engine;
        Game game;

    private:
        std::string m_entities;
        bool m_initialised = false;
    };

    using AIFixture = AIFixtureOn<FakeEngine>;
}
