/*
 * Runs doors, platforms, pistons and trigger volumes through whole trips against the fake engine,
 * and checks where they and the characters near them end up. A typical test registers box models,
 * parses an entity text that names them, picks the spawned entity out by type, touches it, and
 * then steps the level 0.01 s at a time until a state or position is reached. The models have to
 * be registered before the text is parsed, because an entity whose model the level lacks is
 * skipped. The mover, the physics and the characters share the fixture's level, so a test that
 * runs several cases empties the physics and the entity handler between them. The parameterised
 * suites at the end repeat one trip over a table of sizes, speeds and standing places.
 */
#include "LevelFixture.h"

#include "entities/AISpawnTrig.h"
#include "entities/Door.h"
#include "entities/DoorTrigger.h"
#include "entities/Elevator.h"
#include "entities/Eol.h"
#include "entities/ModelIds.h"
#include "entities/Piston.h"
#include "StreamCapture.h"
#include "entities/TractorBeam.h"
#include "entities/TriggerText.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace LevelTest;

namespace
{
    // Adds four ready brush models and the helpers for finding, measuring and waiting on a mover.
    // Tests that need another shape register it under a number from 5 up, so "*1" to "*4" keep
    // their meaning throughout.
    class MoverTest : public LevelFixture
    {
    protected:
        void SetUp() override
        {
            // The base goes first: it installs the fake engine and creates the level whose handler
            // later parses the blocks naming these models.
            LevelFixture::SetUp();
            // "*1": a door 16 thick, 128 wide, 128 high, in a wall along y at x = 640.
            AddBrushModel(1, D3DXVECTOR3(640, 256, 0), D3DXVECTOR3(656, 384, 128));
            // "*2": a platform 128 x 128, 16 high, resting on the floor.
            AddBrushModel(2, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(128, 128, 16));
            // "*3": a door trigger volume in front of the door.
            AddBrushModel(3, D3DXVECTOR3(720, 256, 0), D3DXVECTOR3(784, 384, 96));
            // "*4": a second door further along the wall.
            AddBrushModel(4, D3DXVECTOR3(640, 512, 0), D3DXVECTOR3(656, 640, 128));
        }
        // Fetches the single entity of a type. The count check is not fatal: with several it still
        // returns the first in handler order, and with none it returns null, which a caller must
        // test before using the pointer if it wants to fail tidily.
        template <typename T>
        T* One()
        {
            const std::vector<T*> all = EntitiesOf<T>();
            EXPECT_EQ(all.size(), 1u);
            return all.empty() ? nullptr : all[0];
        }
        // Distance from home with no sign, so it works for a door facing any way but cannot tell
        // opening from overshooting home. Tests that care about the direction compare coordinates
        // as well.
        float Open(const Door& d) const
        {
            const D3DXVECTOR3 off = d.m_position - d.GetHome();
            return D3DXVec3Length(&off);
        }
        // Steps until the condition holds; false after max steps.
        template <typename F>
        bool StepUntil(F condition, int max = 2000)
        {
            // The condition is tested before each step, so one that already holds costs no step.
            // Callers that count inside the condition therefore get the number of steps plus one.
            // The default of 2000 steps is 20 seconds of game time.
            for (int i = 0; i < max; ++i)
            {
                if (condition())
                    return true;
                Step();
            }
            // Asked once more after the last step, so a condition that this step fulfilled still
            // counts.
            return condition();
        }
        std::string Message() const { return game().GetMessage().ToStd(); }
    };

// Eight classes times six bad model values. The strings cover a missing key, a negative number,
// zero, a number the level does not have, a valid number followed by a letter, and a plain name.
TEST_F(MoverTest, EveryBrushClassIsSkippedWithAWarningWhenItsModelIsNoBrushModelOfTheLevel)
{
    for (const char* className : {"func_door", "doortrigger", "func_plat", "func_piston", "trigger_tractorbeam",
                                  "spawnaitrigger", "text", "eol"})
        for (const char* model : {"", "*-1", "*0", "*99", "*1x", "door"})
        {
            // The empty string stands for leaving the key out altogether, not for a key with an
            // empty value.
            const std::string text = *model ? Block(className, {{"model", model}}) : Block(className);
            const std::string err = Parse(text);
            EXPECT_NE(err.find("is not a brush model of this level"), std::string::npos) << className << " " << model;
            EXPECT_TRUE(g_EntityHandler->GetEntities().empty()) << className << " " << model;
            // The physics is checked apart from the handler, since an entity is listed in both and
            // a half-finished spawn could be left in just one.
            EXPECT_TRUE(physics().Entities().empty());
        }
    EXPECT_TRUE(engine.LiveModels().empty()) << "nothing half-built is left";
}

TEST_F(MoverTest, EveryBrushClassWithOnlyItsModelTakesTheDefaults)
{
    // The id range is half open: firstId is allowed, endId is not. The movers here expect
    // collision type 0 and the trigger volumes type 1.
    const struct
    {
        const char* className;
        int firstId, endId, collision;
    } cases[] = {
        {"func_door", ModelIds::kMoverFirst, ModelIds::kMoverEnd, 0},
        {"func_plat", ModelIds::kMoverFirst, ModelIds::kMoverEnd, 0},
        {"func_piston", ModelIds::kMoverFirst, ModelIds::kMoverEnd, 0},
        {"doortrigger", ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, 1},
        {"trigger_tractorbeam", ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, 1},
        {"spawnaitrigger", ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, 1},
        {"text", ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, 1},
        {"eol", ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, 1},
    };
    for (const auto& c : cases)
    {
        // Model "*2" spans 0 to 128 in x and y and 0 to 16 in z, so its centre, the expected
        // position, is (64, 64, 8). No class may warn about the keys left out, not even a platform
        // about its missing height.
        const std::string err = Parse(Block(c.className, {{"model", "*2"}}));
        EXPECT_EQ(err, "") << c.className;
        ASSERT_EQ(g_EntityHandler->GetEntities().size(), 1u) << c.className;
        Entity* e = g_EntityHandler->GetEntities()[0];
        const int id = e->GetModel()->GetId();
        EXPECT_GE(id, c.firstId) << c.className;
        EXPECT_LT(id, c.endId) << c.className;
        EXPECT_EQ(e->GetModel()->GetCollisionType(), c.collision) << c.className;
        EXPECT_EQ(physics().Entities().size(), 1u) << c.className;
        EXPECT_EQ(e->m_position, D3DXVECTOR3(64, 64, 8)) << "where the level has the brush";
        // Each cast succeeds just for its own class, so one loop body can check the defaults of
        // different types. The classes without a block here have only the shared checks above.
        if (auto* door = dynamic_cast<Door*>(e))
        {
            EXPECT_EQ(door->GetName(), "noname");
            EXPECT_EQ(door->GetUses(), 0);
            EXPECT_EQ(door->GetGroup(), ' ');
            EXPECT_FLOAT_EQ(door->GetLength(), 112.0f) << "7/8 of the 128 width";
        }
        if (auto* plat = dynamic_cast<Elevator*>(e))
        {
            EXPECT_EQ(plat->GetHeight(), 0.0f);
        }
        if (auto* piston = dynamic_cast<Piston*>(e))
        {
            EXPECT_EQ(piston->GetName(), "noname");
            EXPECT_EQ(piston->GetDirection(), D3DXVECTOR3(0, 0, 1));
            EXPECT_EQ(piston->GetLength(), 0.0f);
        }
        if (auto* trigger = dynamic_cast<DoorTrigger*>(e))
        {
            EXPECT_EQ(trigger->GetTarget(), "notarget");
        }
        if (auto* beam = dynamic_cast<TractorBeam*>(e))
        {
            EXPECT_EQ(beam->GetGroup(), ' ');
        }
        if (auto* spawn = dynamic_cast<AISpawnTrig*>(e))
        {
            EXPECT_EQ(spawn->GetGroup(), ' ');
        }
        // The next case expects exactly one entity in each list, so both are emptied. The physics
        // goes first so that it does not go on listing entities that have been destroyed.
        physics().Clear();
        g_EntityHandler->DestroyAllEntities();
    }
}

// Angles are degrees in the floor plane, 0 along +x and 90 along +y, while -1 and -2 are special
// values for up and down. The travel is 112 in every case, even for 0 and 180, where the door is
// just 16 thick along its facing: it is 7/8 of the 128 width, not of the size along the way it
// moves.
TEST_F(MoverTest, DoorFacingAndTravelFromItsAngle)
{
    const struct
    {
        const char* angle;
        D3DXVECTOR3 facing;
        float length;
    } cases[] = {
        {"90", {0, 1, 0}, 112.0f},   {"180", {-1, 0, 0}, 112.0f}, {"0", {1, 0, 0}, 112.0f},
        {"-1", {0, 0, 1}, 112.0f},   {"-2", {0, 0, -1}, 112.0f},  {"270", {0, -1, 0}, 112.0f},
    };
    for (const auto& c : cases)
    {
        Parse(Block("func_door", {{"model", "*1"}, {"angle", c.angle}}));
        Door* door = One<Door>();
        ASSERT_NE(door, nullptr);
        // Compared with a tolerance because a facing worked out by sine and cosine misses an exact
        // 0 or 1 by a rounding error.
        EXPECT_NEAR(door->GetFacing().x, c.facing.x, 1e-5f) << c.angle;
        EXPECT_NEAR(door->GetFacing().y, c.facing.y, 1e-5f) << c.angle;
        EXPECT_NEAR(door->GetFacing().z, c.facing.z, 1e-5f) << c.angle;
        EXPECT_FLOAT_EQ(door->GetLength(), c.length) << c.angle;
        physics().Clear();
        g_EntityHandler->DestroyAllEntities();
    }
}

// Follows one full cycle: opening, waiting, closing, home. At speed 100 the door moves 1 unit a
// step, so its 112 units take a little over a second.
TEST_F(MoverTest, AnOrdinaryDoorOpensWaitsAndClosesBackHomeOnTouch)
{
    Parse(Block("func_door", {{"model", "*1"}, {"angle", "90"}, {"speed", "100"}, {"wait", "1"}}));
    Door* door = One<Door>();
    const D3DXVECTOR3 home = door->GetHome();
    // A null toucher is accepted and starts an unlocked door, so the tests can fire one without
    // placing a character.
    door->OnTouch(nullptr);
    EXPECT_TRUE(door->IsOpen());
    // Strictly greater: a door runs slightly past its length before it stops, so waiting for
    // equality could miss it.
    ASSERT_TRUE(StepUntil([&] { return Open(*door) > door->GetLength(); }));
    EXPECT_GT(door->m_position.y, home.y) << "opens along +y";
    EXPECT_EQ(*door->GetModel()->GetPosition(), door->m_position) << "the model follows";
    int open = 0;
    // The increment counts the looks at the door while it stands open. It comes out non-zero each
    // time, so the result depends on IsClosing alone. With a wait of 1 second about 100 looks are
    // expected, give or take 5.
    ASSERT_TRUE(StepUntil([&] { return ++open && door->IsClosing(); }));
    EXPECT_NEAR(open * kDt, 1.0f, 0.05f) << "waits its wait fully open";
    ASSERT_TRUE(StepUntil([&] { return !door->IsClosing(); }));
    // The closing flag drops before the exact position is checked; one more step lets the door and
    // its model settle on home.
    Step();
    EXPECT_EQ(door->m_position, home);
    EXPECT_EQ(*door->GetModel()->GetPosition(), home);
    EXPECT_EQ(door->GetCycles(), 1);
    door->OnTouch(nullptr);
    EXPECT_TRUE(door->IsOpen()) << "uses 0: any number of cycles";
}

// A positive use count is a number of full cycles. The cycle counter goes up when the door has
// closed again, so waiting for it also makes sure the next touch meets a shut door.
TEST_F(MoverTest, ADoorWithTwoUsesCyclesTwiceThenNeverMoves)
{
    Parse(Block("func_door", {{"model", "*1"}, {"uses", "2"}, {"speed", "200"}, {"wait", "0.2"}}));
    Door* door = One<Door>();
    for (int cycle = 1; cycle <= 2; ++cycle)
    {
        door->OnTouch(nullptr);
        ASSERT_TRUE(StepUntil([&] { return door->GetCycles() == cycle; })) << cycle;
    }
    door->OnTouch(nullptr);
    // One second at speed 200 would carry a moving door 200 units, past its whole travel of 112,
    // so a door still at home has really refused the touch.
    Step(100);
    EXPECT_EQ(door->m_position, door->GetHome());
    EXPECT_FALSE(door->IsOpen());
}

// A use count of 1 turns the cycle round: the door opens by itself after spawning, and the touch
// closes it instead of opening it.
TEST_F(MoverTest, ADoorWithOneUseStartsOpenAndClosesOnceAfterItsFirstTouch)
{
    Parse(Block("func_door", {{"model", "*1"}, {"uses", "1"}, {"speed", "200"}, {"wait", "0.5"}}));
    Door* door = One<Door>();
    // Three seconds is far more than the 0.56 seconds of travel plus the 0.5 of wait, which shows
    // that the wait alone does not close this door.
    Step(300);
    EXPECT_GT(Open(*door), door->GetLength()) << "open, and stays open untouched";
    door->OnTouch(nullptr);
    ASSERT_TRUE(StepUntil([&] { return door->GetCycles() == 1; }));
    Step();
    EXPECT_EQ(door->m_position, door->GetHome());
    door->OnTouch(nullptr);
    Step(300);
    EXPECT_EQ(door->m_position, door->GetHome()) << "closed for good";
}

// A use count of -1 opens on the first trigger and then holds. The second trigger closes the door
// and leaves the count at -2, the value that the test after this one gives a door from the start.
TEST_F(MoverTest, AStayOpenDoorClosesForGoodWhenItsOwnTriggerFiresWhileOpen)
{
    Parse(Block("func_door", {{"model", "*1"}, {"name", "exit"}, {"uses", "-1"}, {"speed", "200"}}) +
          Block("doortrigger", {{"model", "*3"}, {"target", "exit"}}));
    Door* door = One<Door>();
    DoorTrigger* trigger = One<DoorTrigger>();
    trigger->OnTouch(nullptr);
    // The door is looked at after stepping because the trigger system gets its update as part of
    // the level's step.
    Step(2);
    EXPECT_TRUE(door->IsOpen()) << "the trigger reached it";
    // Five seconds, while the way out takes about 56 steps at 2 units each, so a door that closed
    // by itself would be caught.
    Step(500);
    EXPECT_GT(Open(*door), door->GetLength()) << "stays open";
    trigger->OnTouch(nullptr);
    ASSERT_TRUE(StepUntil([&] { return door->GetCycles() == 1; }));
    EXPECT_EQ(door->GetUses(), -2);
    door->OnTouch(nullptr);
    Step(100);
    EXPECT_FALSE(door->IsOpen());
    EXPECT_EQ(door->m_position, door->GetHome());
}

// Here -2 is given in the level text. The door starts at home and a touch has no effect, the same
// end state that a stay-open door reaches after its closing trigger.
TEST_F(MoverTest, AShutDoorNeverOpens)
{
    Parse(Block("func_door", {{"model", "*1"}, {"uses", "-2"}}));
    Door* door = One<Door>();
    door->OnTouch(nullptr);
    Step(100);
    EXPECT_FALSE(door->IsOpen());
    EXPECT_EQ(door->m_position, door->GetHome());
}

// The first two doors have no name key and so share the default name, which is enough to link
// them. The third stands in the same place as the first, so its staying shut comes from its name
// and not from its position.
TEST_F(MoverTest, DoorsOfOneNameOpenTogetherButOtherDoorsDoNotTouchThem)
{
    Parse(Block("func_door", {{"model", "*1"}}) + Block("func_door", {{"model", "*4"}}) +
          Block("func_door", {{"model", "*1"}, {"name", "other"}}));
    const std::vector<Door*> doors = EntitiesOf<Door>();
    ASSERT_EQ(doors.size(), 3u);
    doors[0]->OnTouch(nullptr);
    EXPECT_TRUE(doors[1]->IsOpen()) << "both \"noname\"";
    EXPECT_FALSE(doors[2]->IsOpen());
    // This door is unlocked and has uses left, so the kind of toucher is the one reason for it to
    // stay shut. Without that rule, linked doors brushing each other could set each other off.
    doors[2]->OnTouch(doors[0]);
    EXPECT_FALSE(doors[2]->IsOpen()) << "a door touching a door does nothing";
}

TEST_F(MoverTest, ADoorTriggerOpensEveryDoorAndPistonNamedByItsTargetOnlyOnce)
{
    AddBrushModel(5, D3DXVECTOR3(300, 300, 0), D3DXVECTOR3(340, 340, 16));
    Parse(Block("func_door", {{"model", "*1"}, {"name", "gate"}}) + Block("func_door", {{"model", "*4"}, {"name", "gate"}}) +
          Block("doortrigger", {{"model", "*3"}, {"target", "gate"}}) +
          Block("doortrigger", {{"model", "*3"}, {"target", "nobody"}}));
    const std::vector<Door*> doors = EntitiesOf<Door>();
    const std::vector<DoorTrigger*> volumes = EntitiesOf<DoorTrigger>();
    // The volume with an unknown target fires first, while both doors are still shut, so anything
    // it opened by mistake would show.
    volumes[1]->OnTouch(nullptr);
    Step(2);
    EXPECT_FALSE(doors[0]->IsOpen());
    EXPECT_TRUE(triggers().GetTriggers().empty()) << "an unanswered trigger expires";

    Body* ai = AddBody(D3DXVECTOR3(750, 320, 32), 5);
    // Both gates must open from one touch and within one step, though they stand at different
    // places along the wall.
    volumes[0]->OnTouch(ai);
    Step();
    EXPECT_TRUE(doors[0]->IsOpen());
    EXPECT_TRUE(doors[1]->IsOpen());
}

// The one door test here in which the touch comes from the physics and not from a direct call. The
// volume ends at x = 784 and the walker's front starts at 892, so it has 108 units to cover.
TEST_F(MoverTest, ACharacterWalkingIntoTheTriggerVolumeOpensTheDoor)
{
    Parse(Block("func_door", {{"model", "*1"}, {"name", "gate"}, {"angle", "90"}}) +
          Block("doortrigger", {{"model", "*3"}, {"target", "gate"}}));
    Body* walker = AddBody(D3DXVECTOR3(900, 320, 32 + FakeBoxWorld::kEpsilon));
    // Marks the body as steered, so that the direction set in the loop moves it.
    walker->m_params.m_driven = true;
    Door* door = One<Door>();
    // At most 100 steps, one second, so the walker must average more than 108 units a second for
    // the door to open in time.
    for (int i = 0; i < 100 && !door->IsOpen(); ++i)
    {
        walker->m_moveDir = D3DXVECTOR3(-1, 0, 0);
        Step();
    }
    EXPECT_TRUE(door->IsOpen());
}

// The text volume uses the door's own model and so fills the doorway exactly. The first cycle has
// to close through it; the second meets a character in the same place and has to turn back.
TEST_F(MoverTest, ADoorClosingOnACharacterReopensButATriggerVolumeDoesNotStopIt)
{
    Parse(Block("func_door", {{"model", "*1"}, {"angle", "-1"}, {"speed", "200"}, {"wait", "0.1"}}) +
          Block("text", {{"model", "*1"}}));
    Door* door = One<Door>();
    door->OnTouch(nullptr);
    ASSERT_TRUE(StepUntil([&] { return door->IsClosing(); }));
    ASSERT_TRUE(StepUntil([&] { return door->GetCycles() == 1; })) << "the text volume in its way does not hold it";

    // The second cycle begins with the counter at 1. That the counter stays there later proves
    // that the door did not finish closing.
    door->OnTouch(nullptr);
    ASSERT_TRUE(StepUntil([&] { return door->IsClosing(); }));
    // A character stands in the doorway under the closing door.
    Body* body = AddBody(D3DXVECTOR3(648, 320, 32 + FakeBoxWorld::kEpsilon));
    // Closing also ends when a door reaches home, so this alone does not prove a reopening; the
    // two checks after it do. The door has risen about 112 and the character is 64 high, so there
    // is room to place it underneath before the door comes down.
    ASSERT_TRUE(StepUntil([&] { return !door->IsClosing(); }, 500));
    EXPECT_TRUE(door->IsOpen()) << "reopened";
    EXPECT_EQ(door->GetCycles(), 1);
    (void)body;
}

// Three kinds of mover share group "a". The lock reaches a mover only when the group letters
// match, which the call with "b" checks first.
TEST_F(MoverTest, ALockedMoverTellsOnlyThePlayerAndIgnoresTouches)
{
    Parse(Block("func_door", {{"model", "*1"}, {"group", "a"}}) + Block("func_plat", {{"model", "*2"}, {"group", "a"}}) +
          Block("trigger_tractorbeam", {{"model", "*3"}, {"group", "a"}}));
    // The player is placed far from the movers, so the touches it makes are the direct calls
    // below.
    Parse(Block("info_player_start", {{"origin", "2000 2000 0"}}));
    Entity* player = g_EntityHandler->GetPlayerEntity();
    Door* door = One<Door>();
    Elevator* plat = One<Elevator>();
    TractorBeam* beam = One<TractorBeam>();
    door->SetLocked(true, 'b');
    EXPECT_FALSE(door->IsLocked()) << "another group";
    door->SetLocked(true, 'a');
    plat->SetLocked(true, 'a');
    beam->SetLocked(true, 'a');
    Body* other = AddBody(D3DXVECTOR3(64, 64, 16 + 32 + FakeBoxWorld::kEpsilon), 7);
    for (Entity* mover : std::initializer_list<Entity*>{door, plat, beam})
    {
        // Clears the message of the mover before, so that the empty text after the other
        // character's touch and the text after the player's both belong to this mover.
        game().ShowMessage("", 0);
        mover->OnTouch(other);
        EXPECT_EQ(Message(), "");
        mover->OnTouch(player);
        EXPECT_EQ(Message(), "DEFEAT THE ENEMIES TO UNLOCK");
    }
    EXPECT_FALSE(door->IsOpen());
    EXPECT_FALSE(plat->IsMoving());
    // No step is run in this test, so the touch itself is the one thing that could have moved the
    // character. Exact equality is therefore right.
    EXPECT_EQ(other->m_position.z, 16 + 32 + FakeBoxWorld::kEpsilon) << "the locked beam lifts nobody";
    door->SetLocked(false, 'a');
    door->OnTouch(other);
    EXPECT_TRUE(door->IsOpen());
}

// The stored height is the given one moved toward zero by the platform's thickness: -272 becomes
// -256 and 100 becomes 84. A negative height rises and a positive one sinks. A given height
// between 0 and 16 in size is clamped to 0 with a warning; exactly 0 or exactly 16 gives 0 without
// one.
TEST_F(MoverTest, PlatformHeightIsMovedTowardZeroByItsOwnHeightButNeverPastIt)
{
    // The platform "*2" is 16 high.
    const struct
    {
        const char* height;
        float expected;
        bool warned;
    } cases[] = {{"-272", -256.0f, false}, {"100", 84.0f, false}, {"0", 0.0f, false}, {"-16", 0.0f, false},
                 {"-10", 0.0f, true},      {"10", 0.0f, true},    {"-0.5", 0.0f, true}};
    for (const auto& c : cases)
    {
        const std::string errors = Parse(Block("func_plat", {{"model", "*2"}, {"height", c.height}}));
        EXPECT_FLOAT_EQ(One<Elevator>()->GetHeight(), c.expected) << c.height;
        // The whole line is compared, so the height must be printed as it stands in the level text
        // and nothing else may be reported.
        if (c.warned)
            EXPECT_EQ(errors, std::string("WARNING: func_plat *2: height ") + c.height +
                                  " is less than the platform's own height 16; it stays where it is.\n");
        else
            EXPECT_EQ(errors, "") << c.height;
        physics().Clear();
        g_EntityHandler->DestroyAllEntities();
    }
}

// The clamped height of 0 has to hold in motion too, not just in the getter. Without the clamp,
// -10 plus 16 would come out as 6 and send a platform meant to rise downward.
TEST_F(MoverTest, APlatformLowerThanItsOwnHeightStaysHomeWhenRidden)
{
    Parse(Block("func_plat", {{"model", "*2"}, {"height", "-10"}, {"speed", "100"}}));
    Elevator* plat = One<Elevator>();
    Body* rider = AddBody(D3DXVECTOR3(64, 64, 16 + 32 + FakeBoxWorld::kEpsilon));
    plat->OnTouch(rider);
    for (int i = 0; i < 600; ++i)
    {
        Step();
        // Checked after each of the 600 steps, because a look at the end alone would miss a short
        // trip out and back.
        ASSERT_EQ(plat->m_position, plat->GetHome()) << "step " << i;
    }
    EXPECT_EQ(rider->m_position.z, 16 + 32 + FakeBoxWorld::kEpsilon);
}

// Trigger volumes are entities in the physics like the others, so the platform has to leave them
// out in three searches: what stands on it, what is under it and what it carries. The gaps of 2
// put both volumes as close as a real rider or obstacle would be.
TEST_F(MoverTest, TriggerVolumesNeitherHoldNorRideNorStartAPlatform)
{
    // "*8": a platform 16 high whose underside is at z 66; "*9": a text volume whose top is 2 under
    // it; "*10": a text volume whose bottom is 2 over it.
    AddBrushModel(8, D3DXVECTOR3(0, 0, 66), D3DXVECTOR3(128, 128, 82));
    AddBrushModel(9, D3DXVECTOR3(32, 32, 0), D3DXVECTOR3(96, 96, 64));
    AddBrushModel(10, D3DXVECTOR3(32, 32, 84), D3DXVECTOR3(96, 96, 150));
    Parse(Block("func_plat", {{"model", "*8"}, {"height", "-116"}, {"speed", "100"}}) +
          Block("text", {{"model", "*9"}}) + Block("text", {{"model", "*10"}}));
    Elevator* plat = One<Elevator>();
    const std::vector<TriggerText*> volumes = EntitiesOf<TriggerText>();
    ASSERT_EQ(volumes.size(), 2u);
    const D3DXVECTOR3 under = volumes[0]->m_position, over = volumes[1]->m_position;

    // With nobody named as toucher, the platform has to find something on top of it before it
    // starts.
    plat->OnTouch(nullptr);
    EXPECT_FALSE(plat->IsMoving()) << "the volume over it is not something standing on it";
    Step(100);
    EXPECT_EQ(plat->m_position, plat->GetHome());

    // The rider's box covers 8 to 24 in x and y, on the platform but outside both volumes, which
    // begin at 32.
    Body* rider = AddBody(D3DXVECTOR3(16, 16, 82 + 32 + FakeBoxWorld::kEpsilon));
    plat->OnTouch(rider);
    ASSERT_TRUE(plat->IsMoving());
    // A speed of 0 marks arrival at the far end. IsMoving cannot be used for that, as it stays
    // true while the platform waits there.
    ASSERT_TRUE(StepUntil([&] { return plat->m_speed == 0.0f; }, 300));
    // The height of -116 less the thickness of 16 leaves a rise of 100. At speed 100 a step is 1
    // unit, so the tolerance allows a little more than one step.
    EXPECT_NEAR(plat->m_position.z - plat->GetHome().z, 100.0f, 1.1f) << "the volume under it does not hold it";
    // 8 is half the platform's thickness and 32 half the character's height, so their sum is the
    // distance between the two centres when one stands on the other.
    EXPECT_NEAR(rider->m_position.z - plat->m_position.z, 8 + 32, 0.6f) << "the character rode it";
    EXPECT_EQ(volumes[0]->m_position, under);
    EXPECT_EQ(volumes[1]->m_position, over) << "the volume over it stays where the level put it";
}

// The full trip of a platform: start, rise of 100, wait, return. The rider has to stay on it both
// ways and end in the ground state.
TEST_F(MoverTest, APlatformCarriesItsRiderUpWaitsAndBringsItBackHome)
{
    Parse(Block("func_plat", {{"model", "*2"}, {"height", "-116"}, {"speed", "100"}}));
    Elevator* plat = One<Elevator>();
    plat->OnTouch(nullptr);
    EXPECT_FALSE(plat->IsMoving()) << "nothing stands on it";

    const float standing = 16 + 32 + FakeBoxWorld::kEpsilon;
    Body* rider = AddBody(D3DXVECTOR3(64, 64, standing));
    // One step lets the physics find the platform under the rider before the trip starts.
    Step();
    EXPECT_EQ(rider->state, MS_Ground);
    plat->OnTouch(rider);
    ASSERT_TRUE(plat->IsMoving());
    ASSERT_TRUE(StepUntil([&] { return plat->m_speed == 0.0f; }, 300));
    EXPECT_NEAR(plat->m_position.z - plat->GetHome().z, 100.0f, 1.1f) << "rose by its height";
    EXPECT_NEAR(rider->m_position.z - plat->m_position.z, 8 + 32, 0.6f) << "carried on top";
    int wait = 0;
    // Counts the looks made from arrival until the return begins. Each is one step of 0.01 s, so
    // the product is the waiting time in seconds.
    ASSERT_TRUE(StepUntil([&] { return ++wait && plat->IsReturning(); }, 600));
    EXPECT_NEAR(wait * kDt, Elevator::kFarEndWait, 0.05f);
    ASSERT_TRUE(StepUntil([&] { return !plat->IsReturning(); }, 300));
    // As with the doors, a further step is given before the position is compared with home
    // exactly.
    Step();
    EXPECT_EQ(plat->m_position, plat->GetHome());
    EXPECT_EQ(*plat->GetModel()->GetPosition(), plat->GetHome());
    EXPECT_NEAR(rider->m_position.z, standing, 0.6f) << "back down with it";
    EXPECT_EQ(rider->state, MS_Ground);
}

// Two scenes in one test: a rising platform that would crush its rider against a ceiling, and a
// sinking one with a character right beneath it.
TEST_F(MoverTest, APlatformStopsUnderACeilingOverItsRiderAndOverACharacterUnderIt)
{
    AddBrushModel(6, D3DXVECTOR3(0, 0, 200), D3DXVECTOR3(128, 128, 216));
    Parse(Block("func_plat", {{"model", "*2"}, {"height", "-216"}, {"speed", "100"}}));
    Elevator* plat = One<Elevator>();
    engine.world.AddBox(D3DXVECTOR3(-50, -50, 130), D3DXVECTOR3(200, 200, 140));   // a ceiling
    Body* rider = AddBody(D3DXVECTOR3(64, 64, 16 + 32 + FakeBoxWorld::kEpsilon));
    plat->OnTouch(rider);
    // Two seconds would take the platform up its full 200 units if nothing stopped it.
    Step(200);
    EXPECT_LT(rider->m_position.z + 32, 130.0f) << "the rider is not pushed into the ceiling";
    // The highest centre that leaves room is the ceiling at 130, less the rider's 64, less half
    // the platform's 8: 58. One unit is added for the size of a step.
    EXPECT_LT(plat->m_position.z, 130.0f - 64 - 8 + 1);
    const float stopped = plat->m_position.z;
    Step(50);
    EXPECT_EQ(plat->m_position.z, stopped) << "it stays stopped";

    // A sinking platform with a character right under it does not move at all.
    physics().Clear();
    g_EntityHandler->DestroyAllEntities();
    // Clearing the world removes the ceiling but also the floor from the set-up, so the same floor
    // box is added again.
    engine.world.Clear();
    engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));
    AddBrushModel(7, D3DXVECTOR3(0, 0, 66), D3DXVECTOR3(128, 128, 82));
    Parse(Block("func_plat", {{"model", "*7"}, {"height", "100"}, {"speed", "100"}}));
    Elevator* sinking = One<Elevator>();
    AddBody(D3DXVECTOR3(64, 64, 32 + FakeBoxWorld::kEpsilon), 2);   // on the floor, its head 2 under it
    Body* onTop = AddBody(D3DXVECTOR3(64, 64, 82 + 32 + FakeBoxWorld::kEpsilon), 3);
    sinking->OnTouch(onTop);
    // IsMoving says that a trip has begun, not that the platform has changed its place: it is true
    // here although the position below is still home.
    ASSERT_TRUE(sinking->IsMoving());
    Step(20);
    // Home is the middle of 66 and 82. Exact equality shows that not even one step of 1 unit was
    // taken into the gap of 2.
    EXPECT_EQ(sinking->m_position.z, 74.0f);
}

