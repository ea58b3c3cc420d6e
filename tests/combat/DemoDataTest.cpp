// The attack and motion data the game ships with, and its loading by the game.
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include "combat/CombatActionStorage.h"
#include "combat/CommandMotionManager.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "entities/EntityHandler.h"

#include "IConsoleVar.h"

#include "interface/InputTypes.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
    // The path comes from a build definition, so the shipped files are found whatever the working
    // directory is.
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
    // Loading can return true and still have written warnings, so the error stream is checked as
    // well.
    EXPECT_EQ("", errors.Text());
    std::set<int> priorities;
    for (int id = 0; id < ATK_Count; ++id)
    {
        SCOPED_TRACE(g_AttackNames[id]);
        const AttackData& data = g_AttackData[id];
        EXPECT_EQ(id, data.m_id);
        if (id == ATK_Idle)
            continue;
        // insert gives false for a value already in the set. Two motions can complete in the same
        // update, and the priority decides which attack is on top, so equal ones would leave that
        // open.
        EXPECT_TRUE(priorities.insert(data.m_priority).second) << "priorities must differ";
        EXPECT_GE(data.m_category, 0);
        EXPECT_LT(data.m_category, 6);
        EXPECT_GT(data.m_cost, 0);
        // Every chain can be taken before the combo is over.
        if (!data.m_successors.empty())
        {
            EXPECT_LT(data.m_chainTime, data.m_comboWindow);
        }
        // This works both ways: the three named attacks must be marked as air only, and no other
        // attack may be.
        EXPECT_EQ(id == ATK_AerialLunge || id == ATK_FlyingSide || id == ATK_AirDash, data.m_airOnly);
    }
    // Idle leads to the player's starting moves and to the fighters' set.
    for (AttackId id : {ATK_Jab, ATK_ShortUppercut, ATK_Reverse, ATK_SnapKick, ATK_SideKick, ATK_Roundhouse,
                        ATK_Dash, ATK_AirDash})
        EXPECT_TRUE(Contains(g_AttackData[ATK_Idle].m_successors, id)) << g_AttackNames[id];
    // Every move of the fighters' set can be followed by another move of the set.
    const std::vector<AttackId> fighters = {ATK_Jab, ATK_ShortUppercut, ATK_Reverse, ATK_SnapKick, ATK_SideKick,
                                            ATK_Roundhouse};
    // Without such a successor a fighter would have to return to idle after that move before it
    // could use the set again.
    for (AttackId id : fighters)
        EXPECT_TRUE(std::any_of(fighters.begin(), fighters.end(),
                                [id](AttackId next) { return Contains(g_AttackData[id].m_successors, next); }))
            << g_AttackNames[id];
    EXPECT_TRUE(Contains(g_AttackData[ATK_Jab].m_successors, ATK_Jab));
    EXPECT_TRUE(Contains(g_AttackData[ATK_Jab].m_successors, ATK_ShortUppercut));
}

TEST_F(DemoDataTest, EveryAttackHasAMotionForItself)
{
    TestSupport::CerrCapture errors;
    ASSERT_TRUE(LoadAttackMotions((kContent + "AttackMotion.ini").c_str()));
    EXPECT_EQ("", errors.Text());
    for (int id = 0; id < ATK_Count; ++id)
    {
        SCOPED_TRACE(g_AttackNames[id]);
        // A line that was refused would leave the default attack of -1 and no inputs, so these
        // checks also show that each line was read.
        EXPECT_EQ(id, g_AttackMotions[id].m_attack);
        EXPECT_FALSE(g_AttackMotions[id].GetInputs().empty());
        EXPECT_GT(g_AttackMotions[id].m_window, 0.0f);
    }
}

