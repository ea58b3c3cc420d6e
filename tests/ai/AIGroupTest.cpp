/*
 * Plays the real game over entity text and checks what spawned groups of fighters do: walking,
 * taking turns to attack, obeying console commands, locking their group's movers and being picked
 * by the camera. The fixture loads a level, a test makes fighters with "ai_spawn" or a trigger,
 * steps the game, then reads the state back through the global handlers. Commands take effect at
 * once, while walking, fighting and unlocking need steps. Pointers to fighters are held only while
 * their level is loaded, since a level change and "ai_destroy" remove them.
 */
#include "AIFixture.h"
#include "FakeModel.h"

#include "core/Camera.h"
#include "entities/Door.h"
#include "entities/Elevator.h"
#include "entities/TractorBeam.h"

#include "IConsoleFunc.h"

#include <algorithm>

using namespace AITest;

namespace
{
    // Inside volume 2, while the 'a' spawn points at x = -300 lie in volume 1, so the fighters
    // have to cross the shared face to reach the player.
    const D3DXVECTOR3 kPlayerStart(250, 0, 0);

    // Starts each test in the two-volume room with the fighters not yet made. Spawn points alone
    // put no AIEntity in the level.
    class AIGroupTest : public AIFixture
    {
    protected:
        void SetUp() override
        {
            // Comes first: it installs the engine and initialises the game, and LoadLevel needs
            // both.
            AIFixture::SetUp();
            // The order of the 'a' points fixes the indices used below: Fighters()[0] stands at y
            // = -150, [1] at y = 0 and [2] at y = 150. The 'b' point shows that "ai_spawn" leaves
            // other groups alone.
            LoadLevel(Room() + PlayerStart(kPlayerStart) + SpawnPoint('a', "MixedFighter", {-300, -150, 40}) +
                      SpawnPoint('a', "StrongKicker", {-300, 0, 40}) +
                      SpawnPoint('a', "LightPuncher", {-300, 150, 40}) + SpawnPoint('b', "Dummy", {0, 0, 40}));
        }

        // Two volumes of group 'a' that share the face x = 0.
        std::string Room()
        {
            // Volume also stores the brush in the engine under its number, so this has to run
            // before the load reads "*1" and "*2". As part of LoadLevel's argument it does.
            return Volume(1, 'a', '1', D3DXVECTOR3(-500, -500, 0), D3DXVECTOR3(0, 500, 256)) +
                   Volume(2, 'a', '2', D3DXVECTOR3(0, -500, 0), D3DXVECTOR3(500, 500, 256));
        }

        std::string Run(const std::string& command)
        {
            // An unregistered name gives a readable text instead of a call through null.
            Vandrel::IConsoleFunc* function = engine.Function(command);
            return function ? function->Execute("").ToStd() : "no command " + command;
        }

    };

TEST_F(AIGroupTest, SpawnMakesEachSpawnPointsFighterOfTheGroupInOrder)
{
    Run("ai_spawn");
    const std::vector<AIEntity*> fighters = Fighters();
    // Fatal, because the lines below index three fighters.
    ASSERT_EQ(fighters.size(), 3u);
    // The handler's list and the level's entities must hold the same objects in the same order.
    EXPECT_EQ(g_AIHandler->GetAIs(), (std::vector<AIFighter*>{fighters[0], fighters[1], fighters[2]}));
    // In spawn point order: MixedFighter, StrongKicker, LightPuncher.
    const int bits[] = {2192, 1153, 1154};
    const float y[] = {-150, 0, 150};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fighters[i]->GetBehaviourBits(), bits[i]);
        D3DXVECTOR3 position;
        fighters[i]->GetPosition(&position);
        EXPECT_FLOAT_EQ(position.x, -300);
        EXPECT_FLOAT_EQ(position.y, y[i]);
        EXPECT_GE(fighters[i]->GetId(), 0);
        EXPECT_LT(fighters[i]->GetId(), 1023);
        // A fighter and its model share one id, so a model that is hit can be traced back to its
        // entity.
        EXPECT_EQ(fighters[i]->GetModel()->GetId(), fighters[i]->GetId());
    }
    EXPECT_EQ(g_AIHandler->GetActiveGroup(), 'a');

    // Again: a second set.
    Run("ai_spawn");
    // The first set stays: 3 + 3 = 6, two fighters for each spawn point.
    EXPECT_EQ(Fighters().size(), 6u);
    // A group that does not exist makes nothing.
    g_AIHandler->SpawnGroup('z');
    EXPECT_EQ(Fighters().size(), 6u);
    // The failed spawn must not take over the active group, which still has living fighters.
    EXPECT_EQ(g_AIHandler->GetActiveGroup(), 'a');
}

