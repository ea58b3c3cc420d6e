#include "ai/AIStateMachine.h"

#include <cassert>

AIStateMachine::AIStateMachine(int initialState) : m_current(initialState), m_next(initialState), m_changePending(false)
{
}

void AIStateMachine::SetState(int state)
{
    m_next = state;
    m_changePending = true;
}

void AIStateMachine::Process(int event, float elapsed, AIMessage* msg)
{
    if (!States(event, m_current, elapsed, msg))
        States(event, 0, elapsed, msg);

    // An exit or enter handler may ask for a further change; a machine that keeps asking is cut off.
    for (int changes = 0; m_changePending && changes < kMaxChangesPerEvent;)
    {
        ++changes;
        assert(changes < kMaxChangesPerEvent && "States are flip-flopping.");
        m_changePending = false;
        States(EVENT_Exit, m_current, elapsed, msg);
        m_current = m_next;
        States(EVENT_Enter, m_current, elapsed, msg);
    }
}

bool AIStateMachine::States(int, int, float, AIMessage*)
{
    assert(0);
    return false;
}
