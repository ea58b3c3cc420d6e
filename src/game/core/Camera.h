// The game's view: a chase camera that follows the target model from behind at a set distance,
// pulls in in front of walls, tilts with the mouse and fades the model out when it comes close;
// or, with free look, a camera that flies through the level on its own, steered by the movement
// keys and the mouse and stopped by the level. World Z is up.
#pragma once

#include "entities/ModelIds.h"

#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct IModel;

    class Camera
    {
    public:
        explicit Camera(bool rightHanded);

        void LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up);
        void SetPerspective(float fov, float aspect, float nearPlane, float farPlane);
        void SetHandedness(bool rightHanded);
        // Follows the model from now on (null: no change).
        void Attach(IModel* model);
        // Forgets the target (its model is about to go); a chase camera without one stands still.
        void Detach() { m_target = nullptr; }
        IModel* GetTargetModel() const { return m_target; }
        void Update(float dt);
        void SetMouseDelta(int x, int y);

        const D3DXVECTOR3* GetPosition() const { return &m_eye; }
        const D3DXVECTOR3* GetTarget() const { return &m_lookAt; }
        const D3DXVECTOR3* GetForward() const { return &m_forward; }
        const D3DXVECTOR3* GetRight() const { return &m_right; }
        const D3DXVECTOR3* GetUp() const { return &m_up; }
        const D3DXMATRIX* GetViewMatrix() const { return &m_view; }
        const D3DXMATRIX* GetProjectionMatrix() const { return &m_projection; }
        float GetPitch() const { return m_pitch; }
        int GetFollowState() const { return m_followState; }

        // Console variables "cam_freelook", "cam_dist" and "cam_actualdist".
        bool IsFreeLook() { return m_freeLook; }
        void SetFreeLook(bool on);
        float GetDistance() { return m_distance; }
        void SetDistance(float distance) { m_distance = distance; }
        float GetActualDistance();

        static constexpr float kMaxPitch = 1.0471976f;   // pi / 3
        static constexpr float kFadeDistance = 105.0f;
        static constexpr float kLookAtLift = 28.0f;
        static constexpr float kMouseScale = 1.0f / 2048.0f;
        static constexpr float kFreeLookSpeed = 300.0f;
        static constexpr float kChaseBox = 6.0f;
        static constexpr float kFreeLookBox = 16.0f;
        // The chase traces pass through characters and triggers: ids from the characters' first up
        // to the triggers' end.
        static constexpr unsigned kChaseIgnoreFirst = ModelIds::kCharacterFirst;
        static constexpr unsigned kChaseIgnoreLast = ModelIds::kTriggerEnd;

    private:
        void Chase();
        void FlyFreely(float dt);
        // One trace of the chase camera's box.
        float TraceFraction(const D3DXVECTOR3& start, const D3DXVECTOR3& move, int* kind = nullptr) const;

        bool m_rightHanded;
        bool m_freeLook;
        D3DXVECTOR3 m_eye;
        D3DXVECTOR3 m_forward;
        D3DXVECTOR3 m_up;
        D3DXVECTOR3 m_right;
        D3DXVECTOR3 m_lookAt;
        float m_fov, m_aspect, m_near, m_far;
        float m_distance;
        float m_pitch;
        int m_mouseDeltaX, m_mouseDeltaY;
        D3DXMATRIX m_view;
        D3DXMATRIX m_projection;
        IModel* m_target;
        int m_followState;   // 0: the eye lost sight of the look-at point and is placed again
    };
}