TEST_F(AIGroupTest, TheSpawnedGroupWalksToThePlayerTakesTurnsAndAttacks)
{
    Run("ai_spawn");
    const std::vector<AIEntity*> fighters = Fighters();
    bool attacked = false;
    // Remembers who has ever been in combat. The states come and go, so looking at the last step
    // alone could miss them.
    std::vector<bool> fought(fighters.size(), false);
    // At most 3000 steps of 0.01, which is 30 seconds of game time. The loop ends early once all
    // three have fought and one has attacked.
    for (int step = 0; step < 3000 && !(attacked && std::count(fought.begin(), fought.end(), true) == 3); ++step)
    {
        Step(1);
        // The limit is checked on the shared counter here and on the fighters' own flags below, in
        // every step, so a count that is too high for a single step still fails.
        ASSERT_LE(AIEntity::GetAttackerCount(), AIEntity::kMaxAttackers) << "step " << step;
        int attackers = 0;
        for (size_t i = 0; i < fighters.size(); ++i)
        {
            fought[i] = fought[i] || BehaviourOf(fighters[i]) == ST_Combat;
            attackers += fighters[i]->IsAttacker();
            attacked = attacked || CombatOf(fighters[i]) == CST_DoAttack;
            ASSERT_LE(fighters[i]->GetChainCount(), AIEntity::kMaxChain);
        }
        ASSERT_LE(attackers, AIEntity::kMaxAttackers);
    }
    EXPECT_EQ(std::count(fought.begin(), fought.end(), true), 3);
    EXPECT_TRUE(attacked);

    // They stand by the player, each on its own slot of the ring.
    D3DXVECTOR3 player;
    ThePlayer()->GetPosition(&player);
    std::vector<int> slots;
    for (AIEntity* fighter : fighters)
    {
        D3DXVECTOR3 position;
        fighter->GetPosition(&position);
        // Only the horizontal distance is measured, so a difference in the height of the two
        // origins plays no part.
        const D3DXVECTOR3 d = position - player;
        EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 200.0f);
        slots.push_back(fighter->GetRingSlot());
    }
    // Which fighter takes which slot is left open. Sorted, the slots must be 0, 1 and 2, which
    // rules out a shared or a skipped one.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g_AIHandler->GetRing().GetCount(), 3);
}

TEST_F(AIGroupTest, PauseWithNothingSelectedPausesEveryFighterAndAgainSendsThemToLocate)
{
    Run("ai_spawn");
    // 1.5 seconds: long enough to have found a path, too short to have arrived. The check that
    // follows makes sure of it before the pause.
    Step(150);
    for (AIEntity* fighter : Fighters())
        ASSERT_EQ(BehaviourOf(fighter), ST_PathTo);
    Run("ai_pause");
    for (AIEntity* fighter : Fighters())
        EXPECT_EQ(BehaviourOf(fighter), ST_Paused);
    // The second pause does not go back to ST_PathTo. The fighters look for the player afresh.
    Run("ai_pause");
    for (AIEntity* fighter : Fighters())
        EXPECT_EQ(BehaviourOf(fighter), ST_Locate);
}

