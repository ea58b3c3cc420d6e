/*
 * Runs a piston as a small state machine: at rest, extending, waiting at its end, retracting. A
 * touch or a matching trigger starts it by setting its direction and speed, and Update watches the
 * distance left to change phase. While it waits, each step launches the characters on its top. The
 * two flags are never both set, and a new start is refused until both are clear.
 */
#include "entities/Piston.h"

#include "core/GameGlobals.h"
#include "core/Vectors.h"
#include "entities/EntityHandler.h"
#include "entities/MoverProbe.h"
#include "entities/Trigger.h"

#include "interface/TraceResult.h"

#include <algorithm>
#include <iostream>
#include <vector>

Piston::Piston(String model, String name, int id, float length, float speed, D3DXVECTOR3 direction,
               float pushMagnitude)
    : Entity(model, id, &kOrigin, 0), m_name(name), m_triggerMask(TRIG_DoorTarget), m_travelSpeed(speed),
      m_length(length), m_direction(direction), m_pushMagnitude(pushMagnitude)
{
    SetForward(&direction);
    m_speed = 0;
    // Every trip is measured from this point, so it is taken once, before anything has moved the
    // piston.
    m_home = m_position;
}

void Piston::OnTouch(Entity*)
{
    if (!SomethingStandsOn(this) || m_extending || m_retracting)
        return;
    m_moveDir = m_direction;
    m_extending = true;
    m_thrown = false;
    m_speed = m_travelSpeed;
}

bool Piston::OnTrigger(const Trigger* t)
{
    if (t->m_text != m_name)
        return false;
    // The trigger counts as handled even when the piston is empty or already under way and so
    // doesn't start.
    OnTouch(this);
    return true;
}

void Piston::Launch()
{
    Vandrel::IModel* model = GetModel();
    if (!model || !g_EntityHandler)
        return;
    const D3DXVECTOR3 half = *model->GetExtents();
    // A thin slab at the top face is swept along the direction: with a half height of 8 it starts
    // 5 to 9 above the centre.
    const D3DXVECTOR3 start = m_position + D3DXVECTOR3(0, 0, half.z - 1.0f);
    const D3DXVECTOR3 extents(half.x, half.y, 2.0f);
    const unsigned id = unsigned(model->GetId());
    Vandrel::TraceResult result{};
    g_Engine->Trace(&result, &start, &extents, &m_direction, id, id);
    D3DXVECTOR3 push;
    if (D3DXVec3LengthSq(&m_direction) > 0.0f)
        D3DXVec3Normalize(&push, &m_direction);
    else
        push = kOrigin;
    // Copied first: nothing here should change the list, but a hit model may belong to no entity.
    const std::vector<Vandrel::IModel*> hits(std::begin(result.hits), std::end(result.hits));
    for (Vandrel::IModel* hit : hits)
    {
        if (!hit)
            continue;
        Entity* entity = g_EntityHandler->FindEntityById(hit->GetId());
        // Only entities with a move state are thrown; others the trace reports are passed over.
        MoveState* state = entity ? entity->GetMoveState() : nullptr;
        if (!state)
            continue;
        // Old fall speed would eat into the throw, so it goes before the impulse is added.
        entity->m_fallSpeed = 0;
        entity->m_params.m_jumpsUsed = entity->m_params.m_maxJumps;
        *state = MS_Jump;
        MoveFreely(entity, entity->m_up * kLaunchLift);
        entity->AddImpulse(push, m_pushMagnitude);
        if (!m_thrown)
            std::cout << "piston " << m_name.GetString() << " throws a character" << std::endl;
        m_thrown = true;
    }
}

namespace
{
    D3DXVECTOR3 UnitOf(const D3DXVECTOR3& v)
    {
        D3DXVECTOR3 unit;
        D3DXVec3Normalize(&unit, &v);
        return unit;
    }
}

D3DXVECTOR3 Piston::TripEnd() const
{
    // Normalised, so a direction of (0, 0, 2) with length 64 still ends 64 above home; a negative
    // length counts as 0.
    return m_retracting ? m_home : m_home + UnitOf(m_direction) * std::max(m_length, 0.0f);
}

float Piston::TripLeft() const
{
    const D3DXVECTOR3 rest = TripEnd() - m_position;
    const D3DXVECTOR3 way = UnitOf(m_direction);
    const float left = D3DXVec3Dot(&rest, &way);
    // At 40 of 64 units out, 24 are left extending and 40 retracting. Overshooting gives 0, which
    // Update's exact comparison relies on.
    return std::max(m_retracting ? -left : left, 0.0f);
}

void Piston::Update(float dt)
{
    // Its last step out stops on its end; one with no direction never gets there.
    if (m_extending && D3DXVec3LengthSq(&m_direction) > 0.0f && TripLeft() == 0.0f)
    {
        m_waitTimer += dt;
        m_speed = 0;
        Launch();
        m_moveDir = -m_direction;
    }
    else if (m_retracting && TripLeft() == 0.0f)
    {
        m_extending = false;
        m_retracting = false;
        m_speed = 0;
    }
    // With steps of 0.2 s the timer reads 0.2, 0.4, 0.6, so the third step at the end starts the
    // way back.
    if (m_waitTimer > kOutWait)
    {
        m_extending = false;
        m_retracting = true;
        m_speed = m_travelSpeed;
        m_waitTimer = 0;
    }
}
