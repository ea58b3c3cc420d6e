/*
 * Runs a platform's round trip as a small state machine over m_moving, m_returning and
 * m_waitTimer. OnTouch starts a trip from home; Update stops it at the far end, counts the wait,
 * sends it back and clears the state at home. These methods set direction and speed and test the
 * position, but do not change it themselves.
 */
#include "entities/Elevator.h"

#include "core/Vectors.h"
#include "entities/LockedMessage.h"
#include "entities/MoverProbe.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
    const D3DXVECTOR3 kUp(0, 0, 1), kDown(0, 0, -1);
}

Elevator::Elevator(String model, int id, float height, float speed, char group)
    : Entity(model, id, &kOrigin, 0), m_travelSpeed(speed), m_height(height), m_group(group)
{
    const D3DXVECTOR3 facing(1, 0, 0);
    SetForward(&facing);
    m_speed = 0;
    m_home = m_position;
    const float ownHeight = GetModel() ? 2.0f * GetModel()->GetExtents()->z : 0.0f;
    // The extents are half sizes, hence the doubling above. With a platform 16 high, a height of
    // 128 becomes 112, -128 becomes -112, and 10 becomes 0.
    if (m_height != 0 && std::fabs(m_height) < ownHeight)
    {
        // Moved toward zero it would cross it and travel the other way.
        std::cerr << "WARNING: func_plat " << model << ": height " << height << " is less than the platform's own height "
                  << ownHeight << "; it stays where it is." << std::endl;
        m_height = 0;
    }
    else if (m_height < 0)
        m_height += ownHeight;
    else if (m_height > 0)
        m_height -= ownHeight;
}

bool Elevator::IsPastHome() const
{
    return (m_height < 0 && m_position.z < m_home.z) || (m_height > 0 && m_position.z > m_home.z);
}

float Elevator::TripLeft() const
{
    // The sign is turned so that distance still to go is positive in the direction of travel.
    // Going down with m_height 112 from home 0, at z -100, left is -12 and the result 12; past the
    // end it is clamped to 0.
    const float left = TripEnd() - m_position.z;
    return m_returning == (m_height > 0) ? std::max(left, 0.0f) : std::max(-left, 0.0f);
}

void Elevator::OnTouch(Entity* other)
{
    if (m_locked)
    {
        TellPlayerLocked(other);
        return;
    }
    if (!SomethingStandsOn(this))
        return;
    // m_moving stays set during the wait and m_returning takes over afterwards, so touches cannot
    // restart a trip before it is home.
    if (m_moving || m_returning)
        return;
    if (m_height < 0)
        m_moveDir = kUp;
    else if (m_height > 0)
        m_moveDir = kDown;
    m_moving = true;
    m_speed = m_travelSpeed;
    Say("leaves home");
}

void Elevator::Update(float dt)
{
    // The last step of a trip stops on its end (one of an older position may lie past it).
    if (m_height != 0 && !m_returning && (std::fabs(m_position.z - m_home.z) > std::fabs(m_height) || TripLeft() == 0))
    {
        // Speed is still positive only on the first step here, so the arrival is logged once.
        if (m_speed > 0)
            Say("at its far end");
        m_waitTimer += dt;
        m_speed = 0;
        if (m_height < 0)
            m_moveDir = kDown;
        else if (m_height > 0)
            m_moveDir = kUp;
    }
    else if (IsPastHome() || (m_returning && m_position.z == m_home.z))
    {
        if (m_returning)
            Say("home");
        m_moving = false;
        m_returning = false;
        m_speed = 0;
    }
    if (m_waitTimer > kFarEndWait)
    {
        m_moving = false;
        m_returning = true;
        m_speed = m_travelSpeed;
        m_waitTimer = 0;
        Say("comes back");
    }
}

void Elevator::Say(const char* what) const
{
    // To the log, for whoever waits on the platform.
    std::cout << "platform from " << m_home.x << ' ' << m_home.y << ' ' << m_home.z << ' ' << what << std::endl;
}

void Elevator::SetHeld(bool held)
{
    if (held && !m_held)
        Say("holds");
    m_held = held;
}

void Elevator::SetLocked(bool locked, char group)
{
    if (group == m_group)
        m_locked = locked;
}
