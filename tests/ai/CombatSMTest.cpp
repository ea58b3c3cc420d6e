/*
 * Checks the combat machine on its own, without the behaviour machine around it. Its four states
 * can be reached from one another directly: the message alone decides the target, whatever the
 * current state. Messages only switch the state, and the next update runs the matching step on the
 * fighter.
 */
#include "FakeFighter.h"

#include "ai/CombatSM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    const int kStates[] = {CST_Idle, CST_MoveIn, CST_MoveOut, CST_DoAttack};
}

TEST(CombatSMTest, EachCombatMessageLeadsToItsStateFromEveryState)
{
    const struct
    {
        int type;
        int state;
    } cases[] = {{MSG_Idle, CST_Idle}, {MSG_Attack, CST_DoAttack}, {MSG_MoveIn, CST_MoveIn}, {MSG_MoveOut, CST_MoveOut}};
    // The 16 pairs include messages for the state the machine is already in, which must leave it
    // there.
    for (int from : kStates)
        for (const auto& c : cases)
        {
            FakeFighter fighter;
            CombatSM machine(from, &fighter);
            AIMessage message(c.type, 0, &fighter, &fighter, 0);
            machine.Process(EVENT_Message, 0.01f, &message);
            EXPECT_EQ(machine.GetState(), c.state) << "from " << from << " message " << c.type;
            EXPECT_TRUE(fighter.calls.empty());
        }
}

TEST(CombatSMTest, OtherMessagesChangeNothing)
{
    // These messages belong to the outer behaviour machine, so here they must neither change the
    // state nor leave a request pending.
    for (int from : kStates)
        for (int type : {MSG_Alert, MSG_Dead, MSG_Pause, MSG_Engage, MSG_Disengage, MSG_Lost})
        {
            FakeFighter fighter;
            CombatSM machine(from, &fighter);
            AIMessage message(type, 0, &fighter, &fighter, 0);
            machine.Process(EVENT_Message, 0.01f, &message);
            EXPECT_EQ(machine.GetState(), from) << "from " << from << " message " << type;
            EXPECT_FALSE(machine.IsChangePending());
        }
}

TEST(CombatSMTest, EachStatesUpdateRunsItsCombatStep)
{
    const struct
    {
        int state;
        const char* step;
    } cases[] = {{CST_Idle, "CombatIdle 0.01"},
                 {CST_MoveIn, "CombatMoveIn 0.01"},
                 {CST_MoveOut, "CombatMoveOut 0.01"},
                 {CST_DoAttack, "CombatAttack 0.01"}};
    for (const auto& c : cases)
    {
        FakeFighter fighter;
        CombatSM machine(c.state, &fighter);
        machine.Process(EVENT_Update, 0.01f, nullptr);
        // Comparing the whole list shows that one update runs exactly one step.
        EXPECT_EQ(fighter.calls, std::vector<std::string>{c.step});
    }
}