// A touch does start a trip of zero length, so IsMoving becomes true, but six seconds later the
// platform has gone nowhere and is not on a way back.
TEST_F(MoverTest, APlatformOfHeightZeroMovesNowhere)
{
    Parse(Block("func_plat", {{"model", "*2"}}));
    Elevator* plat = One<Elevator>();
    Body* rider = AddBody(D3DXVECTOR3(64, 64, 16 + 32 + FakeBoxWorld::kEpsilon));
    plat->OnTouch(rider);
    EXPECT_TRUE(plat->IsMoving());
    Step(600);
    EXPECT_EQ(plat->m_position, plat->GetHome());
    EXPECT_FALSE(plat->IsReturning());
}

// The piston lifts the character by 40 and throws it at the end. It may land on the piston again
// and start another extension, so the test counts the extensions instead of assuming one.
TEST_F(MoverTest, APistonLaunchesWhatStandsOnItThenRetractsHome)
{
    AddBrushModel(5, D3DXVECTOR3(300, 300, 0), D3DXVECTOR3(364, 364, 16));
    Parse(Block("func_piston", {{"model", "*5"}, {"name", "pad"}, {"length", "40"}, {"speed", "400"},
                                {"pushmagnitude", "1400"}}));
    Piston* piston = One<Piston>();
    Body* rider = AddBody(D3DXVECTOR3(332, 332, 16 + 32 + FakeBoxWorld::kEpsilon));
    Step();
    piston->OnTouch(rider);
    ASSERT_TRUE(piston->IsExtending());
    float highest = rider->m_position.z;
    bool launched = false;
    // The piston reports each throw on standard output; the capture begins before the stepping, so
    // the first one is caught too.
    TestSupport::StreamCapture out(std::cout);
    // Starts at 1 because the first extension began with the touch above, before the loop could
    // see it start.
    int extensions = 1;
    for (int i = 0; i < 300; ++i)
    {
        const bool wasExtending = piston->IsExtending();
        Step();
        launched = launched || rider->state == MS_Rising;
        highest = std::max(highest, rider->m_position.z);
        // Adds one only on a change from not extending to extending, so the many steps of a single
        // extension count once.
        extensions += !wasExtending && piston->IsExtending();
    }
    EXPECT_TRUE(launched);
    // Each extension says its throw once, however many steps it stays out under her (she falls
    // back onto it, and it throws her again).
    std::string said;
    for (int i = 0; i < extensions; ++i)
        said += "piston pad throws a character\n";
    EXPECT_EQ(out.Text(), said);
    // Standing on the fully extended piston puts the rider's centre at 16 + 40 + 32 = 88. Reaching
    // 188 therefore takes a real throw and not just the lift.
    EXPECT_GT(highest, 16 + 40 + 32 + 100.0f) << "thrown well above the extended piston";
    EXPECT_FALSE(piston->IsExtending());
    EXPECT_FALSE(piston->IsRetracting());
    EXPECT_EQ(piston->m_position, piston->GetHome());
}

