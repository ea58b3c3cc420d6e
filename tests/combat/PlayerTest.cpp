/*
 * Runs a player against a small attack table and checks its starting values, its locked and
 * unlocked moves, its experience, and how it turns completed motions into attacks. The fixture
 * points the game's globals at its own profiles, motion queue and combat store, and a player is
 * made only after that. Tests push motions through Complete; the next Update empties the shared
 * queue, starts an accepted attack and moves the combo machine on.
 */
#include "CombatDataFixture.h"

#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/CommandMotion.h"
#include "combat/Player.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

namespace
{
    const D3DXVECTOR3 kOrigin(0, 0, 0);

    // Jab chains into itself and Short Uppercut; Air Dash only in the air; Side Kick waits 0.4 s.
    const char* const kAttacks =
        "Idle=0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3 9 11 22 23 -1\n"
        "Jab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 2 -1\n"
        "Short Uppercut=2 15 0 0 6 0 0.3 0.6 0 100 0 0 0 0 -1\n"
        "Reverse=3 20 0 0 7 0 0.3 0.6 0 100 0 0 0 0 -1\n"
        "Snap Kick=9 12 0 0 8 0 0.3 0.6 0 100 0 0 0 0 -1\n"
        "Side Kick=11 25 0 0 9 0 0.4 0.8 0 100 0 0 0 0 -1\n"
        "Dash=22 0 0 0 3 0 0.2 0.4 0 100 0 0 0 0 -1\n"
        "Air Dash=23 0 0 0 20 0 0.2 0.4 0 100 0 1 0 0 -1\n";

    class PlayerTest : public CombatDataFixture
    {
    protected:
        void SetUp() override
        {
            CombatDataFixture::SetUp();
            LoadAttacks(kAttacks);
            g_CharacterProfiles = &profiles;
            profiles.LoadDefaults();
            queue = std::make_unique<CompletedMotionQueue>();
            g_CompletedMotions = queue.get();
            store.BuildCombatData();
            g_CombatActionStorage = &store;
        }
        void TearDown() override
        {
            // The player is destroyed first, while the queue, store and profiles still exist. The
            // globals are then cleared because the fixture's members die after this and would
            // leave them dangling.
            player.reset();
            g_CompletedMotions = nullptr;
            g_CombatActionStorage = nullptr;
            g_CharacterProfiles = nullptr;
            delete g_HitSoundTable;
            g_HitSoundTable = nullptr;
            CombatDataFixture::TearDown();
        }
        Player& MakePlayer()
        {
            // A second call builds the new player before the old one is destroyed, and references
            // from the earlier call are dead afterwards.
            player = std::make_unique<Player>("mainfem", 1, &kOrigin, 0.0f);
            return *player;
        }
        void Complete(AttackId attack)
        {
            CommandMotion motion(attack);
            motion.m_attack = attack;
            // A failed ASSERT returns from this helper only; the calling test is marked failed but
            // runs on.
            ASSERT_TRUE(PushCompletedMotion(&motion));
        }
        CharacterProfiles profiles;
        CombatActionStorage store;
        std::unique_ptr<CompletedMotionQueue> queue;
        std::unique_ptr<Player> player;
    };
}

TEST_F(PlayerTest, AFreshPlayerTakesThePlayerTypeAndTheNewAccountMoves)
{
    Player& p = MakePlayer();
    EXPECT_EQ(p.GetHitPoints(), 800);
    EXPECT_EQ(p.GetMaxHitPoints(), 800);
    EXPECT_EQ(p.GetEnergy(), 500);
    EXPECT_EQ(p.GetMaxEnergy(), 500);
    EXPECT_EQ(p.GetCombo(), 0) << "the profile's value replaces the character default";
    EXPECT_EQ(p.GetVoice(), VOICE_Female);
    EXPECT_EQ(p.m_params.m_maxJumps, 2);
    EXPECT_EQ(p.m_params.m_maxSpeed, 333.0f);

    // Lists compare in order, so the place of ATK_SnapKick ahead of ATK_Jab is part of the check.
    const std::list<AttackId> unlocked = {ATK_Idle, ATK_SnapKick, ATK_Jab, ATK_ShortUppercut,
                                          ATK_Reverse, ATK_SideKick, ATK_Dash, ATK_AirDash};
    EXPECT_EQ(p.GetUnlockedAttacks(), unlocked);
    std::list<AttackId> locked;
    // The expected locked list is the remaining ids in ascending order: 24 attacks less the 8
    // unlocked leave 16.
    for (int id = 0; id < ATK_Count; ++id)
        if (std::find(unlocked.begin(), unlocked.end(), AttackId(id)) == unlocked.end())
            locked.push_back(AttackId(id));
    EXPECT_EQ(p.GetLockedAttacks(), locked);
    for (AttackId id : unlocked)
        EXPECT_NE(p.GetComboMachine().GetState(id), nullptr) << id;
    EXPECT_EQ(p.GetComboMachine().GetState(ATK_Hook), nullptr);
}

