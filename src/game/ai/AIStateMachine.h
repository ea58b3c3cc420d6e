// A state machine of the AI: events go to the current state's handler, and to the global state 0
// when that one does not handle them; the state changes the handlers ask for are applied after
// each event, with exit and enter events.
#pragma once

#include "ai/AIMessage.h"

class AIStateMachine
{
public:
    // Pending changes applied per call of Process at most; more stay pending for the next call.
    static constexpr int kMaxChangesPerEvent = 10;

    explicit AIStateMachine(int initialState);
    virtual ~AIStateMachine() = default;

    // Requests a change; it happens inside Process.
    void SetState(int state);
    void Process(int event, float elapsed, AIMessage* msg);

    int GetState() const { return m_current; }
    bool IsChangePending() const { return m_changePending; }

protected:
    // One state's handler; true when it handled the event.
    virtual bool States(int event, int state, float elapsed, AIMessage* msg);

    int m_current;
    int m_next;
    bool m_changePending;
};
