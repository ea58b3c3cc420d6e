/*
 * Decides which attack a character may go to next, and when. AddAttack turns entries of the attack
 * table into states and links; TryTransition follows a link if air, energy and timing allow it.
 * The timer restarts at each accepted attack and moves only through AddTime, so chaining and the
 * end of a combo depend on the caller advancing it.
 */
#include "combat/ComboMachine.h"

#include "combat/AttackData.h"
#include "core/TrackedNew.h"

#include <algorithm>
#include <iostream>

ComboMachine::ComboMachine(int initial) : FSMmachine(initial), m_useCounts(), m_timer(0.0f), m_owner(nullptr)
{
}

bool ComboMachine::AddAttack(AttackId id)
{
    if (!IsAttackId(id) || !g_AttackData || GetState(id))
        return false;
    FSMstate* state = TRACKED_NEW FSMstate(id);
    // The state is added before linking, so an attack that lists itself finds its own state.
    AddState(state);
    const AttackData& data = g_AttackData[id];
    for (AttackId successor : data.m_successors)
        if (GetState(successor))
            state->AddTransition(successor);
    // Attacks may be added in any order as long as the table's successor and predecessor lists
    // agree: whichever of two comes second makes the link.
    for (AttackId predecessor : data.m_predecessors)
        if (FSMstate* before = GetState(predecessor))
            before->AddTransition(id);
    return true;
}

bool ComboMachine::RemoveAttack(AttackId id)
{
    FSMstate* state = GetState(id);
    if (!state)
        return false;
    // The links into the state go first, so none is left pointing at an attack that is gone.
    if (g_AttackData)
        for (AttackId predecessor : g_AttackData[id].m_predecessors)
            if (FSMstate* before = GetState(predecessor))
                before->RemoveTransition(id);
    RemoveState(id);
    delete state;
    return true;
}

bool ComboMachine::TryTransition(AttackId id)
{
    const FSMstate* current = GetState(m_current);
    if (!current || !g_AttackData || !IsAttackId(id) || !current->HasTransition(id))
        return false;
    const AttackData& attack = g_AttackData[id];
    const int from = m_current;
    const bool airborne = m_owner && m_owner->IsAirborne();
    bool ok = true;
    if (attack.m_airOnly)
        ok = ok && airborne;
    else if (id != ATK_Idle)
        ok = ok && !airborne;
    // Energy is only compared here, not spent; without an owner it counts as 0.
    if (attack.m_needsEnergy)
        ok = ok && attack.m_energyCost <= (m_owner ? m_owner->GetEnergy() : 0);
    if (from != ATK_Idle)
        ok = ok && m_timer >= g_AttackData[from].m_chainTime;
    // The count rises on each entry: a third jab sees 2 and passes, a fourth sees 3 and is refused
    // until Reset.
    if (from == ATK_Jab && id == ATK_Jab)
        ok = ok && m_useCounts[ATK_Jab] <= 2;

    std::cout << (ok ? "StateTransition: " : "Transition Fail: ") << AttackName(from) << "     to     "
              << AttackName(id) << std::endl;
    if (!ok)
        return false;
    m_current = id;
    m_timer = 0.0f;
    ++m_useCounts[id];
    return true;
}

bool ComboMachine::IsComboOver() const
{
    if (m_current == ATK_Idle || !g_AttackData || !IsAttackId(m_current))
        return false;
    return m_timer >= g_AttackData[m_current].m_comboWindow;
}

float ComboMachine::AddTime(float dt)
{
    m_timer += dt;
    return m_timer;
}

void ComboMachine::Reset()
{
    m_current = ATK_Idle;
    m_timer = 0.0f;
    std::fill(std::begin(m_useCounts), std::end(m_useCounts), 0);
}

std::vector<AttackId> ComboMachine::GetNextAttacks() const
{
    std::vector<AttackId> next;
    if (const FSMstate* current = GetState(m_current))
        for (const FSMtransition& transition : current->GetTransitions())
            if (transition.GetTarget() != ATK_Idle)
                next.push_back(static_cast<AttackId>(transition.GetTarget()));
    return next;
}