// The touch goes to the volume and not to the piston, so the name is the only link: a door trigger
// reaches pistons the same way as doors.
TEST_F(MoverTest, APistonFiresFromATriggerNamingIt)
{
    AddBrushModel(5, D3DXVECTOR3(300, 300, 0), D3DXVECTOR3(364, 364, 16));
    Parse(Block("func_piston", {{"model", "*5"}, {"name", "pad"}, {"length", "40"}}) +
          Block("doortrigger", {{"model", "*3"}, {"target", "pad"}}));
    AddBody(D3DXVECTOR3(332, 332, 16 + 32 + FakeBoxWorld::kEpsilon));
    One<DoorTrigger>()->OnTouch(nullptr);
    Step();
    EXPECT_TRUE(One<Piston>()->IsExtending());
}

// Three movers are present and two lines are expected, so one of the three kinds passes over a
// step of no time in silence.
TEST_F(MoverTest, MoverStepsWithNoTimeAreReported)
{
    AddBrushModel(5, D3DXVECTOR3(300, 300, 0), D3DXVECTOR3(364, 364, 16));
    Parse(Block("func_plat", {{"model", "*2"}}) + Block("func_piston", {{"model", "*5"}}) +
          Block("func_door", {{"model", "*1"}}));
    std::ostringstream out;
    // Standard output is redirected by hand and put back before the check, so the test framework's
    // own messages go to their usual place and the stream does not keep a buffer that is about to
    // be destroyed.
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    // The physics is called directly, because Step always passes the fixed 0.01 s.
    physics().Update(0.0f);
    std::cout.rdbuf(old);
    EXPECT_EQ(out.str(), "THIS WOULD BE QUITE UNFORTUNATE\nTHIS WOULD BE QUITE UNFORTUNATE\n");
}

