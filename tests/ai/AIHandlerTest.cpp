/*
 * Tests the AI handler without a running game: fake fighters record what they are told, and the
 * fake engine logs commands, debug lines and points as text. The base fixture gives the handler
 * three fighters; the level fixture adds a player and the globals that entity parsing goes
 * through. Tests run a console command or an update and compare the logs. Setting up leaves
 * entries in the engine's log, so a test that checks the whole log clears it first.
 */
#include "FakeEngine.h"
#include "FakeFighter.h"
#include "StreamCapture.h"

#include "ai/AIHandler.h"
#include "ai/SpawnNode.h"
#include "combat/Character.h"
#include "combat/CharacterProfiles.h"
#include "core/GameGlobals.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"
#include "paths/PathGroup.h"

#include "EntParser.h"

#include "IConsoleFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // The fighters belong to the fixture, not to the handler. Destroying one therefore only marks
    // it, and the tests can still read it afterwards.
    class AIHandlerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Has to come before the handler is made, because the handler registers its commands
            // with the installed engine.
            engine.Install();
            handler = std::make_unique<AIHandler>();
            // Added in array order, which the comparisons with GetAIs() rely on.
            for (FakeFighter& fighter : fighters)
                handler->AddAI(&fighter);
        }
        // The handler goes while the fighters it points to and the engine still exist.
        void TearDown() override { handler.reset(); }

        std::string Run(const std::string& command)
        {
            // Looked up by name in the engine, so a test also depends on the command being
            // registered.
            Vandrel::IConsoleFunc* function = engine.Function(command);
            if (!function)
                return "no command " + command;
            return function->Execute("").ToStd();
        }

        FakeEngine engine;
        FakeFighter fighters[3];
        std::unique_ptr<AIHandler> handler;
    };

    // A level with a player at (50, -20, 32) for the handler, which reads the level's spawn points.
    class AIHandlerLevelTest : public AIHandlerTest
    {
    protected:
        void SetUp() override
        {
            // Makes the handler that g_AIHandler is pointed at below.
            AIHandlerTest::SetUp();
            profiles.LoadDefaults();
            g_CharacterProfiles = &profiles;
            g_AIHandler = handler.get();
            g_EntityHandler = &entities;
            // Parsed after the globals are set, since what is read from entity text ends up in
            // this handler and these entities.
            entities.ParseEntities("{\n\"classname\" \"info_player_start\"\n\"origin\" \"50 -20 0\"\n}\n");
            // A failure here skips the test's body, so the tests can use the player without a
            // check of their own.
            ASSERT_NE(entities.GetPlayerEntity(), nullptr);
        }
        void TearDown() override
        {
            // The entities go while the globals are still set. The base's TearDown comes last
            // because it frees the handler that g_AIHandler pointed to.
            entities.DestroyAllEntities();
            g_EntityHandler = nullptr;
            g_AIHandler = nullptr;
            g_CharacterProfiles = nullptr;
            delete g_HitSoundTable;
            // Set to null after the delete, so the next test does not meet a dangling pointer.
            // Deleting it is harmless when it was never made.
            g_HitSoundTable = nullptr;
            AIHandlerTest::TearDown();
        }

        CharacterProfiles profiles;
        EntityHandler entities;
    };

TEST_F(AIHandlerTest, TheTwelveCommandsAreRegisteredInTheirOrder)
{
    std::vector<std::string> added;
    // sizeof counts the closing zero, so the minus one leaves the 19 characters of the prefix and
    // substr starts at the command's name.
    for (const std::string& call : engine.CallsStartingWith("AddConsoleFunction "))
        added.push_back(call.substr(sizeof("AddConsoleFunction ") - 1));
    // Compared as a whole list, so an added, missing or moved command fails.
    EXPECT_EQ(added, (std::vector<std::string>{"ai_listcommand", "ai_destroy", "ai_stopmove", "ai_resumemove",
                                               "ai_pause", "ai_igntrigger", "ai_acktrigger", "ai_clear", "ai_reset",
                                               "ai_togglediag", "ai_unselect", "ai_spawn"}));
}

