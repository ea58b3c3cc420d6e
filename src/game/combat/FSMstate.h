// A state-machine state: its id and its transitions in the order they were added.
#pragma once

#include "combat/FSMtransition.h"

#include <list>

class FSMstate
{
public:
    typedef std::list<FSMtransition> Transitions;

    explicit FSMstate(int id) : m_id(id) {}

    int GetId() const { return m_id; }
    // Appends a transition to target without conditions.
    void AddTransition(int target) { m_transitions.emplace_back(target); }
    // Removes every transition to target.
    void RemoveTransition(int target);
    const Transitions& GetTransitions() const { return m_transitions; }
    Transitions& GetTransitions() { return m_transitions; }
    // The first transition to target, or the end of the list.
    Transitions::iterator FindTransition(int target);
    bool HasTransition(int target) const;

    bool operator==(int id) const { return m_id == id; }

private:
    int m_id;
    Transitions m_transitions;
};
