/*
 * Checks a fighter's life around the fight: its type, its alerting by triggers, turning, path
 * planning, getting stuck, and dying. Each test starts in a small level with a player, which some
 * replace by a layout of their own, and spawns fighters by behaviour bits. It then either steps
 * the whole engine, when timing or the order of systems matters, or calls one fighter's method
 * directly to isolate a single decision. An accepted player trigger takes a fighter from ST_Locate
 * to ST_PathTo, so those two states serve as the sign of an alert.
 */
#include "AIFixture.h"

#include "entities/Trigger.h"
#include "entities/TriggerSystem.h"
#include "platform/crt.h"

#include <cmath>

using namespace AITest;

namespace
{
    class AIEntityTest : public AIFixture
    {
    protected:
        void SetUp() override
        {
            AIFixture::SetUp();
            // One room of two volumes along x, the player in the second.
            LoadLevel(Volume(1, 'a', '1', D3DXVECTOR3(-500, -500, 0), D3DXVECTOR3(0, 500, 256)) +
                      Volume(2, 'a', '2', D3DXVECTOR3(0, -500, 0), D3DXVECTOR3(500, 500, 256)) +
                      PlayerStart(D3DXVECTOR3(250, 0, 0)));
        }

        // Returned by value because OnTrigger takes a pointer: the test keeps the trigger in a
        // local variable for as long as it offers it.
        static Trigger PlayerTrigger(int mask = TRIG_Player)
        {
            Trigger trigger;
            trigger.m_mask = mask;
            return trigger;
        }

        // The tolerance holds per component, not for the distance between the points, and a
        // failure lets the test go on to its later checks.
        static void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance,
                               const std::string& what)
        {
            EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
            EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
            EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
        }
    };

TEST_F(AIEntityTest, TheBehaviourBitsChooseTheCharacterType)
{
    // The row with bits 0 shares its damage factor and speed with 2192 but has its own hit points.
    // 2192 is spawned again after it to show that those 400000 hit points stayed with the one
    // fighter and did not leak into the next.
    const struct
    {
        int bits;
        int hitPoints;
        float damageFactor;
        float animSpeed;
    } cases[] = {{1153, 300, 1.85f, 0.8f}, {1154, 150, 0.4f, 1.25f}, {2192, 120, 0.9f, 1.0f},
                 {0, 400000, 0.9f, 1.0f},  {2192, 120, 0.9f, 1.0f}};
    for (const auto& c : cases)
    {
        AIEntity* fighter = Spawn(c.bits, D3DXVECTOR3(-200, 0, 40));
        EXPECT_EQ(fighter->GetHitPoints(), c.hitPoints) << c.bits;
        EXPECT_FLOAT_EQ(fighter->GetDamageFactor(), c.damageFactor) << c.bits;
        EXPECT_FLOAT_EQ(fighter->GetAnimSpeed(), c.animSpeed) << c.bits;
        EXPECT_EQ(BehaviourOf(fighter), ST_Locate);
        // The first cooldown varies between 0.17 and 1.07 s, so a range is checked; the 1e-6
        // allows for float rounding at its ends.
        EXPECT_GE(fighter->GetTriggerCooldown(), 0.17f - 1e-6f);
        EXPECT_LE(fighter->GetTriggerCooldown(), 1.07f + 1e-6f);
    }
    // The dummy's hit points did not change the type.
    EXPECT_EQ(g_CharacterProfiles->Find(3)->m_stats.m_hitPoints, 120);
}

TEST_F(AIEntityTest, OnlyThePlayersTriggerAlertsAFighterThatAcknowledgesTriggers)
{
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
    // The second trigger carries the player's bit as well, so its refusal shows that the door bit
    // rules a trigger out even when the player's bit is set.
    Trigger door = PlayerTrigger(TRIG_DoorTarget), both = PlayerTrigger(TRIG_Player | TRIG_DoorTarget);
    EXPECT_FALSE(fighter->OnTrigger(&door, kDt));
    EXPECT_FALSE(fighter->OnTrigger(&both, kDt));
    fighter->IgnoreTriggers();
    Trigger player = PlayerTrigger();
    EXPECT_FALSE(fighter->OnTrigger(&player, kDt));
    EXPECT_EQ(BehaviourOf(fighter), ST_Locate);
    // The same trigger that was just refused is now accepted, so the refusal came from ignoring
    // triggers and not from the trigger or the fighter's state.
    fighter->AcknowledgeTriggers();
    EXPECT_TRUE(fighter->OnTrigger(&player, kDt));
    EXPECT_EQ(BehaviourOf(fighter), ST_PathTo);
}

