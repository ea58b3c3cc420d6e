// A placed model in the world, handed to the game as an IModel: an instance of a .x model (its
// own clone of the model data's frame tree and animation controller, four tracks) or a level
// brush model ("*" + number), drawn by the scene from the level's geometry. Every live model is
// listed for drawing, relinking, traces and the shutdown report.
#pragma once

#include "graphics/AutoList.h"
#include "graphics/ComRef.h"
#include "interface/IModel.h"
#include "world/BspLink.h"

namespace Vandrel
{
    class BspLevel;
    class Frame;

    class Model : public IModel, public AutoList<Model>, public BspLink
    {
    public:
        static constexpr UINT NUM_TRACKS = 4;

        Model(String name, int id);
        ~Model() override;
        Model(const Model&) = delete;
        Model& operator=(const Model&) = delete;

        const D3DXMATRIX* GetWorldMatrix() override { return &m_world; }
        const D3DXVECTOR3* GetPosition() override { return &m_position; }
        void SetPosition(const D3DXVECTOR3& position) override;
        const D3DXVECTOR3* GetExtents() override { return &m_extents; }
        void SetExtents(const D3DXVECTOR3& extents) override;
        void FitExtentsToMesh() override;
        const D3DXVECTOR3* GetForward() override { return &m_forward; }
        const D3DXVECTOR3* GetLeft() override { return &m_left; }
        const D3DXVECTOR3* GetUp() override { return &m_up; }
        void SetForward(const D3DXVECTOR3& direction) override;
        const D3DXVECTOR3* GetBonePosition(String bone) override;

        double GetTrackLength(UINT track) override;
        String GetTrackAnimation(UINT track) override;
        void SetTrackAnimation(UINT track, String name) override;
        float GetTrackSpeed(UINT track) override;
        HRESULT SetTrackSpeed(UINT track, float speed) override;
        float GetTrackWeight(UINT track) override;
        HRESULT SetTrackWeight(UINT track, float weight) override;
        double GetTrackPosition(UINT track) override;
        HRESULT SetTrackPosition(UINT track, double position) override;
        bool GetTrackEnable(UINT track) override;
        HRESULT SetTrackEnable(UINT track, bool enable) override;
        double GetTime() override;
        void SetTime(double time) override;
        HRESULT ResetTime() override;

        BYTE GetAlpha() override { return m_alpha; }
        void SetAlpha(BYTE alpha) override { m_alpha = alpha; }
        int GetId() override { return m_id; }

        D3DXEVENTHANDLE KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                      D3DXTRANSITION_TYPE transition) override;
        D3DXEVENTHANDLE KeyTrackWeight(UINT track, float weight, double start, double duration,
                                       D3DXTRANSITION_TYPE transition) override;
        D3DXEVENTHANDLE KeyTrackPosition(UINT track, double position, double start) override;
        D3DXEVENTHANDLE KeyTrackEnable(UINT track, bool enable, double start) override;
        HRESULT UnkeyEvent(D3DXEVENTHANDLE event) override;

        String FindBoneTouching(const OrientedBox& box) override;
        const OrientedBox* GetBoneBox(String bone) override;
        int GetCollisionType() override { return m_collisionType; }
        void SetCollisionType(int type) override { m_collisionType = type; }
        void AttachModel(const char* bone, IModel* child) override;
        void DetachModel(IModel* child) override;

        // A brush model draws the level's brush model GetBrushModel (-1 when the level refused
        // its number); a mesh model has a frame tree, or none when its file held no frame.
        bool IsBrush() const { return m_isBrush; }
        int GetBrushModel() const { return m_brushModel; }
        void SetCentreOffset(const D3DXVECTOR3& offset) { m_centreOffset = offset; }
        // Puts a brush model where the level has its brush model, with an identity world matrix:
        // centre offset and position at the centre of its bounds, extents their half sizes. A
        // number the level does not have is refused with a warning: the model then draws and
        // blocks nothing of the level.
        void PlaceBrush(const BspLevel& level);
        const D3DXVECTOR3* GetBoxMin() const { return &m_mins; }
        const D3DXVECTOR3* GetBoxMax() const { return &m_maxs; }
        const D3DXVECTOR3* GetCentreOffset() const { return &m_centreOffset; }
        Frame* GetRoot() const { return m_root; }
        ID3DXAnimationController* GetAnimController() const { return m_animController.Get(); }
        void Render();
        void DrawBoundingBoxes();
        // Asks the caches again for the model data and textures the model uses, so that a level
        // load's purge keeps them while the model lives on.
        void RequestResources();

    private:
        Frame* FindBone(const String& bone);
        bool GetTrackDesc(UINT track, D3DXTRACK_DESC* desc);

        String m_name;
        Frame* m_root = nullptr;
        ComRef<ID3DXAnimationController> m_animController;
        D3DXVECTOR3 m_centreOffset{0, 0, 0};
        D3DXVECTOR3 m_position{0, 0, 0};
        D3DXVECTOR3 m_extents{0, 0, 0};
        D3DXVECTOR3 m_mins{0, 0, 0};
        D3DXVECTOR3 m_maxs{0, 0, 0};
        int m_collisionType = 0;
        D3DXVECTOR3 m_forward{1, 0, 0};
        D3DXVECTOR3 m_left{0, 1, 0};
        D3DXVECTOR3 m_up{0, 0, 1};
        D3DXMATRIX m_world;
        int m_brushModel = -1;
        bool m_isBrush = false;
        BYTE m_alpha = 255;
        int m_id;
    };
}
