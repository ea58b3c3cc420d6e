/*
 * Drives a combo state machine through attack rows loaded from ini text, and the plain state
 * machine by hand. The fixture loads the rows before a test adds attacks, and each added attack
 * becomes a state linked to those already there. A test then sets time, energy and airborne state,
 * tries a transition and checks the state, timer and use count that result. A refusal must leave
 * these as they were.
 */
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include "combat/ComboMachine.h"

#include <set>

namespace
{
    // Stands in for the fighter: the machine asks it for the two facts it can't know itself, and a
    // test changes them between tries.
    struct FakeOwner : IComboOwner
    {
        bool airborne = false;
        int energy = 0;
        bool IsAirborne() const override { return airborne; }
        int GetEnergy() const override { return energy; }
    };

    // Idle leads to Jab, Snap Kick, Air Dash and Fireball; Jab chains into itself and the Short
    // Uppercut, which only returns to Idle; Fireball needs 500 energy.
    const char* const kAttacks =
        "Idle=0 0 0 0 0 0 0 0 0 0 -1 0 0 0 1 9 23 17 -1\n"
        "Jab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 2 -1\n"
        "Short Uppercut=2 14 0 0 6 0 0.3 0.6 0 150 0 0 0 0 0 -1\n"
        "Snap Kick=9 12 0 0 4 0 0.25 0.7 0 100 1 0 0 0 1 -1\n"
        "Fireball=17 30 500 0 9 0 0.5 1.0 0 800 2 0 0 1 -1\n"
        "Air Dash=23 0 0 0 8 0 0.1 0.3 0 0 3 1 0 0 -1\n";

    // The gap printed between the two attack names, five spaces on each side, kept once so that
    // the expected lines stay readable.
    const std::string kTo = "     to     ";

class ComboMachineTest : public CombatDataFixture
{
protected:
    void SetUp() override
    {
        // The base set-up installs the fake engine and has to come before the table is loaded. The
        // machine itself is made earlier, with no states, so it needs no table until attacks are
        // added.
        CombatDataFixture::SetUp();
        LoadAttacks(kAttacks);
        combo.SetOwner(&owner);
    }
    // A failed ASSERT returns from this helper only, so the test goes on with the attacks added so
    // far.
    void AddAll(std::initializer_list<AttackId> ids)
    {
        for (AttackId id : ids)
            ASSERT_TRUE(combo.AddAttack(id));
    }
    // A set hides both the order and the doubles, such as the two links of a jab to itself. The
    // state must exist, since it is dereferenced.
    std::set<int> Targets(const ComboMachine& machine, AttackId from) const
    {
        std::set<int> targets;
        for (const FSMtransition& t : machine.GetState(from)->GetTransitions())
            targets.insert(t.GetTarget());
        return targets;
    }

    // Declared before the machine, so the owner outlives the machine that points to it.
    FakeOwner owner;
    ComboMachine combo{ATK_Idle};
};

// The jab's chain time is 0.2, so each step of 0.21 is long enough and the last refusal comes from
// the use count alone. An accepted jab sets the timer back to 0. The refused one doesn't, which is
// why the uppercut can follow without more time.
TEST_F(ComboMachineTest, ThreeJabsInARowAndTheFourthIsRefusedWithItsLine)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_ShortUppercut});
    TestSupport::StreamCapture out(std::cout);
    EXPECT_TRUE(combo.TryTransition(ATK_Jab));   // from Idle: no chain time test
    const bool accepted[] = {true, true, false};
    for (bool expected : accepted)
    {
        combo.AddTime(0.21f);
        EXPECT_EQ(expected, combo.TryTransition(ATK_Jab));
    }
    EXPECT_EQ(3, combo.GetUseCount(ATK_Jab));
    EXPECT_EQ(ATK_Jab, combo.GetCurrentState());
    EXPECT_EQ("StateTransition: Idle" + kTo + "Jab\n" + "StateTransition: Jab" + kTo + "Jab\n" +
                  "StateTransition: Jab" + kTo + "Jab\n" + "Transition Fail: Jab" + kTo + "Jab\n",
              out.Text());
    // The uppercut may still follow; after a reset a new combo has three jabs again.
    EXPECT_TRUE(combo.TryTransition(ATK_ShortUppercut));
    combo.Reset();
    EXPECT_EQ(0, combo.GetUseCount(ATK_Jab));
    EXPECT_EQ(0.0f, combo.GetTimer());
    EXPECT_EQ(ATK_Idle, combo.GetCurrentState());
    EXPECT_TRUE(combo.TryTransition(ATK_Jab));
    for (int i = 0; i < 2; ++i)
    {
        combo.AddTime(0.21f);
        EXPECT_TRUE(combo.TryTransition(ATK_Jab));
    }
}