TEST_F(AIEntityTest, ThePlayersTriggerReachesEveryFighterWithinItsCooldown)
{
    std::vector<AIEntity*> fighters;
    for (int i = 0; i < 6; ++i)
        fighters.push_back(Spawn(2192, D3DXVECTOR3(-200, -150 + 60.0f * i, 40)));
    // At most 1.07 s of cooldown, counted down in steps of 0.01 s, then the next offer.
    Step(109);
    // Leaving ST_Locate is what counts: a fighter alerted early may already be past ST_PathTo by
    // the last step.
    for (AIEntity* fighter : fighters)
        EXPECT_NE(BehaviourOf(fighter), ST_Locate);
}

TEST_F(AIEntityTest, TheTriggerSystemsStepOffersEachFighterTheTriggersOnceItsCooldownRunsOut)
{
    std::vector<AIEntity*> fighters;
    for (int i = 0; i < 3; ++i)
        fighters.push_back(Spawn(2192, D3DXVECTOR3(-200, -60 + 60.0f * i, 40)));
    // Each fighter counts its cooldown down in its own step; the trigger system's step after it
    // offers the triggers once it has run out, which starts the cooldown again.
    std::vector<bool> offered(fighters.size(), false);
    // The longest first cooldown, 1.07 s, takes 107 steps of 0.01 s, so 110 steps leave a small
    // margin for the offer and for rounding.
    for (int step = 0; step < 110; ++step)
    {
        Step();
        for (size_t i = 0; i < fighters.size(); ++i)
        {
            EXPECT_GE(fighters[i]->GetTriggerCooldown(), 0.0f) << "fighter " << i << " step " << step;
            // Exact float equality works here because the offer sets the constant after the
            // fighter's own countdown, so nothing has been subtracted yet when it is read. The
            // flag is kept once set, since the next step counts the value down again.
            offered[i] = offered[i] || fighters[i]->GetTriggerCooldown() == TriggerSystem::kAICooldown;
        }
    }
    EXPECT_EQ(offered, std::vector<bool>(fighters.size(), true));
}

TEST_F(AIEntityTest, RotatingAboutAnAxisFollowsTheRightHand)
{
    const struct
    {
        D3DXVECTOR3 v, axis;
        float angle;
        D3DXVECTOR3 expected;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, D3DX_PI / 2, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, -D3DX_PI / 2, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}, D3DX_PI, {0, -1, 0}},
        {{1, 0, 0}, {1, 0, 0}, 1.0f, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, D3DX_PI / 2, {0, -1, 0}},
        // An axis of length 2 is taken as it is: v cos a + axis (axis . v)(1 - cos a) + (axis x v) sin a.
        {{1, 0, 0}, {0, 0, 2}, D3DX_PI / 2, {0, 2, 0}},
    };
    for (const auto& c : cases)
    {
        D3DXVECTOR3 v = c.v;
        RotateAboutAxis(v, c.axis, c.angle);
        ExpectNear(v, c.expected, 1e-5f, "angle " + std::to_string(c.angle));
    }
}

