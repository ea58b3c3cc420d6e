/*
 * Feeds input flags and mouse movement to a character and checks the movement state, facing,
 * animation and combat fields that result. HandleInput turns the character, steers it and starts
 * jumps, and it keeps the input; Update then picks the movement animation from what was kept. A
 * busy character, one that is attacking or blocking, takes no movement or jump. No physics runs
 * here, so tests set the ground or air state themselves and landing is imitated by a helper. Many
 * cases call SetUp again, which replaces the character.
 */
#include "FakeEngine.h"

#include "combat/Character.h"
#include "combat/CharacterProfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const D3DXVECTOR3 kOrigin(0, 0, 0);

    class CharacterTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine.Install();
            character = std::make_unique<Character>("grunt", 3, &kOrigin, 0.0f);
            Flat(*character);
        }
        // The character goes first, while the engine is still there. The global sound table is set
        // to null after the delete so that the next test doesn't see a dangling pointer.
        void TearDown() override
        {
            character.reset();
            delete g_HitSoundTable;
            g_HitSoundTable = nullptr;
        }
        // Standing on flat ground facing +X, with the player's two jumps.
        static void Flat(Character& c)
        {
            c.m_groundNormal = D3DXVECTOR3(0, 0, 1);
            c.m_params.m_maxJumps = 2;
        }
        // Both lines are needed: changing the state alone would leave the jump count used up.
        static void Land(Character& c)
        {
            c.SetMoveState(MS_Ground);
            c.m_params.m_jumpsUsed = 0;
        }
        FakeEngine engine;
        std::unique_ptr<Character> character;
    };

    // Compares each component within 0.0001, enough slack for the rounding of sine and cosine.
    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

TEST_F(CharacterTest, ANewCharacterHasTheCharacterDefaultsAndStandsIdle)
{
    const CombatStats& s = character->GetCombatStats();
    EXPECT_EQ(s.m_hitPoints, 150);
    EXPECT_EQ(s.m_maxHitPoints, 150);
    EXPECT_EQ(s.m_energy, 100);
    EXPECT_EQ(s.m_maxEnergy, 100);
    EXPECT_EQ(s.m_xpReward, 666);
    EXPECT_EQ(s.m_comboLength, 1);
    EXPECT_EQ(s.m_xp, 0u);
    EXPECT_EQ(s.m_lastVictim, nullptr);
    EXPECT_EQ(character->GetVoice(), VOICE_Male);
    EXPECT_EQ(character->GetDamageFactor(), 1.0f);
    EXPECT_EQ(character->GetState(), AS_Idle);
    // The victim list has its 32 slots from the start, so its size says nothing about how many
    // were hit.
    EXPECT_EQ(character->GetVictims().size(), 32u);
    EXPECT_EQ(character->GetComboMachine().GetCurrentState(), ATK_Idle);
    EXPECT_EQ(character->GetComboMachine().GetOwner(), static_cast<IComboOwner*>(character.get()));
}

