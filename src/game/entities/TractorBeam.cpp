/*
 * Acts on a character anew with each touch: it cancels the fall, lifts by one up vector and steers
 * towards the shaft's axis, until the feet clear the top and an impulse throws the character out.
 * The constructor adds a spiral particle system sized from the volume's box. A lock set for the
 * beam's group replaces all of this with a message.
 */
#include "entities/TractorBeam.h"

#include "combat/Character.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"
#include "entities/LockedMessage.h"
#include "entities/MoverProbe.h"
#include "entities/ParticlePresets.h"

#include <cmath>

TractorBeam::TractorBeam(String model, int id, char group) : TriggerVolume(model, id), m_group(group)
{
    Vandrel::IParticleSystem* system = g_Engine->CreateParticleSystem();
    if (!system || !g_EntityHandler)
    {
        // Not yet handed to the entity handler, so it must be freed here; deleting null does
        // nothing.
        delete system;
        return;
    }
    g_EntityHandler->AddParticleSystem(system);
    const D3DXVECTOR3 half = GetModel() ? *GetModel()->GetExtents() : D3DXVECTOR3(0, 0, 0);
    Vandrel::ParticleParams p = MakeParticleParams(5, "oparticle");
    p.maxParticles = 10000;
    p.emitCount = 1;
    p.interval = 0.01f;
    p.lifetime = 60.0f;
    p.pointSize = 32.0f;
    p.spread = 25.0f;
    p.radius1 = p.radius2 = half.x;
    p.spiralFactor = 2.0f * half.z;
    p.windFlag = 0;
    p.loopFlag = 1;
    p.colour = D3DXCOLOR(0.7f, 0.7f, 0.2f, 1.0f);
    // Starts 5 above the shaft's floor: with a half height of 100, that is 95 below the centre.
    p.position = m_position + D3DXVECTOR3(0, 0, 5.0f - half.z);
    p.velocity = D3DXVECTOR3(0, 0, 50);
    p.acceleration = D3DXVECTOR3(0, 0, 200);
    p.axis = D3DXVECTOR3(0, 0, 1);
    p.bounds.centre = p.position;
    p.bounds.radius = 2.0f * half.z;
    system->SetParams(p);
}

void TractorBeam::OnTouch(Entity* other)
{
    if (m_locked)
    {
        TellPlayerLocked(other);
        return;
    }
    // Having a move state is what marks a character here; anything else is left alone.
    if (!other || !other->GetMoveState() || !other->GetModel() || !GetModel())
        return;
    // Cleared on each touch, so fall speed can't build up against the lift.
    other->m_impulseSpeed = 0;
    other->m_fallSpeed = 0;
    MoveFreely(other, other->m_up);   // never into a ceiling over the beam
    other->m_params.m_jumpsUsed = other->m_params.m_maxJumps;

    const float top = GetModel()->GetPosition()->z + GetModel()->GetExtents()->z;
    const float feet = other->GetModel()->GetPosition()->z - other->GetModel()->GetExtents()->z;
    // With the centre at height 0 and a half height of 100, feet at 101 are out and feet at 100
    // are still lifted.
    if (feet > top)
    {
        other->m_moveDir = other->m_forward;
        other->AddImpulse(D3DXVECTOR3(0, 0, 1), kEjectSpeed);
        return;
    }
    const D3DXVECTOR3& at = other->m_position;
    if (NearlyEqual(at.x, m_position.x, kAxisTolerance) && NearlyEqual(at.y, m_position.y, kAxisTolerance))
        other->m_moveDir = D3DXVECTOR3(0, 0, 0);
    else
        other->m_moveDir = D3DXVECTOR3(m_position.x - at.x, m_position.y - at.y, 0);
}

void TractorBeam::SetLocked(bool locked, char group)
{
    if (group == m_group)
        m_locked = locked;
}