// Each refused case breaks one rule, and its accepted neighbour sits right at the limit: 499
// against 500 energy, 0.19 against 0.2 seconds.
TEST_F(ComboMachineTest, TheRulesOfATransition)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_ShortUppercut, ATK_SnapKick, ATK_Fireball, ATK_AirDash});
    const struct
    {
        const char* what;
        AttackId from;
        AttackId to;
        bool airborne;
        int energy;
        float timer;
        bool accepted;
    } cases[] = {
        {"ground attack on the ground", ATK_Idle, ATK_Jab, false, 0, 0.0f, true},
        {"ground attack in the air", ATK_Idle, ATK_Jab, true, 0, 0.0f, false},
        {"air-only attack in the air", ATK_Idle, ATK_AirDash, true, 0, 0.0f, true},
        {"air-only attack on the ground", ATK_Idle, ATK_AirDash, false, 0, 0.0f, false},
        {"energy short by one", ATK_Idle, ATK_Fireball, false, 499, 0.0f, false},
        {"energy just enough", ATK_Idle, ATK_Fireball, false, 500, 0.0f, true},
        {"energy to spare", ATK_Idle, ATK_Fireball, false, 501, 0.0f, true},
        {"before the chain time", ATK_Jab, ATK_ShortUppercut, false, 0, 0.19f, false},
        {"at the chain time", ATK_Jab, ATK_ShortUppercut, false, 0, 0.2f, true},
        {"back to Idle in the air", ATK_ShortUppercut, ATK_Idle, true, 0, 0.3f, true},
        {"no transition", ATK_Jab, ATK_SnapKick, false, 0, 1.0f, false},
        {"no such state", ATK_Idle, ATK_Hook, false, 0, 1.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset comes first because it puts the machine back in Idle with a zero timer and zero
        // counts, and would undo the two lines after it.
        combo.Reset();
        combo.SetCurrentState(c.from);
        combo.AddTime(c.timer);
        owner.airborne = c.airborne;
        owner.energy = c.energy;
        EXPECT_EQ(c.accepted, combo.TryTransition(c.to));
        // A success moves to the new state, clears the timer and counts one use; a refusal changes
        // none of the three.
        EXPECT_EQ(c.accepted ? c.to : c.from, combo.GetCurrentState());
        EXPECT_EQ(c.accepted ? 0.0f : c.timer, combo.GetTimer());
        EXPECT_EQ(c.accepted ? 1 : 0, combo.GetUseCount(c.to));
    }
    owner.energy = 500;
    combo.Reset();
    ASSERT_TRUE(combo.TryTransition(ATK_Fireball));
    EXPECT_EQ(500, owner.GetEnergy());   // energy is never spent
}

// The failure line belongs to a link that exists but is refused by a rule. Here the jab has no
// link to the snap kick, and 40 has no row in the table.
TEST_F(ComboMachineTest, ARefusalWithoutATransitionPrintsNothing)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_SnapKick});
    combo.SetCurrentState(ATK_Jab);
    combo.AddTime(1.0f);
    TestSupport::StreamCapture out(std::cout);
    EXPECT_FALSE(combo.TryTransition(ATK_SnapKick));
    EXPECT_FALSE(combo.TryTransition(static_cast<AttackId>(40)));
    EXPECT_EQ("", out.Text());
}

// The machine starts in Idle, but Idle was never added, so there is no state to leave, even though
// its row leads to the jab.
TEST_F(ComboMachineTest, AMissingCurrentStateRefusesEverything)
{
    AddAll({ATK_Jab});
    EXPECT_FALSE(combo.TryTransition(ATK_Jab));
    EXPECT_EQ(ATK_Idle, combo.GetCurrentState());
}

// A new attack is linked in both directions with the states already there. Followers that are not
// added, such as Idle's fireball and air dash, make no link.
TEST_F(ComboMachineTest, TheTransitionsDoNotDependOnTheOrderOfAdding)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_ShortUppercut, ATK_SnapKick});
    ComboMachine reversed(ATK_Idle);
    for (AttackId id : {ATK_SnapKick, ATK_ShortUppercut, ATK_Jab, ATK_Idle})
        ASSERT_TRUE(reversed.AddAttack(id));
    for (AttackId id : {ATK_Idle, ATK_Jab, ATK_ShortUppercut, ATK_SnapKick})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Targets(combo, id), Targets(reversed, id));
    }
    EXPECT_EQ((std::set<int>{ATK_Jab, ATK_SnapKick}), Targets(combo, ATK_Idle));
    EXPECT_EQ((std::set<int>{ATK_Jab, ATK_ShortUppercut}), Targets(combo, ATK_Jab));
    EXPECT_EQ((std::set<int>{ATK_Jab}), Targets(combo, ATK_SnapKick));
}

