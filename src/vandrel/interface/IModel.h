// A placed model as the game sees it: its box and facing in the world, its animation tracks and
// bones. Made by IEngine::CreateModel; the game deletes it.
#pragma once

#include "interface/OrientedBox.h"
#include "platform/String.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    struct IModel
    {
        virtual const D3DXMATRIX* GetWorldMatrix() = 0;
        virtual const D3DXVECTOR3* GetPosition() = 0;
        virtual void SetPosition(const D3DXVECTOR3& position) = 0;
        virtual const D3DXVECTOR3* GetExtents() = 0;
        virtual void SetExtents(const D3DXVECTOR3& extents) = 0;
        virtual void FitExtentsToMesh() = 0;
        virtual const D3DXVECTOR3* GetForward() = 0;
        virtual const D3DXVECTOR3* GetLeft() = 0;
        virtual const D3DXVECTOR3* GetUp() = 0;
        virtual void SetForward(const D3DXVECTOR3& direction) = 0;
        virtual const D3DXVECTOR3* GetBonePosition(String bone) = 0;
        virtual double GetTrackLength(UINT track) = 0;
        virtual String GetTrackAnimation(UINT track) = 0;
        virtual void SetTrackAnimation(UINT track, String name) = 0;
        virtual float GetTrackSpeed(UINT track) = 0;
        virtual HRESULT SetTrackSpeed(UINT track, float speed) = 0;
        virtual float GetTrackWeight(UINT track) = 0;
        virtual HRESULT SetTrackWeight(UINT track, float weight) = 0;
        virtual double GetTrackPosition(UINT track) = 0;
        virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
        virtual bool GetTrackEnable(UINT track) = 0;
        virtual HRESULT SetTrackEnable(UINT track, bool enable) = 0;
        virtual double GetTime() = 0;
        virtual void SetTime(double time) = 0;
        virtual HRESULT ResetTime() = 0;
        virtual BYTE GetAlpha() = 0;
        virtual void SetAlpha(BYTE alpha) = 0;
        virtual int GetId() = 0;
        // The key operations take the animation controller's transition type and return its event
        // handle; both are 32-bit values.
        virtual DWORD KeyTrackSpeed(UINT track, float speed, double start, double duration, DWORD transition) = 0;
        virtual DWORD KeyTrackWeight(UINT track, float weight, double start, double duration, DWORD transition) = 0;
        virtual DWORD KeyTrackPosition(UINT track, double position, double start) = 0;
        virtual DWORD KeyTrackEnable(UINT track, bool enable, double start) = 0;
        virtual HRESULT UnkeyEvent(DWORD event) = 0;
        virtual String FindBoneTouching(const OrientedBox& box) = 0;
        virtual const OrientedBox* GetBoneBox(String bone) = 0;
        virtual int GetCollisionType() = 0;
        virtual void SetCollisionType(int type) = 0;
        virtual void AttachModel(const char* bone, IModel* child) = 0;
        virtual void DetachModel(IModel* child) = 0;
        virtual ~IModel() = default;
    };
}
