/*
 * Looks states up by id in a map and changes the current one along the transitions that state
 * holds.
 */
#include "combat/FSMmachine.h"

FSMmachine::~FSMmachine()
{
    for (auto& entry : m_states)
        delete entry.second;
    m_states.clear();
}

FSMstate* FSMmachine::GetState(int id) const
{
    const auto found = m_states.find(id);
    return found == m_states.end() ? nullptr : found->second;
}

bool FSMmachine::AddState(FSMstate* state)
{
    if (!state)
        return false;
    // The map keeps its first entry for an id, so the refused state is deleted here and the
    // caller's pointer must not be used after false.
    if (!m_states.emplace(state->GetId(), state).second)
    {
        delete state;
        return false;
    }
    return true;
}

bool FSMmachine::RemoveState(int id)
{
    return m_states.erase(id) > 0;
}

int FSMmachine::Transition(int target)
{
    FSMstate* current = GetState(m_current);
    if (!current)
        return -1;
    // A disabled transition does not end the search: a later one to the same target may still be
    // enabled.
    for (FSMtransition& transition : current->GetTransitions())
        if (transition == target && transition.IsEnabled())
        {
            m_current = target;
            return target;
        }
    return -1;
}
