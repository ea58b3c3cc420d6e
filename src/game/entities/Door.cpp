/*
 * Runs a sliding door through its cycle: OnTouch starts the opening, and Update stops it past
 * m_length, times the wait, sends it back and counts the cycle once closed. Both steer through
 * m_moveDir and m_speed; m_position is written only to snap it home. OnTrigger and doors of the
 * same name call OnTouch with the door itself as the argument, which marks a signal rather than a
 * body touching it.
 */
#include "entities/Door.h"

#include "core/GameGlobals.h"
#include "core/Vectors.h"
#include "entities/EntityHandler.h"
#include "entities/LockedMessage.h"
#include "entities/Trigger.h"

#include <algorithm>
#include <cmath>

namespace
{
    float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const D3DXVECTOR3 d = a - b;
        return D3DXVec3Length(&d);
    }
}

Door::Door(String model, String name, int id, float angle, float speed, int uses, char group, float wait)
    : Entity(model, id, &kOrigin, 0), m_uses(uses), m_angle(angle == -1.0f || angle == -2.0f ? angle : -angle),
      m_travelSpeed(speed), m_wait(wait), m_triggerMask(TRIG_DoorTarget), m_name(name), m_group(group)
{
    // The door opens toward its angle as the level's top view shows it (the key's own sense).
    if (angle == -1.0f)
        m_facing = D3DXVECTOR3(0, 0, 1);
    else if (angle == -2.0f)
        m_facing = D3DXVECTOR3(0, 0, -1);
    else
        m_facing = D3DXVECTOR3(std::cos(D3DXToRadian(angle)), std::sin(D3DXToRadian(angle)), 0);
    SetForward(&m_facing);

    const D3DXVECTOR3 half = GetModel() ? *GetModel()->GetExtents() : kOrigin;
    // A sideways door uses the larger horizontal size whatever its angle. A size of 128 gives a
    // travel of 112, so an eighth stays in the frame.
    const float size = m_facing.z != 0.0f ? 2.0f * half.z : 2.0f * std::max(half.x, half.y);
    m_length = size * 7.0f / 8.0f;
    m_speed = 0;
    m_home = m_position;
    if (m_uses == kUsesStartsOpen)
    {
        m_open = true;
        m_moveDir = m_facing;
        m_speed = m_travelSpeed;
        // At this value the timer fails the upper limit in Update, so the door does not close
        // until a touch sets it to 0.
        m_waitTimer = kStaysOpen;
    }
}

void Door::OnTouch(Entity* other)
{
    if (m_locked)
    {
        TellPlayerLocked(other);
        return;
    }
    // A signal to a door already out switches it to kUsesShut, and later touches then return just
    // below.
    if (Distance(m_position, m_home) > m_length && m_uses == kUsesUntilTriggered && other == this)
    {
        m_uses = kUsesShut;
        m_waitTimer = kClosesForGood;
    }
    if (m_uses == kUsesShut)
        return;
    if (other != this && dynamic_cast<Door*>(other))
        return;
    if (m_uses == kUsesStartsOpen)
    {
        m_waitTimer = 0;
        return;
    }
    if (m_open || (m_cycles == m_uses && m_uses != kUsesUnlimited))
        return;
    // Set before the loop below: each partner signals this door in turn, and m_open ends that
    // recursion.
    m_open = true;
    m_closing = false;
    m_moveDir = m_facing;
    m_speed = m_travelSpeed;
    if (!g_EntityHandler)
        return;
    // Doors of one name open together. By index: nothing is added, but stay safe.
    const std::vector<Entity*>& entities = g_EntityHandler->GetEntities();
    for (size_t i = 0; i < entities.size(); ++i)
    {
        Door* door = dynamic_cast<Door*>(entities[i]);
        if (door && door != this && door->m_name == m_name)
            door->OnTouch(door);
    }
}

void Door::Update(float dt)
{
    if ((m_uses == kUsesStartsOpen && m_closedOnce) || (m_cycles == m_uses && m_uses != kUsesUnlimited))
        return;
    if (Distance(m_position, m_home) > m_length)
    {
        m_waitTimer += dt;
        m_speed = 0;
        m_moveDir = -m_facing;
    }
    else if (m_closing && m_closedDistance > m_length)
    {
        m_closing = false;
        m_position = m_home;
        m_speed = 0;
        m_closedOnce = true;
        // A use counts on closing, not on opening.
        m_cycles += 1;
    }
    if (m_wait < m_waitTimer && m_waitTimer < kStaysOpen)
    {
        // Cleared as closing starts, so a touch on the way back can open the door again. The speed
        // set here replaces the 0 from the stop above.
        m_open = false;
        m_closing = true;
        m_closedDistance = 0;
        m_speed = m_travelSpeed;
        m_waitTimer = 0;
    }
    // Takes back the dt added above, so waiting alone does not run this door's timer up.
    if (m_uses == kUsesUntilTriggered)
        m_waitTimer -= dt;
}

bool Door::OnTrigger(const Trigger* t)
{
    if (t->m_text != m_name)
        return false;
    // A matching name returns true even if the door is locked or does not move.
    OnTouch(this);
    return true;
}

void Door::SetLocked(bool locked, char group)
{
    if (group == m_group)
        m_locked = locked;
}