TEST_F(AIEntityTest, MoveStepTurnsTowardTheWantedDirectionAtAboutFourPiPerSecond)
{
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
    const float dt = kDt;
    const D3DXVECTOR3 start(1, 0, 0);
    enum Expect
    {
        Snap,       // the facing becomes the wanted direction
        Toward,     // turned about facing x wanted by the step's turn
        EitherWay,  // turned about +Z by the turn, the sign by the parity of the next random number
    };
    struct Case
    {
        D3DXVECTOR3 wanted;
        Expect expect;
        const char* what;
    };
    // Less than the smallest turn of one step, which at 0.01 s is 0.04 pi, about 0.126 radians, so
    // this direction is reached at once.
    const float a = 0.05f;
    for (const Case& c : {Case{{std::cos(a), std::sin(a), 0}, Snap, "within one step"},
                          Case{{1, 0, 0}, Snap, "straight on"},
                          Case{{0, 1, 0}, Snap, "square (dot exactly 0)"},
                          Case{{std::cos(1.0f), std::sin(1.0f), 0}, Toward, "ahead left"},
                          Case{{std::cos(2.5f), std::sin(2.5f), 0}, Toward, "behind left"},
                          Case{{std::cos(-2.0f), std::sin(-2.0f), 0}, Toward, "behind right"},
                          Case{{-1, 0, 0}, EitherWay, "opposite"},
                          Case{{-1, 0.01f, 0}, EitherWay, "nearly opposite"}})
    {
        // The cases share one fighter, so each begins again from the same facing.
        fighter->SetForward(&start);
        // Seeding, drawing two numbers and seeding again reveals the numbers MoveStep is about to
        // draw. This ties the test to their order: the first sets the turn speed, the second the
        // side. Another draw ahead of them in MoveStep would break the expected values.
        srand(7);
        const int r1 = rand(), r2 = rand();
        srand(7);
        fighter->MoveStep(c.wanted, dt);
        D3DXVECTOR3 facing;
        fighter->GetForward(&facing);

        // The random part adds 0 to 2.9 radians per second to 4 pi, so a step of 0.01 s turns by
        // about 0.126 to 0.155 radians.
        const float turn = dt * 4 * D3DX_PI + static_cast<float>(r1 % 30) / 10.0f * dt;
        D3DXVECTOR3 expected = c.wanted;
        if (c.expect == Toward)
        {
            D3DXVECTOR3 axis;
            // The axis is deliberately left unnormalised; its length is the sine of the angle
            // between the directions. For the case 1 radian ahead it is about 0.84, so a turn of
            // 0.13 gives (0.992, 0.109, 0) before normalising, an effective turn of about 0.11.
            // Normalising the axis here would expect too large a turn.
            D3DXVec3Cross(&axis, &start, &c.wanted);
            expected = start;
            RotateAboutAxis(expected, axis, turn);
        }
        else if (c.expect == EitherWay)
            expected = D3DXVECTOR3(std::cos((r2 % 2) ? turn : -turn), std::sin((r2 % 2) ? turn : -turn), 0);
        // Rotating about an axis that is not of unit length changes the vector's length, so the
        // expected facing is brought back to length 1 before comparing.
        D3DXVec3Normalize(&expected, &expected);
        ExpectNear(facing, expected, 1e-4f, c.what);
        // Turning never passes the wanted direction in one step.
        if (c.expect == Toward)
        {
            EXPECT_GT(D3DXVec3Dot(&facing, &c.wanted), D3DXVec3Dot(&start, &c.wanted)) << c.what;
        }
    }
}

TEST_F(AIEntityTest, NoWantedDirectionKeepsTheFacing)
{
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
    const D3DXVECTOR3 start(0, 1, 0);
    fighter->SetForward(&start);
    fighter->MoveStep(D3DXVECTOR3(0, 0, 0), kDt);
    D3DXVECTOR3 facing;
    fighter->GetForward(&facing);
    // Compared exactly: a zero direction must leave the facing untouched, not merely close to it.
    EXPECT_EQ(facing, start);
}