TEST_F(AIHandlerTest, ListCommandPrintsTheTwelveHelpLines)
{
    TestSupport::StreamCapture out(std::cout);
    // The help goes to std::cout. The command's own result stays empty.
    EXPECT_EQ(Run("ai_listcommand"), "");
    EXPECT_EQ(out.Text(), "ai_destroy     //Destroy the selected AI\n"
                          "ai_stopmove    //Stop selected AI's movement\n"
                          "ai_resumemove  //Resume selected AI's movement\n"
                          "ai_pause       //Pause the selected AI's actions\n"
                          "ai_unpause     //Unpause the selected AI's actions\n"
                          "ai_igntrigger  //Have the selected AI ignore triggers\n"
                          "ai_acktrigger  //Have the selected AI acknowledge triggers\n"
                          "ai_clear       //Clear all of the selected AI's information\n"
                          "ai_reset       //Resets selected AI to the initial state it was loaded\n"
                          "ai_togglediag  //Turns selected AI's Diagnostic information on and off\n"
                          "ai_unselect    //Unselects the current ai so that all ai will be selected\n"
                          "ai_spawnais    //Spawns a new set of ais in their original spawn areas\n");
    // Listing the commands must not act on a fighter.
    for (const FakeFighter& fighter : fighters)
        EXPECT_TRUE(fighter.calls.empty());
}

TEST_F(AIHandlerTest, EachFighterCommandActsOnTheSelectedFighterOrOnAll)
{
    // Each command with the one call it should make on a fighter. "ai_destroy" is tested on its
    // own because it also changes the list.
    const struct
    {
        const char* command;
        const char* action;
    } cases[] = {{"ai_stopmove", "StopMove"},         {"ai_resumemove", "ResumeMove"},
                 {"ai_pause", "TogglePause"},         {"ai_igntrigger", "IgnoreTriggers"},
                 {"ai_acktrigger", "AcknowledgeTriggers"}, {"ai_clear", "Clear"},
                 {"ai_reset", "Reset"},               {"ai_togglediag", "ToggleDiagnostics"}};
    for (const auto& c : cases)
    {
        // Starts each command from empty logs, so the counts below do not carry over.
        for (FakeFighter& fighter : fighters)
            fighter.calls.clear();
        handler->Select(&fighters[1]);
        EXPECT_EQ(Run(c.command), "");
        EXPECT_TRUE(fighters[0].calls.empty()) << c.command;
        EXPECT_EQ(fighters[1].calls, std::vector<std::string>{c.action}) << c.command;
        EXPECT_TRUE(fighters[2].calls.empty()) << c.command;
        // The command leaves the selection in place. It takes "ai_unselect" to drop it.
        EXPECT_EQ(handler->GetSelected(), &fighters[1]);

        EXPECT_EQ(Run("ai_unselect"), "");
        EXPECT_EQ(handler->GetSelected(), nullptr);
        Run(c.command);
        EXPECT_EQ(fighters[0].calls, std::vector<std::string>{c.action}) << c.command;
        // Twice: once as the selected fighter and once as one of all.
        EXPECT_EQ(fighters[1].calls, (std::vector<std::string>{c.action, c.action})) << c.command;
        EXPECT_EQ(fighters[2].calls, std::vector<std::string>{c.action}) << c.command;
    }
}

TEST_F(AIHandlerTest, ToggleDiagFlipsTheHandlersOwnDrawingOnlyWithNothingSelected)
{
    // With a selection the toggle belongs to that fighter, and the handler's own flag must stay
    // off.
    handler->Select(&fighters[0]);
    Run("ai_togglediag");
    EXPECT_FALSE(handler->IsDiagnosticsOn());
    handler->Unselect();
    Run("ai_togglediag");
    EXPECT_TRUE(handler->IsDiagnosticsOn());
    Run("ai_togglediag");
    EXPECT_FALSE(handler->IsDiagnosticsOn());
}

