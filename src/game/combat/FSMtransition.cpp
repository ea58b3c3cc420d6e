/*
 * Tests a transition's conditions in order and stops at the first false one.
 */
#include "combat/FSMtransition.h"

bool FSMtransition::IsEnabled()
{
    for (FSMconditional& condition : m_conditions)
        if (!condition.Evaluate())
            return false;
    return true;
}
