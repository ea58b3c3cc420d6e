// A fighter's behaviour machine: wait for the player's trigger, follow the path to the player,
// fight (through the combat machine it owns), pause, die.
#pragma once

#include "ai/AIStateMachine.h"
#include "ai/CombatSM.h"

enum BehaviorState
{
    ST_Global = 0,
    ST_Locate = 1,
    ST_PathTo = 2,
    ST_Combat = 3,
    ST_Defend = 4,
    ST_Patrol = 5,
    ST_Paused = 6,
    ST_Dead = 7,
};

class BehaviorSM : public AIStateMachine
{
public:
    BehaviorSM(int initialState, AIFighter* owner);
    ~BehaviorSM() override;
    BehaviorSM(const BehaviorSM&) = delete;
    BehaviorSM& operator=(const BehaviorSM&) = delete;

    const CombatSM& GetCombat() const { return *m_combat; }
    // The state the last pause came from (resuming goes to ST_Locate all the same).
    int GetSavedState() const { return m_savedState; }

protected:
    bool States(int event, int state, float elapsed, AIMessage* msg) override;

private:
    bool Global(int event, AIMessage* msg);
    bool PathTo(int event, float elapsed, AIMessage* msg);
    bool Combat(int event, float elapsed, AIMessage* msg);

    int m_savedState;
    AIFighter* m_owner;
    CombatSM* m_combat;
};
