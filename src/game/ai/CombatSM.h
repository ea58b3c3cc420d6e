// A fighter's combat machine: idle near the player, close in, back off, attack. Every combat
// message is handled by the global state, whatever the current one.
#pragma once

#include "ai/AIStateMachine.h"

enum CombatState
{
    CST_Global = 0,
    CST_Idle = 1,
    CST_MoveIn = 2,
    CST_MoveOut = 3,
    CST_DoAttack = 4,
};

class CombatSM : public AIStateMachine
{
public:
    CombatSM(int initialState, AIFighter* owner);

protected:
    bool States(int event, int state, float elapsed, AIMessage* msg) override;

private:
    int m_initialState;
    AIFighter* m_owner;
};
