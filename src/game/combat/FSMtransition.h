// A transition to a target state, enabled while all its conditions hold.
#pragma once

#include "combat/FSMconditional.h"

#include <list>

class FSMtransition
{
public:
    explicit FSMtransition(int target) : m_target(target) {}

    void AddCondition(const FSMconditional& condition) { m_conditions.push_back(condition); }
    int GetTarget() const { return m_target; }
    // True when every condition evaluates true (so always, without conditions).
    bool IsEnabled();

    bool operator==(int target) const { return m_target == target; }

private:
    int m_target;
    std::list<FSMconditional> m_conditions;
};
