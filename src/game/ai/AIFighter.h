// What the AI's state machines, its ring of attack slots and its handler ask of a fighter.
#pragma once

#include "platform/d3dx9math.h"

#include <vector>

namespace Vandrel
{
    struct IFont;
    struct IModel;
}

class AIFighter
{
public:
    static constexpr unsigned char kNoRingSlot = 255;

    virtual ~AIFighter() = default;

    // The steps the behaviour and combat machines run, each given the step time.
    virtual void FollowPath(float dt) = 0;
    virtual void DieStep(float dt) = 0;
    virtual void CombatIdle(float dt) = 0;
    virtual void CombatMoveIn(float dt) = 0;
    virtual void CombatMoveOut(float dt) = 0;
    virtual void CombatAttack(float dt) = 0;

    // The console's actions. Destroy removes the fighter from the level and deletes it.
    virtual void Destroy() = 0;
    virtual void StopMove() = 0;
    virtual void ResumeMove() = 0;
    virtual void TogglePause() = 0;
    virtual void IgnoreTriggers() = 0;
    virtual void AcknowledgeTriggers() = 0;
    virtual void ToggleDiagnostics() = 0;
    virtual void Clear() = 0;
    virtual void Reset() = 0;

    // The fade-out after death has ended.
    virtual bool ReadyToRemove() const = 0;
    // Hit points above 0.
    virtual bool IsAlive() const = 0;
    // The sensor points, drawn by the handler's diagnostics.
    virtual const std::vector<D3DXVECTOR3>& GetSensors() const = 0;
    // Draws only while the fighter's own diagnostics are on.
    virtual void DrawDiagnostics(Vandrel::IFont* font) = 0;
    // The model is this fighter's.
    virtual bool HasModel(const Vandrel::IModel* model) const = 0;

    // The index of the fighter's ring slot (kNoRingSlot: none); the ring keeps it.
    unsigned char GetRingSlot() const { return m_ringSlot; }
    void SetRingSlot(unsigned char slot) { m_ringSlot = slot; }

protected:
    unsigned char m_ringSlot = kNoRingSlot;
};