TEST_F(AIGroupTest, TheFighterCommandsReachTheRealFighters)
{
    Run("ai_spawn");
    AIEntity* first = Fighters()[0];
    // From here the commands reach this fighter alone, until "ai_unselect" widens them to the
    // whole list.
    g_AIHandler->Select(first);
    Run("ai_stopmove");
    Run("ai_igntrigger");
    Run("ai_togglediag");
    EXPECT_FALSE(first->MayMove());
    EXPECT_FALSE(first->AcknowledgesTriggers());
    EXPECT_TRUE(first->IsDiagnosticsOn());
    // A neighbour that was not selected keeps its movement.
    EXPECT_TRUE(Fighters()[1]->MayMove());
    Run("ai_unselect");
    Run("ai_resumemove");
    Run("ai_acktrigger");
    // The first fighter is included, so its two earlier settings must have been undone by the
    // commands to all.
    for (AIEntity* fighter : Fighters())
    {
        EXPECT_TRUE(fighter->MayMove());
        EXPECT_TRUE(fighter->AcknowledgesTriggers());
    }

    // A fighter that may not move stands while the others set off.
    Run("ai_unselect");
    g_AIHandler->Select(first);
    Run("ai_stopmove");
    D3DXVECTOR3 before;
    first->GetPosition(&before);
    // Two seconds of the same steps for both kinds of fighter, so the one that stands still is
    // compared with one that walks.
    Step(200);
    D3DXVECTOR3 after;
    first->GetPosition(&after);
    EXPECT_NEAR(after.x, before.x, 0.5f);
    EXPECT_NEAR(after.y, before.y, 0.5f);
    Fighters()[1]->GetPosition(&after);
    // It started at x = -300, so it has come more than 50 units towards the player.
    EXPECT_GT(after.x, -250.0f);

    // Destroying the selected one removes it from the level; then all go.
    Run("ai_destroy");
    // No step is run in between: the command itself takes the fighter out of the level.
    EXPECT_EQ(Fighters().size(), 2u);
    EXPECT_EQ(g_AIHandler->GetSelected(), nullptr);
    // The first destroy cleared the selection, so the same command now means all that are left.
    Run("ai_destroy");
    EXPECT_TRUE(Fighters().empty());
    EXPECT_TRUE(g_AIHandler->GetAIs().empty());
    // Destroyed fighters must give their ring slots back, or later ones would find the ring taken.
    EXPECT_EQ(g_AIHandler->GetRing().GetCount(), 0);
}

TEST_F(AIGroupTest, DiagnosticsNameTheFighterAboveItOnScreen)
{
    Run("ai_spawn");
    AIEntity* first = Fighters()[0];
    D3DXVECTOR3 position;
    first->GetPosition(&position);
    const auto draw = [&]() {
        // Cleared first, so the returned list holds the texts of this one call.
        engine.draws.clear();
        first->DrawDiagnostics(&engine.Font("coure"));
        return engine.draws;
    };
    // The eye is 200 units back and 50 up, looking at the fighter. The view is good, so the empty
    // result below comes from the diagnostics being off.
    g_Camera->LookAt(position + D3DXVECTOR3(-200, 0, 50), position, D3DXVECTOR3(0, 0, 1));
    EXPECT_TRUE(draw().empty());

    g_AIHandler->Select(first);
    Run("ai_togglediag");
    const std::vector<FakeDraw> draws = draw();
    // The label and the id are two separate texts, in that order.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, "My Name is");
    EXPECT_EQ(draws[1].text, std::to_string(first->GetId()));
    for (const FakeDraw& text : draws)
    {
        EXPECT_EQ(text.colour, 0xFFFF0000u);
        // Straight ahead: in the middle of the screen, in its upper half.
        EXPECT_NEAR(text.position.x, engine.display.width / 2.0f, 1.0f);
        EXPECT_LT(text.position.y, engine.display.height / 2.0f);
    }
    // Screen y grows downwards, so the label stands above the number.
    EXPECT_LT(draws[0].position.y, draws[1].position.y);

    // Behind the camera, or with the camera's eye at the origin, nothing is drawn.
    g_Camera->LookAt(position + D3DXVECTOR3(-200, 0, 50), position + D3DXVECTOR3(-400, 0, 50), D3DXVECTOR3(0, 0, 1));
    EXPECT_TRUE(draw().empty());
    g_Camera->LookAt(D3DXVECTOR3(0, 0, 0), position, D3DXVECTOR3(0, 0, 1));
    EXPECT_TRUE(draw().empty());
}