namespace MoverMeetings
{
    // A mover that meets a character in a way of the demo levels: a platform rising under one who
    // stands on a ledge over its edge, a sinking platform over one standing under its edge, a
    // piston throwing its rider toward a low ceiling.
    struct MeetingCase
    {
        // Also becomes the end of the test's name, so it must be unique in the table and hold only
        // letters, digits and underscores.
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;   // the mover's block, with model "*5"
        D3DXVECTOR3 moverMins, moverMaxs;
        D3DXVECTOR3 solidMins, solidMaxs;   // the ledge or ceiling beside it
        D3DXVECTOR3 body;                   // where the character stands
        D3DXVECTOR3 away;                   // the way it then walks off
    };
    const float kOn = 32 + FakeBoxWorld::kEpsilon;   // a standing body's centre over what holds it
    // The rising platform ends level with the ledge at 116; the body spans x 118 to 134, so 10 of
    // its 16 units hang over the shaft. The sinking platform drops 60, to 6 above the floor, with
    // 6 units of the body under its edge; its solid is far away and plays no part. On the extended
    // piston a head reaches 16 + 40 + 64 = 120 under a ceiling at 127, so the lift fits but a
    // throw hits the ceiling.
    const MeetingCase kMeetings[] = {
        {"PlatformRisingUnderAnOverhangingCharacter",
         {{"classname", "func_plat"}, {"height", "-116"}, {"speed", "100"}},
         {0, 0, 0}, {128, 128, 16}, {128, -200, 0}, {400, 328, 116},
         {126, 64, 116 + kOn}, {1, 0, 0}},
        {"PlatformSinkingOverACharacterUnderItsEdge",
         {{"classname", "func_plat"}, {"height", "76"}, {"speed", "100"}},
         {0, 0, 66}, {128, 128, 82}, {-400, -400, 300}, {-300, -300, 310},
         {130, 64, kOn}, {1, 0, 0}},
        {"PistonUnderALowCeiling",
         {{"classname", "func_piston"}, {"length", "40"}, {"speed", "400"}, {"pushmagnitude", "1400"}},
         {0, 0, 0}, {64, 64, 16}, {-200, -200, 16 + 41 + 64 + 6}, {264, 264, 200},
         {32, 32, 16 + kOn}, {1, 0, 0}},
    };