TEST_F(CharacterTest, EachJumpPressGivesOneJumpUpToTheLimitBeforeLanding)
{
    // 'J' jump held, '.' released, 'L' landing before that step (the physics world resets the count).
    struct Case
    {
        const char* what;
        const char* steps;
        int jumps;
        int jumpsUsedAtEnd;
    };
    // The last two cases differ in what is remembered. With no jump left the held button is
    // dropped from the kept input, so after landing it counts as a new press. With a jump left it
    // stays remembered as held, and landing alone doesn't trigger a jump.
    const Case cases[] = {
        {"holding the button", "JJJJJ", 1, 1},
        {"press, release, press", "J.J", 2, 2},
        {"a third press before landing", "J.J.J", 2, 2},
        {"again after landing", "J.J.LJ", 3, 1},
        {"held after the last jump: jumps again on landing", "J.JJJLJ", 3, 1},
        {"held with a jump left: no jump on landing", "JJJLJJ", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs an unused jump count and no remembered button.
        SetUp();
        int jumps = 0;
        for (const char* step = c.steps; *step; ++step)
        {
            if (*step == 'L')
            {
                // Landing takes no input step, so the remembered button survives it.
                Land(*character);
                continue;
            }
            const int before = character->m_params.m_jumpsUsed;
            character->HandleInput(*step == 'J' ? INPUT_JUMP : InputFlags(0), 0, 0);
            // A rise in the count marks a jump. The count alone at the end wouldn't do, because
            // landing resets it: "J.J.LJ" jumps three times and ends at 1.
            if (character->m_params.m_jumpsUsed > before)
            {
                ++jumps;
                EXPECT_EQ(*character->GetMoveState(), MS_Jump);
                EXPECT_EQ(character->m_impulseSpeed, 650.0f);
                // A jump starts with no fall speed, so a second jump in mid-air gets its full
                // impulse.
                EXPECT_EQ(character->m_fallSpeed, 0.0f);
            }
        }
        EXPECT_EQ(jumps, c.jumps);
        EXPECT_EQ(character->m_params.m_jumpsUsed, c.jumpsUsedAtEnd);
    }
}

TEST_F(CharacterTest, DirectionsMoveAlongTheFacingAndTheSideOnTheGround)
{
    struct Case
    {
        uint32_t flags;
        D3DXVECTOR3 move;
    };
    // Facing +X, left is +Y. Diagonals are plain sums such as (1, 1, 0) and are not scaled to
    // length 1. With strafe held, left adds no movement, since it turns the character instead.
    const Case cases[] = {
        {INPUT_UP, {1, 0, 0}},           {INPUT_DOWN, {-1, 0, 0}},
        {INPUT_LEFT, {0, 1, 0}},         {INPUT_RIGHT, {0, -1, 0}},
        {INPUT_UPLEFT, {1, 1, 0}},       {INPUT_DOWNRIGHT, {-1, -1, 0}},
        {INPUT_LEFT | INPUT_STRAFE, {0, 0, 0}}, {INPUT_UP | INPUT_STRAFE, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // A start value that no case expects, so an old direction that is kept or added to would
        // show.
        character->m_moveDir = D3DXVECTOR3(5, 5, 5);
        character->HandleInput(InputFlags(c.flags), 0, 0);
        // Strafe with a side key changes the facing, so the check is left out for strafe cases.
        if (!(c.flags & INPUT_STRAFE))
            ExpectNear(character->m_forward, D3DXVECTOR3(1, 0, 0), "no turn");
        ExpectNear(character->m_moveDir, c.move, "flags " + std::to_string(c.flags));
        EXPECT_TRUE(character->m_params.m_driven);
    }
    // No direction: not driven, the direction stays for friction to slow.
    character->HandleInput(InputFlags(0), 0, 0);
    EXPECT_FALSE(character->m_params.m_driven);
    // No SetUp came in between: (1, 0, 0) is the direction left by the last case, up with strafe.
    ExpectNear(character->m_moveDir, D3DXVECTOR3(1, 0, 0), "kept");
}

// The four inputs build on one another without a reset. The jumps used go 1, 1, 2, 2 out of 2,
// which decides whether the input may steer.
TEST_F(CharacterTest, InTheAirOnlyAHeldJumpWithAJumpLeftSteers)
{
    character->HandleInput(InputFlags(INPUT_JUMP | INPUT_UP), 0, 0);
    ExpectNear(character->m_moveDir, D3DXVECTOR3(1, 0, 0), "steered in the jump's own step");
    // Released: the direction keeps its value and the character stays driven.
    character->HandleInput(InputFlags(INPUT_LEFT), 0, 0);
    ExpectNear(character->m_moveDir, D3DXVECTOR3(1, 0, 0), "drifting");
    EXPECT_TRUE(character->m_params.m_driven);
    // The second press: the jump resets the direction, the input steers.
    character->HandleInput(InputFlags(INPUT_JUMP | INPUT_LEFT), 0, 0);
    // A result of (1, 1, 0) would mean the drift from the first jump had been added to the new
    // direction.
    ExpectNear(character->m_moveDir, D3DXVECTOR3(0, 1, 0), "steering with the second jump");
    // No jump left: held or not, it drifts.
    character->HandleInput(InputFlags(INPUT_JUMP | INPUT_RIGHT), 0, 0);
    ExpectNear(character->m_moveDir, D3DXVECTOR3(0, 1, 0), "after the last jump");
    EXPECT_EQ(character->GetLastInput() & INPUT_JUMP, 0u) << "the held button is dropped";
}

TEST_F(CharacterTest, MouseAndStrafeTurns)
{
    struct Case
    {
        uint32_t flags;
        int mouseX;
        float yaw;   // radians, positive turns left
    };
    // The turn for one step of strafing equals that of 25 mouse counts, at 2048 counts to the
    // radian.
    const float strafe = 25.0f / 2048.0f;
    // Moving the mouse right is positive and turns right, so 100 counts give about -0.049 radians.
    // Holding down reverses the strafe turn: down-left turns right. Mouse and strafe turns add up,
    // and a side key without strafe doesn't turn at all.
    const Case cases[] = {
        {0, 0, 0.0f},
        {0, 100, -100.0f / 2048.0f},
        {0, -50, 50.0f / 2048.0f},
        {INPUT_STRAFE | INPUT_LEFT, 0, strafe},
        {INPUT_STRAFE | INPUT_RIGHT, 0, -strafe},
        {INPUT_STRAFE | INPUT_DOWNLEFT, 0, -strafe},
        {INPUT_STRAFE | INPUT_DOWNRIGHT, 0, strafe},
        {INPUT_STRAFE | INPUT_UPLEFT, 0, strafe},
        {INPUT_LEFT, 0, 0.0f},
        {INPUT_STRAFE | INPUT_RIGHT, 100, -strafe - 100.0f / 2048.0f},
    };
    for (const Case& c : cases)
    {
        SetUp();
        character->HandleInput(InputFlags(c.flags), c.mouseX, 0);
        // The facing starts at +X with length 1, so after a turn by yaw it is (cos yaw, sin yaw,
        // 0).
        ExpectNear(character->m_forward, D3DXVECTOR3(std::cos(c.yaw), std::sin(c.yaw), 0),
                   "flags " + std::to_string(c.flags) + " mouse " + std::to_string(c.mouseX));
    }
}

TEST_F(CharacterTest, ABusyCharacterNeitherMovesNorJumpsAndInTheHitPhaseDoesNotTurn)
{
    character->SetAnimation(AS_Punch1, true, 0.1, 0.0, true);
    // Differs from the direction that up would give, (1, 0, 0), so ignored input can be told from
    // applied input.
    character->m_moveDir = D3DXVECTOR3(0, 1, 0);
    character->HandleInput(InputFlags(INPUT_UP | INPUT_JUMP), 200, 0);
    EXPECT_FALSE(character->m_params.m_driven);
    EXPECT_EQ(character->m_params.m_jumpsUsed, 0);
    ExpectNear(character->m_moveDir, D3DXVECTOR3(0, 1, 0), "no movement");
    // Being busy blocks movement, not turning: the 200 mouse counts still turn the character
    // right, towards -Y.
    EXPECT_LT(character->m_forward.y, 0.0f) << "turns outside the hit phase";

    SetUp();
    character->SetAnimation(AS_Punch1, true, 0.1, 0.0, true);
    // Set by hand to enter the hit phase without running the attack. The same mouse movement as
    // before must now have no effect.
    character->GetCombatStats().m_phase = 16;
    EXPECT_TRUE(character->IsInHitPhase());
    character->HandleInput(InputFlags(0), 200, 0);
    ExpectNear(character->m_forward, D3DXVECTOR3(1, 0, 0), "no turn in the hit phase");

    // Blocking is busy too.
    SetUp();
    character->SetBlocking(true);
    EXPECT_TRUE(character->IsBusy());
    character->HandleInput(InputFlags(INPUT_JUMP), 0, 0);
    EXPECT_EQ(character->m_params.m_jumpsUsed, 0);
}

TEST_F(CharacterTest, TheMovementAnimationFollowsTheKeptInput)
{
    struct Case
    {
        uint32_t flags;
        AnimState state;
    };
    // Up or down wins over the side keys: up-left runs forward, and down-right runs back.
    const Case cases[] = {
        {0, AS_Idle},           {INPUT_UP, AS_RunForward},       {INPUT_UPLEFT, AS_RunForward},
        {INPUT_DOWN, AS_RunBack}, {INPUT_DOWNRIGHT, AS_RunBack}, {INPUT_LEFT, AS_WalkLeft},
        {INPUT_RIGHT, AS_WalkRight},
    };
    for (const Case& c : cases)
    {
        SetUp();
        character->HandleInput(InputFlags(c.flags), 0, 0);
        // HandleInput doesn't choose the animation; the state follows in this step, from the input
        // kept above.
        character->Update(0.01f);
        EXPECT_EQ(character->GetState(), c.state) << c.flags;
        EXPECT_EQ(character->GetCombatStats().m_attackIndex, -1);
    }

    // Airborne: the jump pose, held 0.08 s into the set.
    SetUp();
    character->SetMoveState(MS_Falling);
    // Switched on to show that being in the air ends a block.
    character->SetBlocking(true);
    character->Update(0.01f);
    EXPECT_EQ(character->GetState(), AS_Jump);
    FakeModel& model = *static_cast<FakeModel*>(character->GetModel());
    // The tight tolerance means the 0.01 s of this update must not have moved the start position.
    // At a tenth of normal speed the pose then barely advances.
    EXPECT_NEAR(model.GetTrack(character->GetTrack()).position, 0.08, 1e-9);
    EXPECT_FLOAT_EQ(model.GetTrack(character->GetTrack()).speed, 0.1f);
    EXPECT_FALSE(character->IsBlocking());

    // A one-shot state is left alone.
    SetUp();
    character->SetAnimation(AS_HitHigh, true, 0.1, 0.0, true);
    character->HandleInput(InputFlags(INPUT_UP), 0, 0);
    character->Update(0.01f);
    EXPECT_EQ(character->GetState(), AS_HitHigh);
}

TEST_F(CharacterTest, DashesOnTheGroundAndInTheAir)
{
    struct Case
    {
        const char* what;
        bool airborne;
        AttackId attack;
        bool dashed;
        D3DXVECTOR3 impulse;
        float speed;
    };
    // The ground dash is lifted by 0.2, counts as a jump and enters the jump state. The air dash
    // is level and leaves the state and the jump count alone. A dash that doesn't suit the
    // situation returns false.
    const Case cases[] = {
        {"ground dash", false, ATK_Dash, true, {1, 0, 0.2f}, 800.0f},
        {"air dash", true, ATK_AirDash, true, {1, 0, 0}, 1500.0f},
        {"dash in the air", true, ATK_Dash, false, {0, 0, 0}, 0.0f},
        {"air dash on the ground", false, ATK_AirDash, false, {0, 0, 0}, 0.0f},
        {"any other attack on the ground", false, ATK_Jab, false, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        character->SetMoveState(c.airborne ? MS_Falling : MS_Ground);
        // Start values that must be seen to go. The impulse direction is cleared even when no dash
        // happens, and in the air the fall speed is too.
        character->m_fallSpeed = 300.0f;
        character->m_impulseDir = D3DXVECTOR3(0, 0, 1);
        EXPECT_EQ(character->TryDash(c.attack), c.dashed);
        ExpectNear(character->m_impulseDir, c.impulse, "impulse direction");
        if (c.dashed)
        {
            // Checked after a dash alone; without one the impulse direction is zero.
            EXPECT_EQ(character->m_impulseSpeed, c.speed);
        }
        if (c.airborne || c.dashed)
        {
            EXPECT_EQ(character->m_fallSpeed, 0.0f);
        }
        const bool groundDash = c.dashed && !c.airborne;
        EXPECT_EQ(character->GetState(), groundDash ? AS_Dash : AS_Idle);
        EXPECT_EQ(*character->GetMoveState(), groundDash ? MS_Jump : (c.airborne ? MS_Falling : MS_Ground));
        EXPECT_EQ(character->m_params.m_jumpsUsed, groundDash ? 1 : 0);
    }
}

TEST(CharacterMath, DegreesAndNearlyEqual)
{
    EXPECT_FLOAT_EQ(DegreesToRadians(180.0f), 3.1415926f);
    EXPECT_TRUE(NearlyEqual(1.0f, 1.05f, 0.1f));
    // 1.1f - 1.0f is slightly more than 0.1f, so the pair falls just outside the tolerance. The
    // next line does the same with the larger value first.
    EXPECT_FALSE(NearlyEqual(1.0f, 1.1f, 0.1f));
    EXPECT_FALSE(NearlyEqual(1.2f, 1.1f, 0.1f));
    EXPECT_TRUE(VecNearlyEqual(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1.01f, 2, 2.99f), 0.02f));
    // One component out of range is enough: z differs by 0.5.
    EXPECT_FALSE(VecNearlyEqual(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 2, 3.5f), 0.02f));
}

TEST_F(CharacterTest, ARemovedCharacterIsNoLongerAnyonesLastVictim)
{
    auto victim = std::make_unique<Character>("grunt", 4, &kOrigin, 0.0f);
    auto bystander = std::make_unique<Character>("grunt", 5, &kOrigin, 0.0f);
    // These are plain pointers that own nothing, so a removed character has to be cleared from
    // them or they would dangle.
    character->GetCombatStats().m_lastVictim = victim.get();
    bystander->GetCombatStats().m_lastVictim = character.get();
    victim.reset();
    EXPECT_EQ(character->GetCombatStats().m_lastVictim, nullptr);
    // Only references to the removed character are cleared; one to a living character stays.
    EXPECT_EQ(bystander->GetCombatStats().m_lastVictim, character.get());
    EXPECT_EQ(engine.CountCalls("DetachSounds"), 1u) << "no sound follows the removed model";
}
}  // namespace