TEST_F(AIHandlerTest, DestroyRemovesTheSelectedFighterAndClearsTheSelection)
{
    handler->Select(&fighters[1]);
    Run("ai_destroy");
    EXPECT_TRUE(fighters[1].destroyed);
    EXPECT_FALSE(fighters[0].destroyed);
    EXPECT_FALSE(fighters[2].destroyed);
    // The remaining fighters close up and keep their order.
    EXPECT_EQ(handler->GetAIs(), (std::vector<AIFighter*>{&fighters[0], &fighters[2]}));
    EXPECT_EQ(handler->GetSelected(), nullptr);

    // With nothing selected every fighter goes.
    Run("ai_destroy");
    EXPECT_TRUE(fighters[0].destroyed);
    EXPECT_TRUE(fighters[2].destroyed);
    EXPECT_TRUE(handler->GetAIs().empty());
    // On an empty list the command does nothing.
    Run("ai_destroy");
    EXPECT_TRUE(handler->GetAIs().empty());
}

TEST_F(AIHandlerTest, SpawnWithoutGroupADoesNothingAndLocksNothing)
{
    // Drops the calls from registering the commands, so the empty log below speaks for the spawn
    // alone.
    engine.ClearCalls();
    EXPECT_EQ(Run("ai_spawn"), "");
    // No spawn points were read, so there is no group 'a'. The three fighters from the setup stay
    // and no group becomes active.
    EXPECT_EQ(handler->GetAIs().size(), 3u);
    EXPECT_EQ(handler->GetActiveGroup(), AIHandler::kNoGroup);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(AIHandlerTest, ClearingTheFightersEmptiesTheListAndTheSelection)
{
    handler->Select(&fighters[2]);
    handler->ClearAIs();
    EXPECT_TRUE(handler->GetAIs().empty());
    EXPECT_EQ(handler->GetSelected(), nullptr);
    // With no selection the command would go to the whole list, so the silent fighters show that
    // the list really is empty.
    Run("ai_stopmove");
    for (const FakeFighter& fighter : fighters)
        EXPECT_TRUE(fighter.calls.empty());
}

TEST_F(AIHandlerTest, DiagnosticsDrawingAsksEveryFighter)
{
    // The handler's own flag is off here, yet each fighter is asked. Whether to draw is left to
    // the fighter.
    handler->DrawDiagnostics(&engine.Font("coure"));
    for (const FakeFighter& fighter : fighters)
        EXPECT_EQ(fighter.calls, std::vector<std::string>{"DrawDiagnostics"});
}

TEST_F(AIHandlerTest, ABoxIsDrawnAsItsCentreAndTwelveEdges)
{
    // The corners in the path volumes' order: the maximum first, the minimum last.
    const D3DXVECTOR3 mins(0, 0, 0), maxs(2, 4, 6);
    const std::vector<D3DXVECTOR3> corners = {
        {maxs.x, maxs.y, maxs.z}, {maxs.x, maxs.y, mins.z}, {maxs.x, mins.y, maxs.z}, {maxs.x, mins.y, mins.z},
        {mins.x, maxs.y, maxs.z}, {mins.x, mins.y, maxs.z}, {mins.x, maxs.y, mins.z}, {mins.x, mins.y, mins.z}};
    engine.ClearCalls();
    // The corners' order matters: DrawBox is given points without a box, so the edges have to come
    // from the positions in the list.
    AIHandler::DrawBox(corners, D3DXVECTOR3(1, 2, 3), 0x0FFFFFFF, 0.5f);
    // One point for the centre and twelve lines.
    ASSERT_EQ(engine.calls.size(), 13u);
    // The centre is drawn in opaque white with a time of 0, whatever colour and time are passed
    // for the edges.
    EXPECT_EQ(engine.calls[0], "AddDebugPoint 1,2,3 ffffffff 0");
    const std::vector<std::string> lines = engine.CallsStartingWith("AddDebugLine ");
    ASSERT_EQ(lines.size(), 12u);
    // The logged text depends on direction, so each edge has to be drawn from the corner named
    // first, and just once.
    for (const char* edge : {"AddDebugLine 2,4,6 2,4,0 0fffffff 0.5", "AddDebugLine 2,4,6 0,4,6 0fffffff 0.5",
                             "AddDebugLine 0,4,0 0,0,0 0fffffff 0.5", "AddDebugLine 2,0,0 0,0,0 0fffffff 0.5"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), edge), 1) << edge;
    // No face or body diagonal.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AddDebugLine 2,4,6 0,0,0 0fffffff 0.5"), 0);
    // These two corners differ in both y and z, so the line would cross the face x = 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AddDebugLine 2,4,6 2,0,0 0fffffff 0.5"), 0);
}