    // The test framework finds this by the type's namespace and prints the name; without it a
    // failing case would be shown as raw bytes.
    void PrintTo(const MeetingCase& c, std::ostream* out) { *out << c.name; }

    // The body stands over the mover's top.
    bool StandsWhollyOnTop(const MeetingCase& c, const D3DXVECTOR3& at)
    {
        // 8 and 32 are the half extents of a test body. Of the three cases only the piston's
        // passes: the platform bodies reach over an edge or stand below.
        return at.x - 8 >= c.moverMins.x && at.x + 8 <= c.moverMaxs.x && at.y - 8 >= c.moverMins.y &&
               at.y + 8 <= c.moverMaxs.y && at.z - 32 >= c.moverMaxs.z;
    }

    std::string MeetingBlock(const MeetingCase& c)
    {
        // Block would write the class name itself, but here it is one of the case's keys, so the
        // text is put together separately.
        std::string text = "{\n\"model\" \"*5\"\n";
        for (const auto& [key, value] : c.keys)
            text += "\"" + key + "\" \"" + value + "\"\n";
        return text + "}\n";
    }

    // Built on the plain level fixture, so the four models of the mover tests are not there and
    // "*5" is the only brush model.
    class MoverMeetsCharacter : public LevelFixture, public ::testing::WithParamInterface<MeetingCase>
    {
    };
}

