// A group of fighters in the demo level "technologymap": spawned by the level's own spawn trigger,
// they walk through its path volumes to the player, against the engine's traces of the level, and
// attack.
#include "AIFixture.h"

#include "entities/AISpawnTrig.h"

#include "filesystem/FileSystem.h"
#include "world/BspLevel.h"

#include <cmath>

using namespace AITest;

namespace
{
    // The fake engine, with the level's geometry and brush models from the engine's own level.
    class LevelEngine : public FakeEngine
    {
    public:
        void Trace(Vandrel::TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents,
                   const D3DXVECTOR3* move, unsigned ignoreFirst, unsigned ignoreLast) override
        {
            level.Trace(result, start, extents, move, ignoreFirst, ignoreLast);
        }
        int GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                                D3DXVECTOR3* maxs) override
        {
            return level.GetBrushModelPlanes(model, planes, capacity, origin, mins, maxs);
        }
        Vandrel::BspLevel level;
    };

    class AIInLevelTest : public AIFixtureOn<LevelEngine>
    {
    protected:
        void SetUp() override
        {
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "this build makes no demo content";
            AIFixtureOn<LevelEngine>::SetUp();
            const std::string data = std::string(VANDREL_BIN_DIR) + "/Data";
            files.AddArchive(String(data.c_str()));
            files.AddArchive(String((data + "/data.qjv").c_str()));
            engine.level.Load("technologymap", files);
            ASSERT_TRUE(engine.level.IsLoaded());
            LoadLevel(engine.level.GetEntities().ToStd());
        }

        Vandrel::FileSystem files;
    };

TEST_F(AIInLevelTest, TheGroupSpawnedByItsTriggerWalksThroughThePathVolumesToThePlayerAndAttacks)
{
    Character* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    AISpawnTrig* trigger = nullptr;
    for (Entity* entity : g_EntityHandler->GetEntities())
        if (AISpawnTrig* t = dynamic_cast<AISpawnTrig*>(entity))
            trigger = t;
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->GetGroup(), 'b');

    // The player walks into the trigger's room and touches it.
    player->m_position = D3DXVECTOR3(1216, 1056, 40);
    player->SyncToModel();
    trigger->OnTouch(player);
    std::vector<AIEntity*> fighters = Fighters();
    ASSERT_EQ(fighters.size(), 4u);
    std::vector<D3DXVECTOR3> starts;
    for (AIEntity* fighter : fighters)
        starts.push_back(fighter->m_position);

    std::vector<bool> fought(fighters.size(), false);
    bool attacked = false;
    for (int step = 0; step < 3000 && !(attacked && std::count(fought.begin(), fought.end(), true) == 4); ++step)
    {
        // The player stands where it was put.
        player->m_position.x = 1216;
        player->m_position.y = 1056;
        Step(1);
        for (size_t i = 0; i < fighters.size(); ++i)
        {
            fought[i] = fought[i] || BehaviourOf(fighters[i]) == ST_Combat;
            attacked = attacked || CombatOf(fighters[i]) == CST_DoAttack;
        }
        ASSERT_LE(AIEntity::GetAttackerCount(), AIEntity::kMaxAttackers);
    }
    EXPECT_EQ(std::count(fought.begin(), fought.end(), true), 4);
    EXPECT_TRUE(attacked);
    for (size_t i = 0; i < fighters.size(); ++i)
    {
        const D3DXVECTOR3 d = fighters[i]->m_position - player->m_position;
        EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 250.0f) << "fighter " << i;
        const D3DXVECTOR3 moved = fighters[i]->m_position - starts[i];
        EXPECT_GT(std::sqrt(moved.x * moved.x + moved.y * moved.y), 50.0f) << "fighter " << i;
    }
}
}  // namespace