TEST_F(AIGroupTest, ALevelChangeForgetsTheFighters)
{
    Run("ai_spawn");
    // Gives the level change a selection to drop as well as a list.
    g_AIHandler->Select(Fighters()[1]);
    // No spawn points this time, so a fighter found afterwards could only come from the old level.
    LoadLevel(Room() + PlayerStart(kPlayerStart));
    EXPECT_TRUE(g_AIHandler->GetAIs().empty());
    EXPECT_EQ(g_AIHandler->GetSelected(), nullptr);
    EXPECT_TRUE(Fighters().empty());
}

    // A level whose group 'a' has a door, a platform and a tractor beam, and group 'b' a door.
    class AIGroupMoversTest : public AIGroupTest
    {
    protected:
        void SetUp() override
        {
            // Loads the plain room first. The level with the movers replaces it at the second
            // LoadLevel below.
            AIGroupTest::SetUp();
            std::string movers;
            const struct
            {
                const char* className;
                int model;
                char group;
            } blocks[] = {{"func_door", 10, 'a'}, {"func_plat", 11, 'a'}, {"trigger_tractorbeam", 12, 'a'},
                          {"func_door", 13, 'b'}};
            for (const auto& block : blocks)
            {
                FakeEngine::BrushModel& brush = engine.brushModels[block.model];
                // Model 10 begins at x = 600 and model 13 at x = 660, each 10 wide. They stand
                // clear of each other and outside the room, which ends at x = 500.
                brush.mins = D3DXVECTOR3(400.0f + 20 * block.model, 400, 0);
                brush.maxs = brush.mins + D3DXVECTOR3(10, 10, 10);
                brush.planes.assign(6, D3DXPLANE(0, 0, 1, 0));
                movers += Block(block.className, {{"model", "*" + std::to_string(block.model)},
                                                  {"group", std::string(1, block.group)}});
            }
            LoadLevel(Room() + PlayerStart(kPlayerStart) + SpawnPoint('a', "MixedFighter", {-300, -150, 40}) +
                      SpawnPoint('a', "LightKicker", {-300, 150, 40}) + movers);
        }

        // Whether each mover, in the order of the level, is locked.
        std::vector<bool> Locks() const
        {
            // With this level the result reads: door 'a', platform 'a', beam 'a', door 'b'.
            std::vector<bool> locks;
            for (Entity* entity : g_EntityHandler->GetEntities())
            {
                if (const Door* door = dynamic_cast<const Door*>(entity))
                    locks.push_back(door->IsLocked());
                else if (const Elevator* plat = dynamic_cast<const Elevator*>(entity))
                    locks.push_back(plat->IsLocked());
                else if (const TractorBeam* beam = dynamic_cast<const TractorBeam*>(entity))
                    locks.push_back(beam->IsLocked());
            }
            return locks;
        }
    };

TEST_F(AIGroupMoversTest, TheGroupsMoversLockWhileItsFightersLiveAndUnlockWhenTheLastFalls)
{
    ASSERT_EQ(Locks(), (std::vector<bool>{false, false, false, false}));
    Run("ai_spawn");
    // Locked by the command itself, before a step has run. The door of group 'b' stays open
    // throughout.
    EXPECT_EQ(Locks(), (std::vector<bool>{true, true, true, false}));
    Step(5);
    EXPECT_EQ(Locks(), (std::vector<bool>{true, true, true, false}));

    const std::vector<AIEntity*> fighters = Fighters();
    ASSERT_EQ(fighters.size(), 2u);
    // Set directly, without a blow. One fighter is still alive, so the locks must hold.
    fighters[0]->GetCombatStats().m_hitPoints = 0;
    Step(5);
    EXPECT_EQ(Locks(), (std::vector<bool>{true, true, true, false}));
    // The last one's hit points reach 0: unlocked in that step, long before the body fades.
    fighters[1]->GetCombatStats().m_hitPoints = -3;
    Step(1);
    EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(g_AIHandler->GetActiveGroup(), AIHandler::kNoGroup);
    // Both bodies are still entities here, so the unlocking depends on hit points and not on
    // removal.
    EXPECT_EQ(Fighters().size(), 2u);
}