TEST_F(AIEntityTest, APathGoesThroughTheCentresOfTheVolumesBetween)
{
    // Volumes 1 to 4 form a chain and volume 5 stands apart. Volume 2 ends at y = 90, short of
    // volume 4, which starts at y = 100, so the way from 2 to 4 has to pass through 3. It also
    // puts the centre of volume 2 at y = 45, unlike its neighbours.
    LoadLevel(Volume(1, 'a', '1', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100)) +
              Volume(2, 'a', '2', D3DXVECTOR3(100, 0, 0), D3DXVECTOR3(200, 90, 100)) +
              Volume(3, 'a', '3', D3DXVECTOR3(200, 0, 0), D3DXVECTOR3(300, 100, 100)) +
              Volume(4, 'a', '4', D3DXVECTOR3(200, 100, 0), D3DXVECTOR3(300, 300, 100)) +
              Volume(5, 'a', '5', D3DXVECTOR3(600, 0, 0), D3DXVECTOR3(700, 100, 100)) +
              PlayerStart(D3DXVECTOR3(50, 50, 0)));
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(50, 50, 32));
    // The starting volume's centre is left out. A goal in the same volume is the whole path and
    // keeps its height of 32, while a route through other volumes has its points, the goal
    // included, at height 0. The last two goals lie in the detached volume and outside all five.
    const struct
    {
        D3DXVECTOR3 goal;
        bool found;
        std::vector<D3DXVECTOR3> path;
    } cases[] = {
        {{80, 20, 32}, true, {{80, 20, 32}}},
        // The goal's own volume's centre comes before the goal.
        {{150, 50, 32}, true, {{150, 45, 0}, {150, 50, 0}}},
        {{250, 250, 32}, true, {{150, 45, 0}, {250, 50, 0}, {250, 200, 0}, {250, 250, 0}}},
        {{650, 50, 32}, false, {}},
        {{1000, 1000, 32}, false, {}},
    };
    for (const auto& c : cases)
    {
        fighter->SetGoal(c.goal);
        EXPECT_EQ(fighter->PlanPath(), c.found);
        const std::vector<D3DXVECTOR3> path(fighter->GetPath().begin(), fighter->GetPath().end());
        EXPECT_EQ(path, c.path);
        fighter->ClearPath();
    }

    // Outside every volume nothing can be planned.
    fighter->m_position = D3DXVECTOR3(450, 50, 32);
    // This goal lies in volume 1, so it is the start, in the gap between x = 300 and x = 600, that
    // makes planning fail.
    fighter->SetGoal(D3DXVECTOR3(50, 50, 32));
    EXPECT_FALSE(fighter->PlanPath());
    EXPECT_TRUE(fighter->GetPath().empty());
}

TEST_F(AIEntityTest, ATrainingDummyNeverMovesTurnsOrAttacks)
{
    // The dummy stands 30 units from the player, so its stillness cannot be put down to distance.
    AIEntity* dummy = Spawn(0, D3DXVECTOR3(280, 0, 40));
    // The reference pose is read after 20 steps, so movement from settling after the spawn does
    // not count; from then on the pose must match exactly.
    Step(20);
    D3DXVECTOR3 position, facing;
    dummy->GetPosition(&position);
    dummy->GetForward(&facing);
    Step(300);
    D3DXVECTOR3 later, laterFacing;
    dummy->GetPosition(&later);
    dummy->GetForward(&laterFacing);
    EXPECT_EQ(later, position);
    EXPECT_EQ(laterFacing, facing);
    EXPECT_EQ(dummy->GetHitPoints(), 400000);
    EXPECT_EQ(dummy->GetComboMachine().GetCurrentState(), ATK_Idle);
    EXPECT_EQ(dummy->GetRingSlot(), AIFighter::kNoRingSlot);
}

TEST_F(AIEntityTest, ADeadFighterLiesFiveSecondsFadesOverTwoAndAHalfAndIsRemoved)
{
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
    fighter->GetCombatStats().m_hitPoints = 0;
    Step(1);
    EXPECT_EQ(BehaviourOf(fighter), ST_Dead);
    // The fighter fades in its own update and the handler removes it in the same step once the
    // fade has ended, so it is read only while it is listed.
    int step = 1, fadeStart = -1, removedAt = -1;
    // The limit ends the loop if the fighter is never removed; removedAt then stays -1 and the
    // check of the fade's length fails.
    while (step < 2000)
    {
        Step(1);
        ++step;
        if (Fighters().empty())
        {
            removedAt = step;
            break;
        }
        // The body counts as a trigger instead of a solid from death until removal.
        EXPECT_EQ(fighter->GetModel()->GetCollisionType(), 1);
        const int alpha = fighter->GetFadeAlpha(), shown = fighter->GetModel()->GetAlpha();
        // The model may still show the alpha of the step before, which is one higher.
        EXPECT_TRUE(shown == alpha || shown == alpha + 1) << shown << " " << alpha;
        if (fadeStart < 0 && alpha < 255)
            fadeStart = step;
    }
    // 500 steps of lying (one either way for the float sum) after the first dying step.
    EXPECT_NEAR(fadeStart, 502, 2);
    // 255 alpha steps of 0.01 s: the last one, 254 steps after the first, ends the fade.
    EXPECT_EQ(removedAt - fadeStart, 254);
    EXPECT_TRUE(g_AIHandler->GetAIs().empty());
}

