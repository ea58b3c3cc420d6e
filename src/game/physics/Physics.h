// The movement state of an entity: position, driven and impulse motion, fall speed and the
// orientation frame (Z up), from which its model is placed after every move.
#pragma once

#include "physics/PhysicsParams.h"

#include "platform/d3dx9math.h"

class Physics
{
public:
    Physics();
    virtual ~Physics() = default;

    void GetPosition(D3DXVECTOR3* out) const { *out = m_position; }
    void GetForward(D3DXVECTOR3* out) const { *out = m_forward; }
    void GetUp(D3DXVECTOR3* out) const { *out = m_up; }
    void SetPosition(const D3DXVECTOR3& position) { m_position = position; }
    void SetMoveDirection(const D3DXVECTOR3& direction) { m_moveDir = direction; }
    void SetSpeed(float speed) { m_speed = speed; }

    // Forward becomes the normalised direction, right and up follow with Z up.
    void SetForward(const D3DXVECTOR3* direction);
    // Forward and right turned about up.
    void Turn(float angle);
    // Right and up turned about forward.
    void Roll(float angle);
    void SetOrientation(float yaw, float pitch, float roll);
    void AddPitch(float angle) { m_pitch += angle; }
    void Move(const D3DXVECTOR3& delta) { m_position += delta; }
    void AddImpulseDirection(const D3DXVECTOR3& v) { m_impulseDir += v; }

    // Everything but the parameters cleared, facing (0, 1, 0) turned by angle about Z.
    void Init(const D3DXVECTOR3* position, float angle);
    void SetParams(const PhysicsParams* params) { m_params = *params; }

    void AddImpulse(const D3DXVECTOR3& direction, const float& speed);
    void Jump(const PhysicsParams& params);
    void ApplyFall(D3DXVECTOR3* displacement, float dt) const;
    void ApplyFriction(const PhysicsParams& params);
    // A positive duration restarts the timer; otherwise it advances and tells whether it ran out.
    bool TickLaunchTimer(float dt, float duration);

    void DrawDebug() const;

    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_moveDir;
    D3DXVECTOR3 m_impulseDir;
    float m_speed;
    float m_impulseSpeed;
    float m_fallSpeed;
    D3DXVECTOR3 m_right;
    D3DXVECTOR3 m_forward;
    D3DXVECTOR3 m_up;
    D3DXVECTOR3 m_groundNormal;
    D3DXMATRIX m_matrix;
    float m_pitch;
    PhysicsParams m_params;
};
