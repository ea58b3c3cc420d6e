// The six attack slots around the player that the fighters take while they close in and fight.
// Each fighter keeps the index of its slot.
#pragma once

#include "Singleton.h"

#include "platform/d3dx9math.h"

#include <cstdint>

class AIFighter;

class AttackRing : public Singleton<AttackRing>
{
public:
    static constexpr int kSlots = 6;
    // The layout modes.
    static constexpr int kFullCircle = 1;

    AttackRing();

    // The first free slot gets the fighter; false when all are taken.
    bool TakeFreeSlot(AIFighter* fighter);
    // That slot gets the fighter when it is free.
    bool TakeSlot(AIFighter* fighter, int index);
    // An index outside the ring (a fighter without a slot) or a free slot: nothing.
    void FreeSlot(int index);
    void Clear();

    bool IsFull() const { return m_count == kSlots; }
    int GetCount() const { return m_count; }
    AIFighter* GetOccupant(int index) const;
    // False (and *out unchanged) for an index outside the ring.
    bool GetSlotPosition(D3DXVECTOR3* out, int index) const;

    // Mode kFullCircle lays the slots out around the centre (the player).
    void Update(float radius, int mode, const D3DXVECTOR3& centre);
    // Slot i at the angle i * 2 pi / n about +Z from +x, n the occupied count (at least 1): the
    // occupied slots below n spread evenly, the others fall on the same points.
    void LayoutCircle(float radius, const D3DXVECTOR3& centre);
    // The same over half a circle (angle step pi / n).
    void LayoutHalfCircle(float radius, const D3DXVECTOR3& centre);

private:
    void Layout(float radius, const D3DXVECTOR3& centre, float step);

    std::int8_t m_count;
    int m_mode;
    AIFighter* m_occupants[kSlots];
    D3DXVECTOR3 m_positions[kSlots];
};
