/*
 * Runs one step of the owner's fighting per update and switches states on messages. The per-state
 * part answers false to messages, so the base class offers them again with CST_Global, where they
 * become state requests.
 */
#include "ai/CombatSM.h"

#include "ai/AIFighter.h"

#include <cassert>

CombatSM::CombatSM(int initialState, AIFighter* owner)
    : AIStateMachine(initialState), m_initialState(initialState), m_owner(owner)
{
}

bool CombatSM::States(int event, int state, float elapsed, AIMessage* msg)
{
    if (state == CST_Global)
    {
        if (event != EVENT_Message || !msg)
            return false;
        switch (msg->GetType())
        {
        case MSG_Idle:
            SetState(CST_Idle);
            return true;
        case MSG_Attack:
            SetState(CST_DoAttack);
            return true;
        case MSG_MoveIn:
            SetState(CST_MoveIn);
            return true;
        case MSG_MoveOut:
            SetState(CST_MoveOut);
            return true;
        default:
            return false;
        }
    }

    // The states differ only in the AIFighter method they run, so the state picks a member pointer
    // and one shared switch below handles the events.
    void (AIFighter::*step)(float) = nullptr;
    switch (state)
    {
    case CST_Idle:
        step = &AIFighter::CombatIdle;
        break;
    case CST_MoveIn:
        step = &AIFighter::CombatMoveIn;
        break;
    case CST_MoveOut:
        step = &AIFighter::CombatMoveOut;
        break;
    case CST_DoAttack:
        step = &AIFighter::CombatAttack;
        break;
    default:
        assert(0);
        return false;
    }
    switch (event)
    {
    case EVENT_Update:
        (m_owner->*step)(elapsed);
        return true;
    // Changing state does nothing to the fighter by itself.
    case EVENT_Enter:
    case EVENT_Exit:
        return true;
    default:
        return false;
    }
}
