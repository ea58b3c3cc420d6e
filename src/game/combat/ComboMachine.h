// Which attack may follow which for one character: a state machine over the character's attacks,
// linked by the attack data's successor lists, with a combo timer.
#pragma once

#include "combat/AttackId.h"
#include "combat/FSMmachine.h"

#include <vector>

// What the combo machine asks of the character it belongs to.
struct IComboOwner
{
    virtual bool IsAirborne() const = 0;
    virtual int GetEnergy() const = 0;
};

class ComboMachine : public FSMmachine
{
public:
    explicit ComboMachine(int initial);

    void SetOwner(IComboOwner* owner) { m_owner = owner; }
    IComboOwner* GetOwner() const { return m_owner; }

    // Adds the attack as a state and links it both ways with the states already present;
    // false when it already is a state.
    bool AddAttack(AttackId id);
    bool RemoveAttack(AttackId id);
    // Moves into id when the rules allow it, printing the accepted or refused transition.
    bool TryTransition(AttackId id);
    bool IsComboOver() const;
    float AddTime(float dt);
    void Reset();
    // The targets of the current state's transitions in order, without ATK_Idle.
    std::vector<AttackId> GetNextAttacks() const;

    float GetTimer() const { return m_timer; }
    int GetUseCount(AttackId id) const { return IsAttackId(id) ? m_useCounts[id] : 0; }

private:
    int m_useCounts[ATK_Count];
    float m_timer;
    IComboOwner* m_owner;
};
