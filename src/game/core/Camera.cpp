/*
 * Keeps an eye, a look-at point and three axes, and turns them into the view matrix through
 * LookAt, where both camera modes end. Chase rebuilds the eye from the target's position and
 * facing, tilts it by the stored pitch and shortens its distance by box traces. FlyFreely instead
 * starts from the axes the last LookAt left behind, turns them by the mouse and slides a box
 * through the level. The follow state carries a blocked view from one chase step to the next.
 */
#include "core/Camera.h"

#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/SlideMove.h"
#include "core/Vectors.h"
#include "entities/EntityHandler.h"

#include "interface/IModel.h"
#include "interface/TraceResult.h"

#include <algorithm>

namespace Vandrel
{
    namespace
    {
        constexpr float kEaseDivisor = 25.0f;
        const D3DXVECTOR3 kWorldUp(0, 0, 1);

        D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
        {
            D3DXVECTOR3 n;
            D3DXVec3Normalize(&n, &v);
            return n;
        }

        // Transforms a direction, so a translation in the matrix has no effect.
        D3DXVECTOR3 Rotated(const D3DXVECTOR3& v, const D3DXMATRIX& m)
        {
            D3DXVECTOR3 r;
            D3DXVec3TransformNormal(&r, &v, &m);
            return r;
        }
    }

    Camera::Camera(bool rightHanded)
        : m_rightHanded(rightHanded), m_freeLook(false), m_eye(kZero), m_forward(1, 0, 0), m_up(kWorldUp),
          m_right(kZero), m_lookAt(kZero), m_fov(0.0f), m_aspect(0.0f), m_near(0.0f), m_far(0.0f), m_distance(175.0f),
          m_pitch(0.0f), m_mouseDeltaX(0), m_mouseDeltaY(0), m_target(nullptr), m_followState(1)
    {
        D3DXMatrixIdentity(&m_view);
        D3DXMatrixIdentity(&m_projection);
    }