using namespace MoverMeetings;

// Three demands in turn: the body ends up in no solid, it can still walk away, and the mover gets
// home again. The mover may run several trips meanwhile, since someone on its top can start it
// anew.
TEST_P(MoverMeetsCharacter, NeitherIsStuckForGood)
{
    const MeetingCase& c = GetParam();
    AddBrushModel(5, c.moverMins, c.moverMaxs);
    engine.world.AddBox(c.solidMins, c.solidMaxs);
    ASSERT_EQ(Parse(MeetingBlock(c)), "");
    Entity* mover = g_EntityHandler->GetEntities().at(0);
    const D3DXVECTOR3 home = mover->m_position;
    Body* body = AddBody(c.body);
    // Someone in the middle of its top starts it (and starts it again at home).
    const D3DXVECTOR3 top(mover->m_position.x, mover->m_position.y, c.moverMaxs.z + kOn);
    // A body that only overlaps the edge may not set the mover off, so a second one is placed on
    // the middle of the top. Where the tested body already stands there, it does the job itself.
    if (!StandsWhollyOnTop(c, c.body))
        AddBody(top, 2);
    // No touch is called by hand: the contact found by the physics in these steps has to start the
    // mover.
    Step(3);
    ASSERT_GT(mover->m_speed, 0.0f) << "it starts";

    bool left = false, cameBack = false;
    const auto watch = [&] {
        const D3DXVECTOR3 off = mover->m_position - home;
        // Both flags stay set once they are true. Home counts only after the mover has been more
        // than 10 away, otherwise its first moment at rest would pass for a return.
        left = left || D3DXVec3Length(&off) > 10.0f;
        cameBack = cameBack || (left && mover->m_position == home);
    };
    for (int i = 0; i < 1200; ++i)
    {
        Step();
        watch();
    }
    Vandrel::TraceResult inside{};
    const D3DXVECTOR3 extents(8, 8, 32), still(0, 0, 0);
    // A trace with no movement is an overlap test: it asks whether the 16 x 16 x 64 box at the
    // body's place meets something solid.
    g_Engine->Trace(&inside, &body->m_position, &extents, &still, 1, 1);
    EXPECT_EQ(inside.kind, Vandrel::TRACE_FREE) << "the body is in no solid";

    const D3DXVECTOR3 before = body->m_position;
    body->m_params.m_driven = true;
    for (int i = 0; i < 50; ++i)
    {
        body->m_moveDir = c.away;
        Step();
        watch();
    }
    body->m_params.m_driven = false;
    const D3DXVECTOR3 walked = body->m_position - before;
    // Progress is measured along the wanted direction only, so being pushed sideways or lifted
    // does not count as walking.
    EXPECT_GT(D3DXVec3Dot(&walked, &c.away), 20.0f) << "it walks free";
    // Up to 15 more seconds for a mover that was held up and can finish its trip only now that the
    // body is out of its way.
    for (int i = 0; i < 1500 && !cameBack; ++i)
    {
        Step();
        watch();
    }
    EXPECT_TRUE(left) << "the mover moved";
    EXPECT_TRUE(cameBack) << "and came back home";
}

INSTANTIATE_TEST_SUITE_P(Meetings, MoverMeetsCharacter, ::testing::ValuesIn(kMeetings),
                         [](const ::testing::TestParamInfo<MeetingCase>& info) { return std::string(info.param.name); });

namespace Bystanders
{
    // A platform "*5" 128 x 128 x 16 in a shaft along a ledge (x from 128, its top at z 116) that
    // its top meets at one end of the trip: the far end of one that rises from the floor, or the
    // home of one that sinks from there and comes back. A rider in the middle of it starts it; a
    // bystander stands on the ledge, part of her over the shaft, and walks along it as the
    // platform arrives. Its step (1.3) divides neither of its travels (100 up, 84 down).
    struct BystanderCase
    {
        const char* name;
        D3DXVECTOR3 mins, maxs;   // the platform at home
        const char* height;
        bool arrivesHome;          // the ledge is at its home, else at its far end
        float overhang;            // how much of her box is over the shaft
    };
    constexpr float kLedgeTop = 116;
    // With 4 units over the shaft her centre is still above the ledge, at x = 132; with 12 it is
    // over the shaft, at x = 124. The rising cases arrive at 116 from below at the far end. The
    // sinking ones start at 116, go down 84 and meet her on the way home.
    const BystanderCase kBystanders[] = {
        {"AtTheFarEndHerEdgeOver", {0, 0, 0}, {128, 128, 16}, "-116", false, 4},
        {"AtTheFarEndHalfOver", {0, 0, 0}, {128, 128, 16}, "-116", false, 12},
        {"AtHomeHerEdgeOver", {0, 0, 100}, {128, 128, kLedgeTop}, "100", true, 4},
        {"AtHomeHalfOver", {0, 0, 100}, {128, 128, kLedgeTop}, "100", true, 12},
    };

    void PrintTo(const BystanderCase& c, std::ostream* out) { *out << c.name; }

    // Derives from the mover tests and not from the plain fixture to have One and the stepping
    // helpers.
    class PlatformArrivingBesideALedge : public MoverTest, public ::testing::WithParamInterface<BystanderCase>
    {
    };

    // The box of a body stands in no solid, by the world's own trace.
    bool InNoSolid(const Body& body)
    {
        Vandrel::TraceResult inside{};
        const D3DXVECTOR3 extents(8, 8, 32), still(0, 0, 0);
        g_Engine->Trace(&inside, &body.m_position, &extents, &still, unsigned(body.GetModel()->GetId()),
                        unsigned(body.GetModel()->GetId()));
        return inside.kind == Vandrel::TRACE_FREE;
    }

    // Walks the body one step along dir as a character does: steered only while on the ground.
    void Steer(Body* body, const D3DXVECTOR3& dir)
    {
        // In the air the body is not driven and its last direction is left as it is, so a hop or
        // fall caused by the platform would show in her state and cost her way along the ledge.
        const bool onGround = body->state == MS_Ground;
        body->m_params.m_driven = onGround;
        if (onGround)
            body->m_moveDir = dir;
    }
}

using namespace Bystanders;

