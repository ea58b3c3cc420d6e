// A placed model in the world (a .x model instance or a level brush model), made for the game by
// IEngine::CreateModel. The game owns it and deletes it through the virtual destructor. The slot
// order is the calling interface between the two deliverables.
#pragma once

#include "OrientedBox.h"

#include "platform/String.h"
#include "platform/d3dx9anim.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    // How traces treat a model.
    enum CollisionType : int
    {
        COLLISION_SOLID = 0,     // blocks traces
        COLLISION_TRIGGER = 1,   // reported by traces, blocks nothing
    };

    struct IModel
    {
        virtual const D3DXMATRIX* GetWorldMatrix() = 0;
        // The centre of the model's box in the world.
        virtual const D3DXVECTOR3* GetPosition() = 0;
        virtual void SetPosition(const D3DXVECTOR3& position) = 0;
        // Half sizes of the box.
        virtual const D3DXVECTOR3* GetExtents() = 0;
        virtual void SetExtents(const D3DXVECTOR3& extents) = 0;
        virtual void FitExtentsToMesh() = 0;
        virtual const D3DXVECTOR3* GetForward() = 0;
        virtual const D3DXVECTOR3* GetLeft() = 0;
        virtual const D3DXVECTOR3* GetUp() = 0;
        virtual void SetForward(const D3DXVECTOR3& direction) = 0;
        virtual const D3DXVECTOR3* GetBonePosition(String bone) = 0;

        // The four animation tracks.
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

        // Opacity, 255 opaque.
        virtual BYTE GetAlpha() = 0;
        virtual void SetAlpha(BYTE alpha) = 0;
        // The game's model id, compared with the ignore range of traces.
        virtual int GetId() = 0;

        virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                              D3DXTRANSITION_TYPE transition) = 0;
        virtual D3DXEVENTHANDLE KeyTrackWeight(UINT track, float weight, double start, double duration,
                                               D3DXTRANSITION_TYPE transition) = 0;
        virtual D3DXEVENTHANDLE KeyTrackPosition(UINT track, double position, double start) = 0;
        virtual D3DXEVENTHANDLE KeyTrackEnable(UINT track, bool enable, double start) = 0;
        virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE event) = 0;

        // The first bone whose box overlaps the box, empty when none.
        virtual String FindBoneTouching(const OrientedBox& box) = 0;
        virtual const OrientedBox* GetBoneBox(String bone) = 0;
        // One of CollisionType; other values: not traced.
        virtual int GetCollisionType() = 0;
        virtual void SetCollisionType(int type) = 0;
        virtual void AttachModel(const char* bone, IModel* child) = 0;
        virtual void DetachModel(IModel* child) = 0;

        virtual ~IModel() {}
    };
}
