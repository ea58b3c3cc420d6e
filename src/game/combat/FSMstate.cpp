/*
 * Searches and prunes a state's transitions by target id, using the transition's own comparison
 * with an int.
 */
#include "combat/FSMstate.h"

#include <algorithm>

void FSMstate::RemoveTransition(int target)
{
    m_transitions.remove_if([target](const FSMtransition& transition) { return transition == target; });
}

FSMstate::Transitions::iterator FSMstate::FindTransition(int target)
{
    // Being a list iterator, the result survives adding or removing other transitions.
    return std::find(m_transitions.begin(), m_transitions.end(), target);
}

bool FSMstate::HasTransition(int target) const
{
    return std::find(m_transitions.begin(), m_transitions.end(), target) != m_transitions.end();
}