TEST_F(AIHandlerTest, ConnectionsJoinEveryTwoPoints)
{
    engine.ClearCalls();
    // Each pair is joined once, from the earlier point to the later: three points give 3 * 2 / 2 =
    // 3 lines.
    AIHandler::DrawConnections({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0xFFFF0000, 0.0f);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"AddDebugLine 0,0,0 1,0,0 ffff0000 0",
                                                      "AddDebugLine 0,0,0 0,1,0 ffff0000 0",
                                                      "AddDebugLine 1,0,0 0,1,0 ffff0000 0"}));
}

TEST_F(AIHandlerTest, WithoutAPlayerTheRingIsNotLaidOut)
{
    // Takes a slot, so the ring would have something to lay out if there were a player.
    handler->GetRing().TakeFreeSlot(&fighters[0]);
    handler->Update(0.01f);
    D3DXVECTOR3 slot;
    handler->GetRing().GetSlotPosition(&slot, 0);
    EXPECT_EQ(slot, D3DXVECTOR3(0, 0, 0));
    // The clock runs on even when the ring is left alone.
    EXPECT_FLOAT_EQ(handler->GetClock(), 0.01f);
}

TEST_F(AIHandlerLevelTest, EveryUpdateLaysTheRingOutAroundThePlayer)
{
    D3DXVECTOR3 player;
    entities.GetPlayerEntity()->GetPosition(&player);
    handler->GetRing().TakeFreeSlot(&fighters[0]);
    handler->GetRing().TakeFreeSlot(&fighters[1]);
    handler->Update(0.01f);
    D3DXVECTOR3 slot;
    handler->GetRing().GetSlotPosition(&slot, 0);
    // Two taken slots lie on opposite sides of the player, 100 units out: the first towards +x,
    // the second towards -x.
    EXPECT_NEAR(slot.x, player.x + 100, 1e-3f);
    EXPECT_NEAR(slot.y, player.y, 1e-3f);
    handler->GetRing().GetSlotPosition(&slot, 1);
    EXPECT_NEAR(slot.x, player.x - 100, 1e-3f);

    // The player moves: the ring follows at the next update.
    entities.GetPlayerEntity()->Move(D3DXVECTOR3(10, 0, 0));
    handler->Update(0.01f);
    handler->GetRing().GetSlotPosition(&slot, 0);
    // The player's position was read before the move, so the slot is 10 + 100 = 110 from it.
    EXPECT_NEAR(slot.x, player.x + 110, 1e-3f);
}

TEST_F(AIHandlerLevelTest, FadedFightersAreRemovedAndTheSelectionGoesOnlyWithItsFighter)
{
    handler->Select(&fighters[2]);
    fighters[0].readyToRemove = true;
    handler->Update(0.01f);
    EXPECT_TRUE(fighters[0].destroyed);
    EXPECT_EQ(handler->GetAIs(), (std::vector<AIFighter*>{&fighters[1], &fighters[2]}));
    // Another fighter's removal leaves the selection alone.
    EXPECT_EQ(handler->GetSelected(), &fighters[2]);

    // Two neighbours in the list go in the same update, so removing one must not make the pass
    // skip the next. The second is also the selected one.
    fighters[1].readyToRemove = true;
    fighters[2].readyToRemove = true;
    handler->Update(0.01f);
    EXPECT_TRUE(handler->GetAIs().empty());
    EXPECT_EQ(handler->GetSelected(), nullptr);
}

