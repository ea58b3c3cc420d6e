/*
 * Checks the fighter's top-level behaviour machine: which message moves it to which state, which
 * step an update runs, and how it works with the combat machine inside it. Tests send messages
 * through Process and then read the resulting state, while the fake fighter's call list shows the
 * steps that ran. Messages change states and updates run steps, so a test that expects a step has
 * to process an update. Combat messages and combat updates reach the inner machine only while the
 * outer one is in ST_Combat.
 */
#include "FakeEngine.h"
#include "FakeFighter.h"

#include "ai/BehaviorSM.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // The machine allocates its combat machine through the engine.
    class BehaviorSMTest : public ::testing::Test
    {
    protected:
        // Has to run before a test body constructs a BehaviorSM. The engine is a fixture member,
        // so it also outlives the machines local to the tests.
        void SetUp() override { engine.Install(); }
        FakeEngine engine;
    };

    const int kStates[] = {ST_Locate, ST_PathTo, ST_Combat, ST_Defend, ST_Patrol, ST_Paused, ST_Dead};
    const int kMessages[] = {MSG_Alert, MSG_Dead, MSG_Pause, MSG_Engage, MSG_Disengage,
                             MSG_Lost,  MSG_Idle, MSG_Attack, MSG_MoveIn, MSG_MoveOut};

    // Delivers one message and applies the change it causes before returning. The message lives on
    // the stack, so it is valid only during the Process call.
    void Send(BehaviorSM& machine, FakeFighter& fighter, int type)
    {
        AIMessage message(type, 0, &fighter, &fighter, 0);
        machine.Process(EVENT_Message, 0.01f, &message);
    }

TEST_F(BehaviorSMTest, EveryMessageInEveryStateLeadsWhereTheTableSays)
{
    // The changes; every other pair leaves the state as it is.
    const std::map<std::pair<int, int>, int> changes = {
        {{ST_Locate, MSG_Alert}, ST_PathTo},  {{ST_Defend, MSG_Alert}, ST_PathTo},
        {{ST_Patrol, MSG_Alert}, ST_PathTo},  {{ST_PathTo, MSG_Engage}, ST_Combat},
        {{ST_PathTo, MSG_Lost}, ST_Locate},   {{ST_Combat, MSG_Disengage}, ST_PathTo},
        {{ST_Paused, MSG_Pause}, ST_Locate},
    };
    for (int state : kStates)
        for (int type : kMessages)
        {
            // A fresh fighter and machine for each of the 70 pairs keeps one pair's state and
            // calls from affecting the next.
            FakeFighter fighter;
            BehaviorSM machine(state, &fighter);
            Send(machine, fighter, type);
            int expected = state;
            // The table is consulted before the general rules for death and pause. Otherwise a
            // pause in ST_Paused would be expected to stay there instead of leading to ST_Locate.
            if (auto change = changes.find({state, type}); change != changes.end())
                expected = change->second;
            else if (type == MSG_Dead)
                expected = ST_Dead;
            else if (type == MSG_Pause)
                expected = ST_Paused;
            EXPECT_EQ(machine.GetState(), expected) << "state " << state << " message " << type;
            EXPECT_FALSE(machine.IsChangePending());
            // Messages run no steps of the fighter (a combat message reaches only the combat machine).
            EXPECT_TRUE(fighter.calls.empty()) << "state " << state << " message " << type;
        }
}

TEST_F(BehaviorSMTest, EachStatesUpdateRunsItsStep)
{
    // States not listed run no step. ST_Combat passes its update to the combat machine, which
    // starts in CST_Idle, hence CombatIdle.
    const std::map<int, std::vector<std::string>> steps = {
        {ST_PathTo, {"FollowPath 0.01"}}, {ST_Combat, {"CombatIdle 0.01"}}, {ST_Dead, {"DieStep 0.01"}}};
    for (int state : kStates)
    {
        FakeFighter fighter;
        BehaviorSM machine(state, &fighter);
        machine.Process(EVENT_Update, 0.01f, nullptr);
        const auto step = steps.find(state);
        EXPECT_EQ(fighter.calls, step == steps.end() ? std::vector<std::string>{} : step->second) << state;
        EXPECT_EQ(machine.GetState(), state);
    }
}