TEST_P(PlatformArrivingBesideALedge, LeavesHerOnTheLedgeWalkingAndCarriesItsRider)
{
    const BystanderCase& c = GetParam();
    AddBrushModel(5, c.mins, c.maxs);
    engine.world.AddBox(D3DXVECTOR3(128, -200, 0), D3DXVECTOR3(400, 328, kLedgeTop));
    ASSERT_EQ(Parse(Block("func_plat", {{"model", "*5"}, {"height", c.height}, {"speed", "130"}})), "");
    Elevator* plat = One<Elevator>();
    const float half = (c.maxs.z - c.mins.z) / 2;
    const auto top = [&] { return plat->m_position.z + half; };
    // A positive height sinks, hence the subtraction: 16 - (-100) = 116 for the rising platform
    // and 116 - 84 = 32 for the sinking one.
    const float farTop = c.maxs.z - plat->GetHeight();
    // Her box is 16 wide, so its centre lies 8 beyond its near side, which is the overhang short
    // of the ledge's edge at 128. An overhang of 12 gives x = 124 and a box from 116 to 132.
    Body* bystander = AddBody(D3DXVECTOR3(128 - c.overhang + 8, 20, kLedgeTop + kOn), 1);
    Body* rider = AddBody(D3DXVECTOR3(40, 64, c.maxs.z + kOn), 2);
    Step();
    plat->OnTouch(rider);
    ASSERT_TRUE(plat->IsMoving());

    // Both are read after the first step, so the comparisons start from where the physics let her
    // stand and not from where she was put.
    const float ledge = bystander->m_position.z;
    const float walkFrom = bystander->m_position.y;
    bool walking = false, atFarEnd = false, cameHome = false;
    int walked = 0;
    for (int i = 0; i < 1500 && walked < 60; ++i)
    {
        const bool coming = c.arrivesHome ? plat->IsReturning() : plat->IsMoving();
        // She sets off when the platform's top is within 12 of the ledge, about 9 steps before it
        // arrives at 1.3 a step, and then keeps going. Her 60 steps of walking thus cover the
        // approach, the moment of meeting and the time after it.
        walking = walking || (coming && std::fabs(top() - kLedgeTop) < 12);
        if (walking)
        {
            Steer(bystander, D3DXVECTOR3(0, 1, 0));
            ++walked;
        }
        Step();
        // The tolerance of 0.1 is well under one platform step of 1.3, so being lifted or dropped
        // by even a single step fails here.
        ASSERT_NEAR(bystander->m_position.z, ledge, 0.1f) << "step " << i << ", the platform's top at " << top();
        ASSERT_EQ(bystander->state, MS_Ground) << "step " << i << ", the platform's top at " << top();
        // Still on its trip but with speed 0 means waiting at the far end. The flag lets this be
        // checked once, on arrival.
        if (!atFarEnd && plat->IsMoving() && plat->m_speed == 0.0f)
        {
            atFarEnd = true;
            EXPECT_NEAR(top(), farTop, 0.1f) << "it went its whole way";
            EXPECT_NEAR(rider->m_position.z - top(), kOn, 0.1f) << "carried on its top";
        }
        cameHome = cameHome || (atFarEnd && plat->m_position == plat->GetHome());
    }
    // Fewer than 60 means that the loop ran out of its 1500 steps, so the platform did not come
    // near in time and the checks inside proved little.
    EXPECT_EQ(walked, 60) << "the platform came";
    EXPECT_TRUE(atFarEnd);
    if (c.arrivesHome)
        EXPECT_TRUE(cameHome);
    else
        EXPECT_NEAR(top(), kLedgeTop, 0.1f) << "it waits at its far end";
    EXPECT_NEAR(rider->m_position.z - top(), kOn, 0.1f) << "its rider is on it";
    EXPECT_GT(bystander->m_position.y - walkFrom, 60.0f) << "she walked on along the ledge";
    EXPECT_TRUE(InNoSolid(*bystander));
}

INSTANTIATE_TEST_SUITE_P(Bystanders, PlatformArrivingBesideALedge, ::testing::ValuesIn(kBystanders),
                         [](const ::testing::TestParamInfo<BystanderCase>& info) { return std::string(info.param.name); });

TEST_F(MoverTest, APlatformRisingPastALedgeLiftsOneOverItsEdgeOnlyOntoItsTop)
{
    // Its top ends 3 over the ledge (z 113): she is lifted onto its edge, no further, as it comes
    // up under her feet, and it goes its whole way and comes back.
    AddBrushModel(5, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(128, 128, 16));
    engine.world.AddBox(D3DXVECTOR3(128, -200, 0), D3DXVECTOR3(400, 328, 113));
    // Speed 150 gives steps of 1.5, which do not divide the rise of 100, so the last step has to
    // be cut short to stop at 116.
    ASSERT_EQ(Parse(Block("func_plat", {{"model", "*5"}, {"height", "-116"}, {"speed", "150"}})), "");
    Elevator* plat = One<Elevator>();
    const auto top = [&] { return plat->m_position.z + 8; };
    Body* bystander = AddBody(D3DXVECTOR3(124, 64, 113 + kOn), 1);
    Body* rider = AddBody(D3DXVECTOR3(40, 64, 16 + kOn), 2);
    Step();
    plat->OnTouch(rider);
    for (int i = 0; i < 300 && plat->m_speed > 0.0f; ++i)
    {
        Step();
        // Below the ledge the limit is the ledge at 113; once the top has passed it, the limit
        // follows the top up to 116. Being lifted by a full step instead of the part above her
        // feet would break it.
        ASSERT_LE(bystander->m_position.z, std::max(113.0f, top()) + kOn + 0.01f) << "never above what holds her";
        ASSERT_EQ(bystander->state, MS_Ground) << "step " << i;
    }
    ASSERT_EQ(plat->m_speed, 0.0f) << "it stopped";
    EXPECT_NEAR(top(), 116.0f, 0.1f) << "its whole way";
    EXPECT_NEAR(bystander->m_position.z, 116 + kOn, 0.01f) << "on its edge";
    EXPECT_NEAR(rider->m_position.z, 116 + kOn, 0.01f);
    ASSERT_TRUE(StepUntil([&] { return plat->IsReturning(); }, 500));
    ASSERT_TRUE(StepUntil([&] { return !plat->IsReturning(); }, 300)) << "it came back";
    // She goes down with the platform by 3 units and is then held by the ledge, while the platform
    // sinks on without her.
    EXPECT_NEAR(bystander->m_position.z, 113 + kOn, 0.01f) << "back on the ledge";
    EXPECT_TRUE(InNoSolid(*bystander));
}


namespace PistonTrips
{
    // A piston "*5" 128 x 128 x 16 on the floor going up, its rider in the middle of its top. At the
    // game's step its step (its speed by the length of its direction) divides neither of its travels.
    struct PistonCase
    {
        const char* name;
        float length;
        float speed;
        float directionZ;
    };
    // The steps are 3, 1.3 and 6 units, so the trips take 14, 37 and 7 steps with the last one cut
    // short. The third case has a direction of length 1.5, which multiplies the speed but must
    // leave the travel at 40.
    const PistonCase kPistons[] = {
        {"Step3Travel40", 40, 300, 1},
        {"Step1_3Travel48", 48, 130, 1},
        {"LongDirectionStep6Travel40", 40, 400, 1.5f},
    };
    // Far smaller than the part of a step left over at the end of each trip, so stopping a step
    // early or late cannot pass as rounding.
    constexpr float kTiny = 1e-3f;
    constexpr float kPistonHalf = 8;

    void PrintTo(const PistonCase& c, std::ostream* out) { *out << c.name; }

    std::string Text(float value)
    {
        // Stream output writes 40 as "40" and 1.5 as "1.5", the way a level text would have them.
        std::ostringstream out;
        out << value;
        return out.str();
    }

