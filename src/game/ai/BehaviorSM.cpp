/*
 * Decides what a fighter does by routing update, enter, exit and message events to the handler of
 * its current state. A handler that returns false lets an incoming event go on to Global, so
 * returning true for a message is also how a state shields itself from the global transitions.
 * Handlers only request changes; the base class applies them once the handler has returned. In
 * ST_Combat, updates and combat messages go on to the owned CombatSM.
 */
#include "ai/BehaviorSM.h"

#include "ai/AIFighter.h"
#include "core/TrackedNew.h"

#include <cassert>

namespace
{
    // The message type of a message event, or -1 for any other event.
    int MessageType(int event, const AIMessage* msg)
    {
        return event == EVENT_Message && msg ? msg->GetType() : -1;
    }

    bool IsStateEvent(int event)
    {
        return event == EVENT_Update || event == EVENT_Enter || event == EVENT_Exit;
    }
}

BehaviorSM::BehaviorSM(int initialState, AIFighter* owner)
    : AIStateMachine(initialState), m_savedState(initialState), m_owner(owner),
      m_combat(TRACKED_NEW CombatSM(CST_Idle, owner))
{
}

BehaviorSM::~BehaviorSM()
{
    delete m_combat;
}

bool BehaviorSM::States(int event, int state, float elapsed, AIMessage* msg)
{
    const int type = MessageType(event, msg);
    switch (state)
    {
    case ST_Global:
        return Global(event, msg);
    case ST_Locate:
    case ST_Defend:
    case ST_Patrol:
        // Messages are refused here, so death, pause and alert reach Global.
        return IsStateEvent(event);
    case ST_PathTo:
        return PathTo(event, elapsed, msg);
    case ST_Combat:
        return Combat(event, elapsed, msg);
    case ST_Paused:
        // The same message pauses and resumes: the first arrives through Global, the next is taken
        // here before Global could overwrite m_savedState with ST_Paused.
        if (type == MSG_Pause)
        {
            SetState(ST_Locate);
            return true;
        }
        return IsStateEvent(event) || type == MSG_Alert;
    case ST_Dead:
        if (event == EVENT_Update)
        {
            m_owner->DieStep(elapsed);
            return true;
        }
        // Taking MSG_Alert here keeps Global from sending a dead fighter to ST_PathTo.
        return IsStateEvent(event) || type == MSG_Dead || type == MSG_Alert;
    default:
        assert(0);
        return false;
    }
}

bool BehaviorSM::Global(int event, AIMessage* msg)
{
    switch (MessageType(event, msg))
    {
    case MSG_Dead:
        SetState(ST_Dead);
        return true;
    case MSG_Pause:
        m_savedState = m_current;
        SetState(ST_Paused);
        return true;
    case MSG_Alert:
        SetState(ST_PathTo);
        return true;
    default:
        return false;
    }
}

bool BehaviorSM::PathTo(int event, float elapsed, AIMessage* msg)
{
    switch (MessageType(event, msg))
    {
    // Already on the path; Global would otherwise make the machine leave and re-enter this state.
    case MSG_Alert:
        return true;
    case MSG_Engage:
        SetState(ST_Combat);
        return true;
    case MSG_Lost:
        SetState(ST_Locate);
        return true;
    default:
        break;
    }
    if (event == EVENT_Update)
        m_owner->FollowPath(elapsed);
    return IsStateEvent(event);
}

bool BehaviorSM::Combat(int event, float elapsed, AIMessage* msg)
{
    switch (event)
    {
    case EVENT_Update:
        m_combat->Process(EVENT_Update, elapsed, nullptr);
        return true;
    case EVENT_Enter:
        return true;
    case EVENT_Exit:
    {
        // Leaving the fight always leaves the combat machine idle.
        AIMessage idle(MSG_Idle, 0, m_owner, m_owner, 0);
        // This nested call applies the change to CST_Idle before it returns, so the next fight
        // starts from idle and not from a half-done attack.
        m_combat->Process(EVENT_Message, elapsed, &idle);
        return true;
    }
    default:
        break;
    }
    switch (MessageType(event, msg))
    {
    case MSG_Alert:
    case MSG_Engage:
        return true;
    case MSG_Disengage:
        SetState(ST_PathTo);
        return true;
    case MSG_Idle:
    case MSG_Attack:
    case MSG_MoveIn:
    case MSG_MoveOut:
        m_combat->Process(EVENT_Message, elapsed, msg);
        return true;
    default:
        return false;
    }
}
