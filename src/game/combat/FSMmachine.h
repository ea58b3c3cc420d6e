// A finite-state machine over int ids; it owns its states.
#pragma once

#include "combat/FSMstate.h"

#include <map>

class FSMmachine
{
public:
    explicit FSMmachine(int initial) : m_current(initial) {}
    virtual ~FSMmachine();
    FSMmachine(const FSMmachine&) = delete;
    FSMmachine& operator=(const FSMmachine&) = delete;

    int GetCurrentState() const { return m_current; }
    void SetCurrentState(int id) { m_current = id; }
    // The state of that id, or null.
    FSMstate* GetState(int id) const;
    // Takes ownership. A state whose id is already present is deleted and refused (false).
    bool AddState(FSMstate* state);
    // Erases the entry without deleting the state (the caller takes it back); false when absent.
    bool RemoveState(int id);
    // Follows the current state's first enabled transition to target; target, or -1.
    int Transition(int target);

protected:
    int m_current;
    std::map<int, FSMstate*> m_states;
};
