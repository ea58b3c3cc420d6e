/*
 * Seats fighters in a fixed array of slots and computes a world position for each slot. Taking or
 * freeing a slot changes the array, the count and the fighter's own slot index together, while
 * positions change only in the layout calls, so a new occupant shows in the spacing at the next
 * layout.
 */
#include "ai/AttackRing.h"

#include "ai/AIFighter.h"

#include <algorithm>
#include <cmath>

namespace
{
    bool IsSlot(int index) { return index >= 0 && index < AttackRing::kSlots; }
}

AttackRing::AttackRing() : m_count(0), m_mode(kFullCircle)
{
    std::fill(m_occupants, m_occupants + kSlots, nullptr);
    std::fill(m_positions, m_positions + kSlots, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

bool AttackRing::TakeFreeSlot(AIFighter* fighter)
{
    for (int i = 0; i < kSlots; ++i)
        if (TakeSlot(fighter, i))
            return true;
    return false;
}

bool AttackRing::TakeSlot(AIFighter* fighter, int index)
{
    if (!IsSlot(index) || m_occupants[index])
        return false;
    m_occupants[index] = fighter;
    fighter->SetRingSlot(static_cast<unsigned char>(index));
    ++m_count;
    return true;
}

void AttackRing::FreeSlot(int index)
{
    if (!IsSlot(index) || !m_occupants[index])
        return;
    m_occupants[index]->SetRingSlot(AIFighter::kNoRingSlot);
    m_occupants[index] = nullptr;
    --m_count;
}

void AttackRing::Clear()
{
    // The pointers are dropped without being followed, so the occupants need not exist any more.
    std::fill(m_occupants, m_occupants + kSlots, nullptr);
    m_count = 0;
}

AIFighter* AttackRing::GetOccupant(int index) const
{
    return IsSlot(index) ? m_occupants[index] : nullptr;
}

bool AttackRing::GetSlotPosition(D3DXVECTOR3* out, int index) const
{
    if (!IsSlot(index))
        return false;
    *out = m_positions[index];
    return true;
}

void AttackRing::Update(float radius, int mode, const D3DXVECTOR3& centre)
{
    m_mode = mode;
    if (mode == kFullCircle)
        LayoutCircle(radius, centre);
}

void AttackRing::LayoutCircle(float radius, const D3DXVECTOR3& centre)
{
    m_mode = kFullCircle;
    // With four occupants the step is a quarter turn: slot 1 lies at centre + (0, radius, 0) and
    // slot 4 lands on slot 0. The floor of 1 keeps an empty ring from dividing by zero.
    Layout(radius, centre, 2.0f * D3DX_PI / std::max<int>(m_count, 1));
}

void AttackRing::LayoutHalfCircle(float radius, const D3DXVECTOR3& centre)
{
    Layout(radius, centre, D3DX_PI / std::max<int>(m_count, 1));
}

void AttackRing::Layout(float radius, const D3DXVECTOR3& centre, float step)
{
    for (int i = 0; i < kSlots; ++i)
    {
        const float angle = static_cast<float>(i) * step;
        m_positions[i] = centre + radius * D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f);
    }
}
