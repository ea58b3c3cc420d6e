// The events an AI state machine handles and the messages fighters hand their machines.
#pragma once

class AIFighter;

enum AIEvent
{
    EVENT_Update = 0,    // one game step; the elapsed time is given
    EVENT_Enter = 1,
    EVENT_Exit = 2,
    EVENT_Message = 3,   // an AIMessage is given
};

enum AIMessageType
{
    MSG_Alert = 2,        // the player's trigger reached the fighter
    MSG_Dead = 3,         // the fighter's life is gone
    MSG_Pause = 4,        // toggle the pause
    MSG_Engage = 6,       // the path's end is reached: fight
    MSG_Disengage = 7,    // the player is out of reach of the ring slot: follow the path again
    MSG_Lost = 8,         // the player is far away: give up
    MSG_Idle = 9,         // combat: back to idle
    MSG_Attack = 10,      // combat: attack
    MSG_MoveIn = 11,      // combat: close in
    MSG_MoveOut = 12,     // combat: back off
};

struct AIMessage
{
    AIMessage(int type, int value, AIFighter* sender, AIFighter* receiver, int extra)
        : m_type(type), m_value(value), m_sender(sender), m_receiver(receiver), m_extra(extra)
    {
    }

    int GetType() const { return m_type; }

    int m_type;
    int m_value;
    AIFighter* m_sender;
    AIFighter* m_receiver;
    int m_extra;
};
