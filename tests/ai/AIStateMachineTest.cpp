/*
 * Checks how AIStateMachine dispatches events and when it carries out a requested change of state.
 * A recording subclass turns each handler call into a line of text, so one comparison of the list
 * proves both which handlers ran and in what order. SetState leaves a request behind, and Process
 * first delivers its event, then works through the pending changes with an exit and an enter for
 * each.
 */
#include "ai/AIStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // A machine whose states 1 to 3 handle what the test says and record every handler call.
    class RecordingMachine : public AIStateMachine
    {
    public:
        explicit RecordingMachine(int initialState) : AIStateMachine(initialState) {}

        std::vector<std::string> calls;
        // States that handle update events; the others leave them to the global state.
        std::vector<int> handlesUpdate = {1, 2, 3};
        // Run when a state is entered (by state), so a test can ask for further changes there.
        std::function<void(int)> onEnter;

    protected:
        // The result tells the machine whether the state dealt with the event; false on an update
        // sends the same event on to state 0. The call is recorded before onEnter runs, so a
        // change requested there cannot disturb the order of the list.
        bool States(int event, int state, float elapsed, AIMessage* msg) override
        {
            // Indexed by the event value, so the names must stay in the numeric order of the
            // EVENT_ constants.
            static const char* const kNames[] = {"update", "enter", "exit", "message"};
            std::ostringstream line;
            line << kNames[event] << ' ' << state;
            if (msg)
                line << " msg " << msg->GetType();
            if (event == EVENT_Update)
                line << ' ' << elapsed;
            calls.push_back(line.str());
            if (event == EVENT_Enter && onEnter)
                onEnter(state);
            // State 0 is not in the default list, so the global handler reports an update as
            // unhandled.
            if (event == EVENT_Update)
                return std::find(handlesUpdate.begin(), handlesUpdate.end(), state) != handlesUpdate.end();
            return state != 0;
        }
    };
}

TEST(AIStateMachineTest, TheCurrentStateHandlesTheEventAndTheGlobalStateOnlyWhatItLeaves)
{
    RecordingMachine machine(2);
    machine.Process(EVENT_Update, 0.5f, nullptr);
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"update 2 0.5"}));

    machine.calls.clear();
    // State 2 is no longer listed, so its handler runs first and returns false, and the update
    // then reaches state 0 with the same elapsed time.
    machine.handlesUpdate = {1};
    machine.Process(EVENT_Update, 0.25f, nullptr);
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"update 2 0.25", "update 0 0.25"}));
    EXPECT_EQ(machine.GetState(), 2);
}

TEST(AIStateMachineTest, AChangeAskedForIsAppliedAfterTheEventWithExitThenEnter)
{
    RecordingMachine machine(1);
    machine.SetState(3);
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_TRUE(machine.IsChangePending());

    AIMessage message(MSG_Alert, 0, nullptr, nullptr, 0);
    machine.Process(EVENT_Message, 0.1f, &message);
    // The exit and enter calls receive the message that was being processed when the change was
    // applied.
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"message 1 msg 2", "exit 1 msg 2", "enter 3 msg 2"}));
    EXPECT_EQ(machine.GetState(), 3);
    EXPECT_FALSE(machine.IsChangePending());

    // Nothing pending: the next event changes nothing.
    machine.calls.clear();
    machine.Process(EVENT_Update, 0.1f, nullptr);
    EXPECT_EQ(machine.calls.size(), 1u);
    EXPECT_EQ(machine.GetState(), 3);
}

TEST(AIStateMachineTest, AChangeAskedForOnEnteringFollowsInTheSameCall)
{
    RecordingMachine machine(1);
    machine.onEnter = [&machine](int state) {
        if (state == 2)
            machine.SetState(3);
    };
    machine.SetState(2);
    machine.Process(EVENT_Update, 0.0f, nullptr);
    // The update runs in state 1, then the change to 2 is applied; entering 2 requests 3, which
    // the same Process call picks up before it returns.
    EXPECT_EQ(machine.calls,
              (std::vector<std::string>{"update 1 0", "exit 1", "enter 2", "exit 2", "enter 3"}));
    EXPECT_EQ(machine.GetState(), 3);
}

TEST(AIStateMachineTest, AMachineThatKeepsChangingIsCutOffAfterTenChangesAndGoesOnAtTheNextEvent)
{
    RecordingMachine machine(1);
    // Entering 1 asks for 2 and entering 2 asks for 1, for ever.
    machine.onEnter = [&machine](int state) { machine.SetState(state == 1 ? 2 : 1); };
    machine.SetState(2);
    // A debug build runs this statement in a child process that must die with the text, so the
    // machine here stays as it was. With NDEBUG it runs in this process and returns, which the
    // checks below depend on.
    EXPECT_DEBUG_DEATH(machine.Process(EVENT_Update, 0.0f, nullptr), "States are flip-flopping.");
#ifdef NDEBUG
    int enters = 0;
    for (const std::string& call : machine.calls)
        enters += call.compare(0, 5, "enter") == 0;
    EXPECT_EQ(enters, AIStateMachine::kMaxChangesPerEvent);
    // Ten changes from 1 end in 1 again, with the eleventh still pending.
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_TRUE(machine.IsChangePending());

    machine.calls.clear();
    machine.onEnter = nullptr;
    machine.Process(EVENT_Update, 0.0f, nullptr);
    // The leftover request for state 2 is applied after the update, and with onEnter empty nothing
    // further is requested.
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"update 1 0", "exit 1", "enter 2"}));
    EXPECT_EQ(machine.GetState(), 2);
#endif
}
