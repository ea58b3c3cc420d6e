/*
 * Keeps an entity's driven and impulse motion apart, each as a direction and a speed, beside a
 * fall speed and a frame of three axes. Init builds the frame through SetForward and Turn; later
 * turns and rolls rotate two axes about the third, which keeps them perpendicular. TickLaunchTimer
 * works on the stored parameters, while Jump and ApplyFriction use those the caller passes.
 */
#include "physics/Physics.h"

#include "core/GameGlobals.h"
#include "core/Vectors.h"

#include "interface/IEngine.h"

#include <cstring>

namespace
{
    const D3DXVECTOR3 kUp(0, 0, 1);

    D3DXVECTOR3 Rotated(const D3DXVECTOR3& v, const D3DXMATRIX& rotation)
    {
        D3DXVECTOR3 out;
        // Transforms as a direction: a translation in the matrix has no effect.
        D3DXVec3TransformNormal(&out, &v, &rotation);
        return out;
    }
}

// The axes are zero until Init, SetForward or SetOrientation sets them, so Turn and Roll have no
// axis to turn about before that.
Physics::Physics()
    : m_position(kZero), m_moveDir(kZero), m_impulseDir(kUp), m_speed(0), m_impulseSpeed(0), m_fallSpeed(0),
      m_right(kZero), m_forward(kZero), m_up(kZero), m_groundNormal(kZero), m_pitch(0)
{
    std::memset(&m_matrix, 0, sizeof m_matrix);
}

void Physics::SetForward(const D3DXVECTOR3* direction)
{
    D3DXVec3Normalize(&m_forward, direction);
    // Each axis needs the one before. Forward (0, 1, 0) gives right (1, 0, 0) and then up (0, 0,
    // 1). The direction must not be parallel to Z, or this product is zero.
    D3DXVec3Cross(&m_right, &m_forward, &kUp);
    D3DXVec3Normalize(&m_right, &m_right);
    D3DXVec3Cross(&m_up, &m_right, &m_forward);
    D3DXVec3Normalize(&m_up, &m_up);
}

void Physics::Turn(float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &m_up, angle);
    m_forward = Rotated(m_forward, rotation);
    m_right = Rotated(m_right, rotation);
}

void Physics::Roll(float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &m_forward, angle);
    m_right = Rotated(m_right, rotation);
    m_up = Rotated(m_up, rotation);
}

void Physics::SetOrientation(float yaw, float pitch, float roll)
{
    D3DXMatrixRotationYawPitchRoll(&m_matrix, yaw, pitch, roll);
    // The axes are rotated from fixed base directions, so the old frame does not matter. The base
    // has the same handedness as SetForward: forward cross up is right.
    m_forward = Rotated(D3DXVECTOR3(1, 0, 0), m_matrix);
    m_right = Rotated(D3DXVECTOR3(0, -1, 0), m_matrix);
    m_up = Rotated(kUp, m_matrix);
    m_pitch += pitch;
}

void Physics::Init(const D3DXVECTOR3* position, float angle)
{
    m_position = m_moveDir = m_impulseDir = kZero;
    m_speed = m_impulseSpeed = m_fallSpeed = 0;
    m_right = m_forward = m_up = m_groundNormal = kZero;
    m_pitch = 0;
    D3DXMatrixIdentity(&m_matrix);
    m_position = *position;
    const D3DXVECTOR3 north(0, 1, 0);
    SetForward(&north);
    // Comes after SetForward, because it turns about the up axis set there.
    Turn(angle);
}

void Physics::AddImpulse(const D3DXVECTOR3& direction, const float& speed)
{
    m_impulseDir += direction;
    m_impulseSpeed += speed;
}

void Physics::Jump(const PhysicsParams& params)
{
    // A fall speed left from before would otherwise pull against the jump from its first step.
    m_fallSpeed = 0;
    m_impulseDir += kUp;
    // Assigned, not added, so the speed of earlier impulses does not add to the jump.
    m_impulseSpeed = params.m_jumpSpeed;
}

void Physics::ApplyFall(D3DXVECTOR3* displacement, float dt) const
{
    displacement->z -= dt * m_fallSpeed;
}

void Physics::ApplyFriction(const PhysicsParams& params)
{
    const float braking = params.m_driven ? 0.0f : 1.0f;
    // The loss is 9 times the speed per second: a step of 1/60 s takes 15 percent, so 100 becomes
    // 85.
    m_speed -= braking * m_speed * (params.m_stepTime * 0.15f * 60.0f);
    // Proportional braking alone would never quite reach zero, so below half the minimum speed the
    // motion ends.
    if (params.m_minSpeed / 2 > m_speed)
    {
        m_speed = 0;
        m_moveDir = kZero;
    }
}

bool Physics::TickLaunchTimer(float dt, float duration)
{
    float* timer = m_params.m_launchTimer;
    if (duration > 0)
    {
        m_params.m_launchTime = duration;
        timer[0] = timer[1] = timer[2] = 0;
        return false;
    }
    const float old = timer[2];
    timer[1] = old;
    timer[2] = old + dt;
    // A sum below the old time, as a negative dt gives, starts the count again from dt.
    if (timer[2] < old)
    {
        timer[0] = 0;
        timer[1] = 0;
        timer[2] = dt;
    }
    // The exact duration is not yet over: with 0.5 and steps of 0.25, the third step is the first
    // to return true.
    return timer[2] > m_params.m_launchTime;
}

void Physics::DrawDebug() const
{
    const D3DXVECTOR3 forward = m_position + m_forward * 32.0f;
    const D3DXVECTOR3 right = m_position + m_right * 32.0f;
    const D3DXVECTOR3 up = m_position + m_up * 32.0f;
    // Motion is drawn at a tenth of its speed: a unit direction at 320 gives a line of 32, as long
    // as an axis.
    const D3DXVECTOR3 motion = m_position + m_moveDir * m_speed * 0.1f;
    const D3DXVECTOR3 impulse = m_position + m_impulseDir * m_impulseSpeed * 0.1f;
    g_Engine->AddDebugLine(&m_position, &forward, 0xff0000ff, 0);
    g_Engine->AddDebugLine(&m_position, &right, 0xffff0000, 0);
    g_Engine->AddDebugLine(&m_position, &up, 0xff00ff00, 0);
    g_Engine->AddDebugLine(&m_position, &motion, 0xffffff00, 0);
    g_Engine->AddDebugLine(&m_position, &impulse, 0xffff00ff, 0);
}
