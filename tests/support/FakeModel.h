// A model that only has a place in the world: what the engine's sound, traces and the game's
// tests need of an IModel before real models exist. Every other operation answers nothing.
#pragma once

#include "interface/IModel.h"

namespace TestSupport
{
    class FakeModel : public Vandrel::IModel
    {
    public:
        explicit FakeModel(const D3DXVECTOR3& position = D3DXVECTOR3(0, 0, 0), int id = 0) : m_position(position), m_id(id) {}

        int positionReads = 0;   // how often GetPosition was called

        const D3DXMATRIX* GetWorldMatrix() override { return &m_world; }
        const D3DXVECTOR3* GetPosition() override
        {
            ++positionReads;
            return &m_position;
        }
        void SetPosition(const D3DXVECTOR3& position) override { m_position = position; }
        const D3DXVECTOR3* GetExtents() override { return &m_extents; }
        void SetExtents(const D3DXVECTOR3& extents) override { m_extents = extents; }
        void FitExtentsToMesh() override {}
        const D3DXVECTOR3* GetForward() override { return &m_forward; }
        const D3DXVECTOR3* GetLeft() override { return &m_left; }
        const D3DXVECTOR3* GetUp() override { return &m_up; }
        void SetForward(const D3DXVECTOR3& direction) override { m_forward = direction; }
        const D3DXVECTOR3* GetBonePosition(String) override { return &m_position; }
        double GetTrackLength(UINT) override { return 0.0; }
        String GetTrackAnimation(UINT) override { return String(); }
        void SetTrackAnimation(UINT, String) override {}
        float GetTrackSpeed(UINT) override { return 0.0f; }
        HRESULT SetTrackSpeed(UINT, float) override { return 0; }
        float GetTrackWeight(UINT) override { return 0.0f; }
        HRESULT SetTrackWeight(UINT, float) override { return 0; }
        double GetTrackPosition(UINT) override { return 0.0; }
        HRESULT SetTrackPosition(UINT, double) override { return 0; }
        bool GetTrackEnable(UINT) override { return false; }
        HRESULT SetTrackEnable(UINT, bool) override { return 0; }
        double GetTime() override { return 0.0; }
        void SetTime(double) override {}
        HRESULT ResetTime() override { return 0; }
        BYTE GetAlpha() override { return m_alpha; }
        void SetAlpha(BYTE alpha) override { m_alpha = alpha; }
        int GetId() override { return m_id; }
        DWORD KeyTrackSpeed(UINT, float, double, double, DWORD) override { return 0; }
        DWORD KeyTrackWeight(UINT, float, double, double, DWORD) override { return 0; }
        DWORD KeyTrackPosition(UINT, double, double) override { return 0; }
        DWORD KeyTrackEnable(UINT, bool, double) override { return 0; }
        HRESULT UnkeyEvent(DWORD) override { return 0; }
        String FindBoneTouching(const Vandrel::OrientedBox&) override { return String(); }
        const Vandrel::OrientedBox* GetBoneBox(String) override { return nullptr; }
        int GetCollisionType() override { return m_collisionType; }
        void SetCollisionType(int type) override { m_collisionType = type; }
        void AttachModel(const char*, IModel*) override {}
        void DetachModel(IModel*) override {}

    private:
        D3DXMATRIX m_world{};
        D3DXVECTOR3 m_position;
        D3DXVECTOR3 m_extents{0, 0, 0};
        D3DXVECTOR3 m_forward{1, 0, 0};
        D3DXVECTOR3 m_left{0, 1, 0};
        D3DXVECTOR3 m_up{0, 0, 1};
        BYTE m_alpha = 255;
        int m_id;
        int m_collisionType = 0;
    };
}
