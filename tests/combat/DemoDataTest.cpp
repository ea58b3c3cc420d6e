// The attack and motion data the game ships with, and its loading by the game.
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include "core/Game.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
    const std::string kContent = std::string(VANDREL_SOURCE_DIR) + "/content/combat/";

    bool Contains(const std::vector<AttackId>& list, AttackId id)
    {
        return std::find(list.begin(), list.end(), id) != list.end();
    }
}

using DemoDataTest = CombatDataFixture;

TEST_F(DemoDataTest, EveryAttackHasAWellFormedRecord)
{
    TestSupport::CerrCapture errors;
    ASSERT_TRUE(LoadAttackData((kContent + "AttackData.ini").c_str()));
    EXPECT_EQ("", errors.Text());
    std::set<int> priorities;
    for (int id = 0; id < ATK_Count; ++id)
    {
        SCOPED_TRACE(g_AttackNames[id]);
        const AttackData& data = g_AttackData[id];
        EXPECT_EQ(id, data.m_id);
        if (id == ATK_Idle)
            continue;
        EXPECT_TRUE(priorities.insert(data.m_priority).second) << "priorities must differ";
        EXPECT_GE(data.m_category, 0);
        EXPECT_LT(data.m_category, 6);
        EXPECT_GT(data.m_cost, 0);
        // Every chain can be taken before the combo is over.
        if (!data.m_successors.empty())
            EXPECT_LT(data.m_chainTime, data.m_comboWindow);
        EXPECT_EQ(id == ATK_AerialLunge || id == ATK_FlyingSide || id == ATK_AirDash, data.m_airOnly);
    }
    // Idle leads to the player's starting moves and to the fighters' set.
    for (AttackId id : {ATK_Jab, ATK_ShortUppercut, ATK_Reverse, ATK_SnapKick, ATK_SideKick, ATK_Roundhouse,
                        ATK_Dash, ATK_AirDash})
        EXPECT_TRUE(Contains(g_AttackData[ATK_Idle].m_successors, id)) << g_AttackNames[id];
    EXPECT_TRUE(Contains(g_AttackData[ATK_Jab].m_successors, ATK_Jab));
    EXPECT_TRUE(Contains(g_AttackData[ATK_Jab].m_successors, ATK_ShortUppercut));
}

TEST_F(DemoDataTest, TheGameLoadsTheAttackDataFromItsDirectoryAndFreesIt)
{
    std::filesystem::create_directories("Data");
    std::filesystem::copy_file(kContent + "AttackData.ini", "Data/AttackData.ini");
    {
        Game game;
        wchar_t program[] = L"vandrel";
        wchar_t* argv[] = {program};
        game.Init(1, argv);
        ASSERT_NE(nullptr, g_AttackData);
        EXPECT_EQ(10, g_AttackData[ATK_Jab].m_damage);
        EXPECT_EQ(23, g_AttackData[ATK_AirDash].m_id);
        game.Shutdown();
        EXPECT_EQ(nullptr, g_AttackData);
    }
}