    class PistonTrip : public MoverTest, public ::testing::WithParamInterface<PistonCase>
    {
    protected:
        Piston* Spawn()
        {
            const PistonCase& c = GetParam();
            AddBrushModel(5, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(128, 128, 2 * kPistonHalf));
            EXPECT_EQ(Parse(Block("func_piston", {{"model", "*5"}, {"name", "pad"}, {"length", Text(c.length)},
                                                  {"speed", Text(c.speed)}, {"direction", "0 0 " + Text(c.directionZ)},
                                                  {"pushmagnitude", "1400"}})),
                      "");
            // Guards the table: a step that divides the travel would land on the end by itself and
            // prove nothing. The remainder may lie near 0 or near a whole step, so the smaller
            // distance is tested. For a travel of 48 and a step of 1.3 it is 0.1, ten times the
            // limit of 0.01.
            const float step = c.speed * c.directionZ * kDt;
            const float rest = std::fmod(c.length, step);
            EXPECT_GT(std::min(rest, step - rest), 10 * kTiny) << "its step divides its travel";
            return One<Piston>();
        }
        // How far the piston is out along its way (up).
        float Out(const Piston& p) const { return p.m_position.z - p.GetHome().z; }
        // Its top where it ends its way out.
        float EndTop() const { return 2 * kPistonHalf + GetParam().length; }
        // One step in the game's order, with a look after the physics moved everything and before the
        // entities' updates (where the piston throws what its step carried).
        template <typename F>
        void StepLooking(F look)
        {
            // The order has to match the level's own step. On the last step out, the look finds
            // the rider still in the ground state at the top; the entity updates right after it
            // change that to a jump.
            physics().Update(kDt);
            look();
            level->handler.UpdateEntities(kDt);
            triggers().Update(kDt);
        }
    };
}

using namespace PistonTrips;

TEST_P(PistonTrip, ExtendsAndRetractsExactlyToItsEndsInItsTime)
{
    const PistonCase& c = GetParam();
    Piston* piston = Spawn();
    ASSERT_NE(piston, nullptr);
    Body* rider = AddBody(D3DXVECTOR3(64, 64, 2 * kPistonHalf + kOn));
    Step();
    piston->OnTouch(rider);
    ASSERT_TRUE(piston->IsExtending());
    // The last, shortened step counts as a whole one, hence the rounding up: 40 / 3 = 13.3 gives
    // 14.
    const int steps = int(std::ceil(c.length / (c.speed * c.directionZ * kDt)));

    int out = 0;
    float farthest = 0;
    for (; out < 500 && piston->m_speed > 0.0f; ++out)
    {
        Step();
        farthest = std::max(farthest, Out(*piston));
    }
    ASSERT_EQ(piston->m_speed, 0.0f) << "it stopped";
    // Extending stays true during the wait at the far end; only the speed shows that the piston
    // has arrived.
    EXPECT_TRUE(piston->IsExtending());
    EXPECT_NEAR(Out(*piston), c.length, kTiny) << "on its far end";
    EXPECT_LE(farthest, c.length + kTiny) << "never past it";
    EXPECT_EQ(out, steps) << "at its speed";

    int waited = 0;
    float strayed = 0;
    for (; waited < 500 && !piston->IsRetracting(); ++waited)
    {
        Step();
        // The largest distance in either direction over the whole wait, so a drift that corrected
        // itself later is still caught.
        strayed = std::max(strayed, std::fabs(Out(*piston) - c.length));
    }
    EXPECT_LE(strayed, kTiny) << "it waits on its far end";
    EXPECT_NEAR(waited * kDt, Piston::kOutWait, kDt + kTiny);

    int back = 0;
    float nearest = c.length;
    for (; back < 500 && piston->IsRetracting(); ++back)
    {
        Step();
        // Keeps the lowest point of the way back. It would go negative if the piston overshot home
        // and was then set right.
        nearest = std::min(nearest, Out(*piston));
    }
    EXPECT_FALSE(piston->IsRetracting());
    EXPECT_FALSE(piston->IsExtending());
    EXPECT_GE(nearest, -kTiny) << "never past home";
    // Exact, without the small tolerance: rounding errors left over from one trip would otherwise
    // add up over many.
    EXPECT_EQ(piston->m_position, piston->GetHome());
    EXPECT_EQ(*piston->GetModel()->GetPosition(), piston->GetHome());
    EXPECT_EQ(back, steps) << "at its speed";
}

TEST_P(PistonTrip, LiftsItsRiderExactlyToItsTop)
{
    Piston* piston = Spawn();
    ASSERT_NE(piston, nullptr);
    Body* rider = AddBody(D3DXVECTOR3(64, 64, 2 * kPistonHalf + kOn));
    Step();
    piston->OnTouch(rider);
    bool arrived = false;
    float atEnd = 0;
    // The checks inside the look do not end the test, so the loop stops at the first failure
    // instead of repeating it for each remaining step.
    for (int i = 0; i < 500 && !arrived && !HasFailure(); ++i)
        StepLooking([&] {
            const float top = piston->m_position.z + kPistonHalf;
            EXPECT_NEAR(rider->m_position.z - top, kOn, kTiny) << "step " << i << ", carried on its top";
            EXPECT_EQ(rider->state, MS_Ground) << "step " << i;
            // Noted within the look, before the throw, so the height kept beside it is that of a
            // rider who was only lifted.
            arrived = Out(*piston) >= GetParam().length - kTiny;
            atEnd = rider->m_position.z;
        });
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(atEnd, EndTop() + kOn, kTiny) << "on its top at its end, not past it";
    EXPECT_EQ(rider->state, MS_Jump) << "then thrown";
}

TEST_P(PistonTrip, LiftsOneOverItsEdgeOnlyOntoItsTop)
{
    // A ledge beside it, 3 under its top at its end: she stands on it, her edge over the piston,
    // and is lifted onto its edge, no further, as it comes up under her feet.
    Piston* piston = Spawn();
    ASSERT_NE(piston, nullptr);
    // For a travel of 40 the top ends at 56 and the ledge is at 53; for 48 they are 64 and 61. She
    // is reached only in the last 3 units, where the shortened step falls.
    const float ledge = EndTop() - 3;
    engine.world.AddBox(D3DXVECTOR3(128, -200, 0), D3DXVECTOR3(400, 328, ledge));
    Body* bystander = AddBody(D3DXVECTOR3(124, 64, ledge + kOn), 1);
    Body* rider = AddBody(D3DXVECTOR3(40, 64, 2 * kPistonHalf + kOn), 2);
    Step();
    piston->OnTouch(rider);
    bool arrived = false;
    float herAtEnd = 0, riderAtEnd = 0;
    for (int i = 0; i < 500 && !arrived && !HasFailure(); ++i)
        StepLooking([&] {
            const float top = piston->m_position.z + kPistonHalf;
            // She rests at ledge height until the top passes it and then rises with the top. The
            // extra 0.01 leaves room for rounding only.
            EXPECT_LE(bystander->m_position.z, std::max(ledge, top) + kOn + 0.01f)
                << "step " << i << ", never above what holds her";
            EXPECT_EQ(bystander->state, MS_Ground) << "step " << i;
            arrived = Out(*piston) >= GetParam().length - kTiny;
            herAtEnd = bystander->m_position.z;
            riderAtEnd = rider->m_position.z;
        });
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(herAtEnd, EndTop() + kOn, kTiny) << "on its edge, not past its end";
    EXPECT_NEAR(riderAtEnd, EndTop() + kOn, kTiny);
    ASSERT_TRUE(StepUntil([&] { return piston->IsRetracting(); }, 500));
    ASSERT_TRUE(StepUntil([&] { return !piston->IsRetracting(); }, 500)) << "it came back";
    // Three more seconds for the bodies to come to rest before the overlap test, which looks at
    // her final place.
    Step(300);
    EXPECT_TRUE(InNoSolid(*bystander));
}

INSTANTIATE_TEST_SUITE_P(Steps, PistonTrip, ::testing::ValuesIn(kPistons),
                         [](const ::testing::TestParamInfo<PistonCase>& info) { return std::string(info.param.name); });

}  // namespace