TEST_F(AIHandlerLevelTest, DiagnosticsJoinTheSensorsOfTheSelectedFighterOrOfAll)
{
    fighters[0].sensors = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    fighters[1].sensors = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    engine.ClearCalls();
    handler->Update(0.01f);
    // Sensors alone draw nothing while the diagnostics are off.
    EXPECT_EQ(engine.CountCalls("AddDebugLine"), 0u);

    Run("ai_togglediag");
    engine.ClearCalls();
    handler->Update(0.01f);
    // Two fighters with three sensors each give 3 + 3 lines. The third has no sensors and adds
    // none.
    EXPECT_EQ(engine.CountCalls("AddDebugLine"), 6u);

    // The handler's diagnostics stay on. The selection just narrows them to this fighter, whose
    // three sensors make three lines.
    handler->Select(&fighters[1]);
    engine.ClearCalls();
    handler->Update(0.01f);
    EXPECT_EQ(engine.CallsStartingWith("AddDebugLine"),
              (std::vector<std::string>{"AddDebugLine 5,5,5 6,5,5 ffff0000 0", "AddDebugLine 5,5,5 5,6,5 ffff0000 0",
                                        "AddDebugLine 6,5,5 5,6,5 ffff0000 0"}));
}

TEST_F(AIHandlerLevelTest, SpawnPointsJoinTheGroupTheyNameWithTheirEnemyTypesBits)
{
    entities.ParseEntities("{\n\"classname\" \"spawnnode\"\n\"group\" \"a\"\n\"enemytype\" \"StrongKicker\"\n"
                           "\"origin\" \"1 2 3\"\n\"spawntype\" \"4\"\n}\n"
                           "{\n\"classname\" \"spawnnode\"\n\"group\" \"a\"\n}\n"
                           "{\n\"classname\" \"spawnnode\"\n\"group\" \"b\"\n\"enemytype\" \"Dummy\"\n}\n"
                           "{\n\"classname\" \"spawnnode\"\n\"enemytype\" \"Dummy\"\n}\n"
                           "{\n\"classname\" \"spawnnode\"\n\"group\" \"0\"\n}\n");
    const PathManager& paths = handler->GetPathManager();
    // Five blocks but two groups: the block without a "group" key and the one with group "0" make
    // none.
    ASSERT_EQ(paths.GetGroups().size(), 2u);
    const PathGroup* a = paths.FindGroup('a');
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetSpawnNodes().size(), 2u);
    const SpawnNode* first = a->GetSpawnNodes()[0];
    EXPECT_EQ(first->m_behaviourBits, 1153);
    EXPECT_EQ(first->m_origin, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(first->m_spawnType, 4);
    // A spawn point points back to the group that holds it.
    EXPECT_EQ(first->m_group, a);
    // Without keys: a "MixedFighter" at the origin.
    const SpawnNode* second = a->GetSpawnNodes()[1];
    EXPECT_EQ(second->m_behaviourBits, 2192);
    EXPECT_EQ(second->m_origin, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(second->m_spawnType, 0);
    ASSERT_NE(paths.FindGroup('b'), nullptr);
    // "Dummy" stands for no behaviour bits at all, unlike a missing type, which falls back to
    // 2192.
    EXPECT_EQ(paths.FindGroup('b')->GetSpawnNodes()[0]->m_behaviourBits, 0);
    // A group made by spawn points alone has no volumes.
    EXPECT_TRUE(paths.FindGroup('b')->GetVolumes().empty());
}

TEST_F(AIHandlerTest, OnlyASpawnNodeBlockMakesASpawnPoint)
{
    for (const char* text : {"{\n\"classname\" \"SpawnNode\"\n\"group\" \"c\"\n}\n",
                             "{\n\"classname\" \"pathnode\"\n\"group\" \"d\"\n}\n"})
    {
        // Hands a single block straight to the handler, without the entity handler's parsing in
        // between.
        Vandrel::EntParser reader(text);
        handler->ReadSpawnNode(reader);
    }
    // "SpawnNode" is taken as "spawnnode", so letter case does not matter in the class name.
    // Another class makes neither a spawn point nor a group.
    ASSERT_NE(handler->GetPathManager().FindGroup('c'), nullptr);
    EXPECT_EQ(handler->GetPathManager().FindGroup('c')->GetSpawnNodes().size(), 1u);
    EXPECT_EQ(handler->GetPathManager().FindGroup('d'), nullptr);
}
}  // namespace