TEST_F(PlayerTest, UnlockingTakesOnlyLockedAttacks)
{
    Player& p = MakePlayer();
    const auto unlocked = p.GetUnlockedAttacks();
    // One move already owned and three ids outside 0 to 23 must leave both lists as they were.
    for (int id : {int(ATK_Jab), -1, 24, 99})
        p.UnlockAttack(AttackId(id));
    EXPECT_EQ(p.GetUnlockedAttacks(), unlocked);
    EXPECT_EQ(p.GetLockedAttacks().size(), 16u);

    // Unlocking moves the id to the end of the other list, 16 to 15 and 8 to 9, and adds its combo
    // state; repeating it changes nothing.
    p.UnlockAttack(ATK_Hook);
    EXPECT_EQ(p.GetUnlockedAttacks().back(), ATK_Hook);
    EXPECT_EQ(p.GetLockedAttacks().size(), 15u);
    EXPECT_NE(p.GetComboMachine().GetState(ATK_Hook), nullptr);
    p.UnlockAttack(ATK_Hook);
    EXPECT_EQ(p.GetUnlockedAttacks().size(), 9u);
}

TEST_F(PlayerTest, AvailableExperienceIsTheGainLessTheSpending)
{
    Player& p = MakePlayer();
    // Spending is kept apart from the gain: GetXP stays at 250 while 250 - (100 + 30) leaves 120
    // available.
    p.GetCombatStats().m_xp = 250;
    p.SpendXP(100);
    p.SpendXP(30);
    EXPECT_EQ(p.GetXP(), 250.0f);
    EXPECT_EQ(p.GetAvailableXP(), 120.0f);
}

TEST_F(PlayerTest, TheBestAcceptedCompletedMotionStartsAndTheQueueEmpties)
{
    struct Case
    {
        const char* what;
        std::vector<AttackId> completed;
        AnimState state;   // after the step
    };
    // A player on the ground can't use Air Dash, so the jab queued with it still starts. Hook is
    // neither unlocked nor in kAttacks.
    const Case cases[] = {
        {"one jab", {ATK_Jab}, AS_Punch1},
        {"the higher priority first", {ATK_Jab, ATK_SideKick}, AS_Kick4},
        {"a refused top gives way", {ATK_Jab, ATK_AirDash}, AS_Punch1},
        {"nothing accepted", {ATK_AirDash}, AS_Idle},
        {"a move the player does not have", {ATK_Hook}, AS_Idle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Player& p = MakePlayer();
        for (AttackId attack : c.completed)
            Complete(attack);
        p.Update(0.01f);
        // Refused motions are dropped as well, so none waits for a later step or leaks into the
        // next case.
        EXPECT_TRUE(g_CompletedMotions->empty());
        EXPECT_EQ(p.GetState(), c.state);
    }
}

TEST_F(PlayerTest, TheComboEndsAfterTheWindowOfItsLastAttack)
{
    Player& p = MakePlayer();
    Complete(ATK_Jab);
    p.Update(0.01f);
    EXPECT_EQ(p.GetComboMachine().GetCurrentState(), ATK_Jab);
    // Jab's combo window is 0.5 s.
    int steps = 1;
    // The count begins at 1 for the update that started the jab; 0.5 s then takes 50 more steps,
    // or 51 if the float sum falls just short. The limit of 100 ends the loop if the combo never
    // does.
    while (p.GetComboMachine().GetCurrentState() == ATK_Jab && steps < 100)
    {
        p.Update(0.01f);
        ++steps;
    }
    EXPECT_EQ(p.GetComboMachine().GetCurrentState(), ATK_Idle);
    // 0.5 s of 0.01 s steps after the jab's own, give or take the float sum's last step.
    EXPECT_GE(steps, 51);
    EXPECT_LE(steps, 52);
}