TEST_F(ComboMachineTest, AddingAKnownAttackChangesNothing)
{
    AddAll({ATK_Idle, ATK_Jab});
    // A jab that follows itself is linked as its own successor and as its own predecessor.
    ASSERT_EQ(2u, combo.GetState(ATK_Jab)->GetTransitions().size());
    EXPECT_FALSE(combo.AddAttack(ATK_Jab));
    // 24 has no row in the table, so no state is made for it.
    EXPECT_FALSE(combo.AddAttack(static_cast<AttackId>(24)));
    EXPECT_EQ(1u, combo.GetState(ATK_Idle)->GetTransitions().size());
    EXPECT_EQ(2u, combo.GetState(ATK_Jab)->GetTransitions().size());
}

// The uppercut still has its one link, to Idle, yet the list is empty: going back to Idle is not
// an attack the player can be offered.
TEST_F(ComboMachineTest, NextAttacksLeaveOutIdle)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_ShortUppercut, ATK_SnapKick});
    EXPECT_EQ((std::vector<AttackId>{ATK_Jab, ATK_SnapKick}), combo.GetNextAttacks());
    combo.SetCurrentState(ATK_ShortUppercut);
    EXPECT_EQ(1u, combo.GetState(ATK_ShortUppercut)->GetTransitions().size());
    EXPECT_TRUE(combo.GetNextAttacks().empty());
}

// The jab's window is 0.5. The five seconds spent in Idle don't count, because the accepted
// transition clears the timer; 0.49 is then still inside, and 0.01 more ends the combo.
TEST_F(ComboMachineTest, TheComboIsOverAtTheCurrentAttacksWindow)
{
    AddAll({ATK_Idle, ATK_Jab});
    combo.AddTime(5.0f);
    EXPECT_FALSE(combo.IsComboOver());   // never in Idle
    ASSERT_TRUE(combo.TryTransition(ATK_Jab));
    EXPECT_FLOAT_EQ(0.49f, combo.AddTime(0.49f));
    EXPECT_FALSE(combo.IsComboOver());
    combo.AddTime(0.01f);
    EXPECT_TRUE(combo.IsComboOver());
}

// A link left behind would lead to a state that no longer exists. The jab's link to itself stays,
// and a second removal finds nothing.
TEST_F(ComboMachineTest, RemovingAnAttackUnlinksItsPredecessors)
{
    AddAll({ATK_Idle, ATK_Jab, ATK_ShortUppercut});
    EXPECT_TRUE(combo.RemoveAttack(ATK_ShortUppercut));
    EXPECT_EQ(nullptr, combo.GetState(ATK_ShortUppercut));
    EXPECT_EQ((std::set<int>{ATK_Jab}), Targets(combo, ATK_Jab));
    EXPECT_FALSE(combo.RemoveAttack(ATK_ShortUppercut));
}

// Adding a state hands it to the machine, even when it is refused, and removing one hands it back
// to the caller.
TEST(FSMmachineTest, StatesAreOwnedOnceAndTransitionsFollowTheFirstEnabledOne)
{
    FSMmachine machine(1);
    auto* one = new FSMstate(1);
    one->AddTransition(2);
    one->AddTransition(3);
    // The same target may be added twice; removing it later takes both links away, leaving only
    // the one to 3.
    one->AddTransition(2);
    EXPECT_TRUE(machine.AddState(one));
    EXPECT_TRUE(machine.AddState(new FSMstate(2)));
    EXPECT_FALSE(machine.AddState(new FSMstate(2)));   // refused and deleted
    EXPECT_EQ(one, machine.GetState(1));
    EXPECT_EQ(nullptr, machine.GetState(3));
    // With no link to 4 the answer is -1, and the machine stays in state 1, as the next transition
    // shows.
    EXPECT_EQ(-1, machine.Transition(4));
    EXPECT_EQ(2, machine.Transition(2));
    EXPECT_EQ(2, machine.GetCurrentState());
    one->RemoveTransition(2);
    ASSERT_EQ(1u, one->GetTransitions().size());
    EXPECT_EQ(3, one->FindTransition(3)->GetTarget());
    EXPECT_EQ(one->GetTransitions().end(), one->FindTransition(2));
    EXPECT_TRUE(FSMtransition(5).IsEnabled());
    EXPECT_TRUE(machine.RemoveState(1));
    EXPECT_FALSE(machine.RemoveState(1));
    // The machine gave this state up in RemoveState, so the test has to delete it. State 2 stays
    // with the machine.
    delete one;
}
}  // namespace