TEST_F(BehaviorSMTest, PausingTwiceResumesInLocateAndTheNextAlertStartsThePathAgain)
{
    FakeFighter fighter;
    BehaviorSM machine(ST_Locate, &fighter);
    // ST_Locate has no direct way into the fight: the alert leads to ST_PathTo, and only from
    // there does MSG_Engage lead to ST_Combat.
    Send(machine, fighter, MSG_Alert);
    Send(machine, fighter, MSG_Engage);
    ASSERT_EQ(machine.GetState(), ST_Combat);

    Send(machine, fighter, MSG_Pause);
    EXPECT_EQ(machine.GetState(), ST_Paused);
    EXPECT_EQ(machine.GetSavedState(), ST_Combat);
    // While paused, an update runs no step and an alert is ignored.
    machine.Process(EVENT_Update, 0.01f, nullptr);
    Send(machine, fighter, MSG_Alert);
    EXPECT_EQ(machine.GetState(), ST_Paused);
    EXPECT_TRUE(fighter.calls.empty());

    // The second pause resumes in ST_Locate, although the saved state is ST_Combat.
    Send(machine, fighter, MSG_Pause);
    EXPECT_EQ(machine.GetState(), ST_Locate);
    Send(machine, fighter, MSG_Alert);
    EXPECT_EQ(machine.GetState(), ST_PathTo);
}

TEST_F(BehaviorSMTest, CombatMessagesDriveTheCombatMachineOnlyDuringTheFight)
{
    FakeFighter fighter;
    BehaviorSM machine(ST_PathTo, &fighter);
    // Outside the fight an attack message is not passed on, so the combat machine stays idle.
    Send(machine, fighter, MSG_Attack);
    EXPECT_EQ(machine.GetCombat().GetState(), CST_Idle);

    Send(machine, fighter, MSG_Engage);
    ASSERT_EQ(machine.GetState(), ST_Combat);
    Send(machine, fighter, MSG_MoveIn);
    EXPECT_EQ(machine.GetCombat().GetState(), CST_MoveIn);
    machine.Process(EVENT_Update, 0.02f, nullptr);
    EXPECT_EQ(fighter.calls, (std::vector<std::string>{"CombatMoveIn 0.02"}));
    Send(machine, fighter, MSG_Attack);
    EXPECT_EQ(machine.GetCombat().GetState(), CST_DoAttack);
}

TEST_F(BehaviorSMTest, LeavingTheFightLeavesTheCombatMachineIdle)
{
    for (int type : {MSG_Dead, MSG_Disengage, MSG_Pause})
    {
        FakeFighter fighter;
        BehaviorSM machine(ST_Combat, &fighter);
        // Moves the combat machine out of idle first; otherwise the idle check at the end would
        // pass even if leaving the fight reset nothing.
        Send(machine, fighter, MSG_MoveOut);
        ASSERT_EQ(machine.GetCombat().GetState(), CST_MoveOut);
        Send(machine, fighter, type);
        EXPECT_NE(machine.GetState(), ST_Combat) << type;
        EXPECT_EQ(machine.GetCombat().GetState(), CST_Idle) << type;
    }
}

TEST_F(BehaviorSMTest, ADeadFighterStaysDeadAndOnlyRunsItsDyingStep)
{
    FakeFighter fighter;
    BehaviorSM machine(ST_Locate, &fighter);
    Send(machine, fighter, MSG_Dead);
    ASSERT_EQ(machine.GetState(), ST_Dead);
    // A pause would pause even the dead; the fighter's next MSG_Dead ends it.
    for (int type : kMessages)
        if (type != MSG_Pause)
            Send(machine, fighter, type);
    // The single DieStep also proves that none of the messages before it ran a step.
    machine.Process(EVENT_Update, 0.01f, nullptr);
    EXPECT_EQ(machine.GetState(), ST_Dead);
    EXPECT_EQ(fighter.calls, (std::vector<std::string>{"DieStep 0.01"}));
}

TEST_F(BehaviorSMTest, APausedDeadFighterIsDeadAgainAtItsNextDeathMessage)
{
    FakeFighter fighter;
    BehaviorSM machine(ST_Dead, &fighter);
    // Pausing takes even a dead fighter out of ST_Dead, and MSG_Dead leads back there from
    // ST_Paused.
    Send(machine, fighter, MSG_Pause);
    EXPECT_EQ(machine.GetState(), ST_Paused);
    Send(machine, fighter, MSG_Dead);
    EXPECT_EQ(machine.GetState(), ST_Dead);
}
}  // namespace