    void Camera::LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up)
    {
        if (m_rightHanded)
            D3DXMatrixLookAtRH(&m_view, &eye, &at, &up);
        else
            D3DXMatrixLookAtLH(&m_view, &eye, &at, &up);
        m_eye = eye;
        m_lookAt = at;
        // D3DX multiplies row vectors, so the camera's axes stand in the columns of the view
        // matrix. Reading them back gives axes at right angles to each other, even when the up
        // vector passed in was not perpendicular to the view.
        m_right = D3DXVECTOR3(m_view._11, m_view._21, m_view._31);
        m_up = D3DXVECTOR3(m_view._12, m_view._22, m_view._32);
        m_forward = D3DXVECTOR3(m_view._13, m_view._23, m_view._33);
        // The right-handed view's third axis points backwards.
        if (m_rightHanded)
            m_forward = -m_forward;
    }

    void Camera::SetPerspective(float fov, float aspect, float nearPlane, float farPlane)
    {
        if (m_rightHanded)
            D3DXMatrixPerspectiveFovRH(&m_projection, fov, aspect, nearPlane, farPlane);
        else
            D3DXMatrixPerspectiveFovLH(&m_projection, fov, aspect, nearPlane, farPlane);
        m_fov = fov;
        m_aspect = aspect;
        m_near = nearPlane;
        m_far = farPlane;
    }

    void Camera::SetHandedness(bool rightHanded)
    {
        m_rightHanded = rightHanded;
        // Local copies are passed because LookAt takes references and overwrites these members.
        // The perspective values start at 0, so SetPerspective has to come before this call.
        const D3DXVECTOR3 eye = m_eye, forward = m_forward, up = m_up;
        LookAt(eye, eye + forward, up);
        SetPerspective(m_fov, m_aspect, m_near, m_far);
    }

    void Camera::Attach(IModel* model)
    {
        if (!model)
            return;
        m_target = model;
        const D3DXVECTOR3 position = *model->GetPosition();
        // Places the eye behind and above the model, but leaves the view matrix as it is until the
        // next chase step calls LookAt.
        m_eye = position - *model->GetForward() * m_distance + D3DXVECTOR3(0, 0, 50);
        m_lookAt = position + D3DXVECTOR3(0, 0, 32);
    }

    void Camera::SetMouseDelta(int x, int y)
    {
        m_mouseDeltaX = x;
        m_mouseDeltaY = y;
    }

    void Camera::SetFreeLook(bool on)
    {
        // The game input goes to no one while the camera flies, so the player stands still; back
        // on the ground it goes to the player again (to no one without a player).
        Player* player = g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr;
        if (g_GameInput)
            g_GameInput->SetHandler(on || !player ? nullptr : player);
        m_freeLook = on;
    }

    float Camera::GetActualDistance()
    {
        const D3DXVECTOR3 offset = m_lookAt - m_eye;
        return D3DXVec3Length(&offset);
    }

    float Camera::TraceFraction(const D3DXVECTOR3& start, const D3DXVECTOR3& move, int* kind) const
    {
        // The fraction is the part of the move the box completes: 1 means the way is clear, 0.4
        // that it stops after 40 percent.
        TraceResult result{};
        const D3DXVECTOR3 box(kChaseBox, kChaseBox, kChaseBox);
        g_Engine->Trace(&result, &start, &box, &move, kChaseIgnoreFirst, kChaseIgnoreLast);
        if (kind)
            *kind = result.kind;
        return result.fraction;
    }

    void Camera::Update(float dt)
    {
        // Free look takes precedence over a target, which is kept meanwhile and chased again once
        // free look ends.
        if (m_freeLook)
            FlyFreely(dt);
        else if (m_target)
            Chase();
    }

    void Camera::Chase()
    {
        const D3DXVECTOR3 facing = *m_target->GetForward();
        const D3DXVECTOR3 position = *m_target->GetPosition();
        const D3DXVECTOR3 lift(0, 0, kLookAtLift);
        // The look-at point is raised only if the box fits all the way up; under a low ceiling it
        // stays at the model's position.
        m_lookAt = TraceFraction(position, lift) == 1.0f ? position + lift : position;
        // Just the direction from the look-at point counts here; the distance is applied after the
        // tilt.
        m_eye = m_lookAt - facing;

        // The pitch adds up over the steps: a vertical delta of 512 changes it by 0.25 radians,
        // and the clamp stops it at 60 degrees either way.
        m_pitch = std::clamp(m_pitch - m_mouseDeltaY * kMouseScale, -kMaxPitch, kMaxPitch);
        D3DXVECTOR3 axis = *m_target->GetLeft();
        // The axis is turned to the side of the camera's right, so that a given sign of pitch
        // keeps tilting the same way.
        if (D3DXVec3Dot(&axis, &m_right) < 0.0f)
            axis = -axis;
        D3DXMATRIX rotation;
        D3DXMatrixRotationAxis(&rotation, &axis, m_pitch);
        m_eye = m_lookAt + Rotated(m_eye - m_lookAt, rotation);

        const D3DXVECTOR3 dir = Normalised(m_lookAt - m_eye);
        // Traced outwards from the look-at point, so the eye stops on the near side of a wall.
        // With a distance of 175 and a fraction of 0.4 it ends 70 units out.
        const float pulled = TraceFraction(m_lookAt, -dir * m_distance);
        m_eye = m_lookAt - dir * m_distance * pulled;

        // The previous step found the view blocked: the eye is put straight where a new trace from
        // the look-at point ends, without easing.
        if (m_followState == 0)
        {
            const D3DXVECTOR3 v = m_lookAt - m_eye;
            m_eye = m_lookAt - v * TraceFraction(m_lookAt, -v);
            LookAt(m_eye, m_lookAt, kWorldUp);
            m_followState = 1;
        }
        else
        {
            // The easing step is a 25th of the missing distance: 70 reached of 175 gives 105 / 25
            // = 4.2 units. It is taken whole or not at all.
            const D3DXVECTOR3 toEye = m_eye - m_lookAt;
            const float current = D3DXVec3Length(&toEye);
            if (m_distance > current)
            {
                // Ease back out to the wanted distance.
                const D3DXVECTOR3 step = Normalised(toEye) * ((m_distance - current) / kEaseDivisor);
                int kind = 0;
                if (TraceFraction(m_eye, step, &kind) == 1.0f && kind == TRACE_FREE)
                    m_eye += step;
            }
            else
                m_eye = m_lookAt - dir * m_distance;
            // Checked from the eye back to the look-at point. A blocked view is still shown in
            // this step; the next one places the eye anew.
            if (TraceFraction(m_eye, m_lookAt - m_eye) != 1.0f)
                m_followState = 0;
            LookAt(m_eye, m_lookAt, kWorldUp);
        }

        // The model fades linearly below 105 units: at 52.5 the alpha is 127, and from 105 on it
        // is 255.
        const float d = GetActualDistance();
        m_target->SetAlpha(d < kFadeDistance ? static_cast<BYTE>(d / kFadeDistance * 255.0f) : 255);
    }

    void Camera::FlyFreely(float dt)
    {
        const unsigned dirs = g_GameInput ? g_GameInput->GetDirections() : 0;
        const int mx = g_GameInput ? g_GameInput->GetMouseX() : 0;
        const int my = g_GameInput ? g_GameInput->GetMouseY() : 0;
        D3DXVECTOR3 fwd = m_forward, right = m_right;

        const float yaw = -mx * kMouseScale;
        const float tilt = -my * kMouseScale;
        D3DXMATRIX tiltRotation, yawRotation, turn;
        D3DXMatrixRotationAxis(&tiltRotation, &right, tilt);
        D3DXMatrixRotationZ(&yawRotation, yaw);
        // The tilt comes first, about the camera's own right axis, then the turn about world Z. In
        // this order a level right axis stays level and the view does not roll.
        D3DXMatrixMultiply(&turn, &tiltRotation, &yawRotation);
        // Turning over the pole is refused as a whole.
        const bool overTop = fwd.z >= 0.999f && tilt >= 0.0f;
        const bool overBottom = fwd.z <= -0.999f && tilt <= 0.0f;
        // Near the vertical, LookAt could no longer derive a right axis from world up. A z of
        // 0.999 is about 2.6 degrees from it; there a turn without tilt is refused too, while
        // tilting back is accepted.
        if (!overTop && !overBottom)
        {
            fwd = Rotated(fwd, turn);
            right = Rotated(right, turn);
        }

        // Opposite directions cancel out, and a diagonal bit counts for both of its sides.
        D3DXVECTOR3 move = kZero;
        if (dirs & (INPUT_UP | INPUT_UPLEFT | INPUT_UPRIGHT))
            move += fwd;
        if (dirs & (INPUT_DOWN | INPUT_DOWNLEFT | INPUT_DOWNRIGHT))
            move -= fwd;
        if (dirs & (INPUT_LEFT | INPUT_UPLEFT | INPUT_DOWNLEFT))
            move -= right;
        if (dirs & (INPUT_RIGHT | INPUT_UPRIGHT | INPUT_DOWNRIGHT))
            move += right;
        // The length is set after summing, so a diagonal is no faster than a straight move: either
        // covers 30 units in 0.1 seconds.
        move = Normalised(move) * (kFreeLookSpeed * dt);

        BoxMove box{D3DXVECTOR3(kFreeLookBox, kFreeLookBox, kFreeLookBox), m_eye, move, 0, 0};
        // The move is carried out in the box itself, so the eye takes the position it reached,
        // which may fall short of the wanted one.
        StepSlideMove(box);
        LookAt(box.position, box.position + fwd, kWorldUp);
    }
}