TEST_F(AIGroupMoversTest, DestroyingTheGroupUnlocksItsMoversAtTheNextStep)
{
    Run("ai_spawn");
    Run("ai_destroy");
    // Removing the fighters leaves the locks as they are. The next update notices that the group
    // is gone.
    EXPECT_EQ(Locks(), (std::vector<bool>{true, true, true, false}));
    Step(1);
    EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(AIGroupTest, ThePlayerStandingInTheSpawnTriggerSpawnsItsGroupOnce)
{
    FakeEngine::BrushModel& brush = engine.brushModels[14];
    // The box spans x 200 to 300 and y -50 to 50, around the player's start at (250, 0), so the
    // player is inside from the first step.
    brush.mins = D3DXVECTOR3(200, -50, 0);
    brush.maxs = D3DXVECTOR3(300, 50, 100);
    brush.planes.assign(6, D3DXPLANE(0, 0, 1, 0));
    LoadLevel(Room() + PlayerStart(kPlayerStart) + SpawnPoint('a', "MixedFighter", {-300, -150, 40}) +
              SpawnPoint('a', "OnePuncher", {-300, 150, 40}) +
              Block("spawnaitrigger", {{"model", "*14"}, {"groupID", "a"}}));
    Step(5);
    EXPECT_EQ(Fighters().size(), 2u);
    EXPECT_EQ(g_AIHandler->GetActiveGroup(), 'a');
    // The player has not left the box. Fifty more steps must not spawn a second set.
    Step(50);
    EXPECT_EQ(Fighters().size(), 2u);
}

TEST_F(AIGroupTest, TheFighterTheCameraLooksAtIsSelected)
{
    Run("ai_spawn");
    const std::vector<AIEntity*> fighters = Fighters();
    ASSERT_EQ(fighters.size(), 3u);
    Step(5);
    // Read after the steps, so the views below are level with where the model actually is.
    const float z = fighters[1]->GetModel()->GetPosition()->z;
    // The near face of the fighter on the right, seen from +x.
    const float face = static_cast<FakeModel*>(fighters[2]->GetModel())->Maxs().x;
    // A solid model with an id the trace passes through, and one of a character's ids.
    Vandrel::IModel* mover = engine.CreateModel("mover", 3000);
    mover->SetExtents(D3DXVECTOR3(10, 10, 50));
    mover->SetPosition(D3DXVECTOR3(5000, 5000, 0));

    struct Case
    {
        const char* what;
        D3DXVECTOR3 at, towards;
        int selected;   // index of the fighter, -1: none
        D3DXVECTOR3 moverAt = D3DXVECTOR3(5000, 5000, 0);
    };
    // The reach is counted from the point looked at, not from the eye 50 units behind it. At face
    // + 1995 the eye is 2045 away and the fighter is still selected; at face + 2005 it is not.
    const Case cases[] = {
        {"straight at the middle one", {-100, 0, z}, {-1, 0, 0}, 1},
        {"at the one on the right", {-100, 150, z}, {-1, 0, 0}, 2},
        {"at the one on the left, sideways", {-300, -300, z}, {0, 1, 0}, 0},
        {"within 2000", {face + 1995, 150, z}, {-1, 0, 0}, 2},
        {"beyond 2000", {face + 2005, 150, z}, {-1, 0, 0}, -1},
        {"the player in the way", {400, 0, z}, {-1, 0, 0}, -1},
        {"looking away", {-100, 0, z}, {1, 0, 0}, -1},
        {"a mover between is passed through", {-100, 0, z}, {-1, 0, 0}, 1, {-200, 0, z}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mover->SetPosition(c.moverAt);
        // Needed before each case: a view can leave the old selection standing, which would pass
        // for a hit.
        g_AIHandler->Unselect();
        g_Camera->LookAt(c.at - c.towards * 50.0f, c.at, D3DXVECTOR3(0, 0, 1));
        g_AIHandler->SelectAIUnderView();
        AIFighter* expected = c.selected < 0 ? nullptr : fighters[c.selected];
        EXPECT_EQ(g_AIHandler->GetSelected(), expected);
    }

    // What blocks the view keeps the selection as it was.
    g_AIHandler->Select(fighters[0]);
    // The wall stands between the camera and the middle fighter. Keeping fighters[0] shows that
    // the selection was neither moved to fighters[1] nor cleared.
    engine.world.AddBox(D3DXVECTOR3(-160, -50, 0), D3DXVECTOR3(-150, 50, 200));
    g_Camera->LookAt(D3DXVECTOR3(-50, 0, z), D3DXVECTOR3(-100, 0, z), D3DXVECTOR3(0, 0, 1));
    g_AIHandler->SelectAIUnderView();
    EXPECT_EQ(g_AIHandler->GetSelected(), fighters[0]);
    delete mover;
}
}  // namespace