TEST_F(AIEntityTest, ADeadDummyNeverFades)
{
    AIEntity* dummy = Spawn(0, D3DXVECTOR3(280, 0, 40));
    dummy->GetCombatStats().m_hitPoints = 0;
    // An ordinary fighter would start fading near step 502 and be gone about 254 steps later, near
    // 756, so 900 steps are well past both.
    Step(900);
    EXPECT_EQ(BehaviourOf(dummy), ST_Dead);
    EXPECT_EQ(dummy->GetFadeAlpha(), 255);
    EXPECT_EQ(Fighters().size(), 1u);
}

TEST_F(AIEntityTest, WithoutAPlayerTheFightersAndTheRingStandStill)
{
    LoadLevel(Volume(1, 'a', '1', D3DXVECTOR3(-500, -500, 0), D3DXVECTOR3(500, 500, 256)));
    ASSERT_EQ(ThePlayer(), nullptr);
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
    Trigger player = PlayerTrigger();
    // The alert itself does not need a player; it puts the fighter in the state where it would
    // otherwise plan a path.
    fighter->OnTrigger(&player, kDt);
    ASSERT_EQ(BehaviourOf(fighter), ST_PathTo);
    D3DXVECTOR3 position;
    fighter->GetPosition(&position);
    Step(100);
    // The fighter stays in ST_PathTo, so stepping the engine does not reach the combat steps. They
    // are called directly to show that each copes with a missing player.
    fighter->FollowPath(kDt);
    fighter->CombatIdle(kDt);
    fighter->CombatMoveIn(kDt);
    fighter->CombatMoveOut(kDt);
    fighter->CombatAttack(kDt);
    D3DXVECTOR3 later;
    fighter->GetPosition(&later);
    // Height is left out of the comparison, as the fighter may still settle onto the floor.
    EXPECT_EQ(later.x, position.x);
    EXPECT_EQ(later.y, position.y);
    EXPECT_EQ(fighter->GetRingSlot(), AIFighter::kNoRingSlot);
    EXPECT_EQ(BehaviourOf(fighter), ST_PathTo);
}

TEST_F(AIEntityTest, AFighterStuckAgainstAWallTurnsAndSteersAgainOnceItMoves)
{
    // Walled in on all four sides, so no detour helps.
    engine.world.AddBox(D3DXVECTOR3(-150, -40, 0), D3DXVECTOR3(-140, 40, 200));
    engine.world.AddBox(D3DXVECTOR3(-100, -40, 0), D3DXVECTOR3(-90, 40, 200));
    engine.world.AddBox(D3DXVECTOR3(-150, -40, 0), D3DXVECTOR3(-90, -30, 200));
    engine.world.AddBox(D3DXVECTOR3(-150, 30, 0), D3DXVECTOR3(-90, 40, 200));
    // The fighter starts in the middle of the pen, whose inside spans x from -140 to -100 and y
    // from -30 to 30.
    AIEntity* fighter = Spawn(2192, D3DXVECTOR3(-120, 0, 40));
    Trigger player = PlayerTrigger();
    fighter->OnTrigger(&player, kDt);
    int steps = 0;
    while (!fighter->IsUnsticking() && steps < 1000)
    {
        Step(1);
        ++steps;
    }
    ASSERT_TRUE(fighter->IsUnsticking());
    // Being stuck takes more than 2.5 s to be recognised, so a brief hold-up does not set off the
    // turn.
    EXPECT_GT(steps, 250);
    // Moved away from the wall, it steers again.
    fighter->m_position = D3DXVECTOR3(-300, 200, 40);
    // The new position is outside the pen, and a single step must be enough to end the stuck
    // state.
    Step(1);
    EXPECT_FALSE(fighter->IsUnsticking());
}
}  // namespace