TEST_F(DemoDataTest, TheGameLoadsTheDataFromItsDirectoryFeedsTheMotionsAndFreesAll)
{
    std::filesystem::create_directories("Data");
    // copy_file reports an error when the target exists, so the working directory must not hold
    // these files yet. The game reads them by this relative path, so they must be in place before
    // Init.
    std::filesystem::copy_file(kContent + "AttackData.ini", "Data/AttackData.ini");
    std::filesystem::copy_file(kContent + "AttackMotion.ini", "Data/AttackMotion.ini");
    Game game;
    wchar_t program[] = L"vandrel";
    wchar_t* argv[] = {program};
    game.Init(1, argv);
    ASSERT_NE(nullptr, g_AttackData);
    ASSERT_NE(nullptr, g_AttackMotions);
    ASSERT_NE(nullptr, g_CommandMotionManager);
    ASSERT_NE(nullptr, g_CompletedMotions);
    EXPECT_EQ(10, g_AttackData[ATK_Jab].m_damage);
    EXPECT_EQ((std::vector<InputFlags>{INPUT_DOWN, INPUT_DOWNRIGHT, static_cast<InputFlags>(INPUT_RIGHT | INPUT_PUNCH)}),
              g_AttackMotions[ATK_Reverse].GetInputs());
    EXPECT_NE(nullptr, engine.Function("DisplayInputBuffer"));

    // A press of the punch changes the mask; the next input step completes the jab.
    const InputEvent punch{ACTION_PUNCH, 1};
    // The event alone completes nothing here; Update carries the new mask to the manager, which
    // keeps one entry in its buffer for it.
    g_GameInput->OnInputEvent(&punch);
    g_GameInput->Update(0.01f);
    EXPECT_EQ(ATK_Jab, TopCompletedAttack());
    EXPECT_EQ(1u, g_CommandMotionManager->GetInputBuffer().size());

    // The combat store: its moves, its two console switches, and its effects stepped with the
    // entities.
    ASSERT_NE(nullptr, g_CombatActionStorage);
    EXPECT_EQ(6, g_CombatActionStorage->GetCombatDataCount());
    ASSERT_NE(nullptr, engine.Variable("oekfend"));
    ASSERT_NE(nullptr, engine.Variable("ycjrnxkhjmsa"));
    // The switches are turned on one after the other to show that each sets its own value and
    // leaves the other alone. Set returns an empty string here.
    EXPECT_EQ("", engine.Variable("oekfend")->Set("1"));
    EXPECT_TRUE(g_CombatActionStorage->GetAIHitsNothing());
    EXPECT_FALSE(g_CombatActionStorage->GetPlayerTakesNoDamage());
    EXPECT_EQ("", engine.Variable("ycjrnxkhjmsa")->Set("1"));
    EXPECT_TRUE(g_CombatActionStorage->GetPlayerTakesNoDamage());
    EXPECT_EQ(engine.Variable("oekfend")->Get(), engine.Variable("ycjrnxkhjmsa")->Get());
    EXPECT_EQ("", engine.Variable("oekfend")->Set("0"));
    EXPECT_FALSE(g_CombatActionStorage->GetAIHitsNothing());

    // One trail is added by hand and marked as finished in the fake engine. The next entity update
    // must then drop both the live trail and the store's own set for it.
    TrailSegment segment;
    segment.m_count = 1;
    g_CombatActionStorage->AddTrails(1, &segment, 1, *g_CombatActionStorage->GetCombatData(0));
    ASSERT_EQ(1u, engine.LiveTrails().size());
    engine.LiveTrails()[0]->finished = true;
    g_EntityHandler->UpdateEntities(0.01f);
    EXPECT_TRUE(engine.LiveTrails().empty());
    EXPECT_TRUE(g_CombatActionStorage->GetTrailSets().empty());

    // Shutdown has to clear the globals as well as free what they point to, since the null checks
    // below read the pointers themselves.
    game.Shutdown();
    EXPECT_EQ(nullptr, g_CombatActionStorage);
    EXPECT_EQ(nullptr, g_AttackData);
    EXPECT_EQ(nullptr, g_AttackMotions);
    EXPECT_EQ(nullptr, g_CommandMotionManager);
    EXPECT_EQ(nullptr, g_CompletedMotions);
    EXPECT_EQ(nullptr, engine.Function("DisplayInputBuffer"));
}
