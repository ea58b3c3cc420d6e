/*
 * Places a model in the world, either a private copy of a loaded frame tree and its animation
 * controller or a numbered brush of the level. SetPosition writes the translation of the world
 * matrix and SetForward its rotation, so neither undoes the other. SetTime advances the animation
 * and passes the world matrix down the frame tree, so it belongs after a move and before bones are
 * read. Frames and controller may both be absent, and the methods that need them check first.
 */
#include "models/Model.h"

#include "core/Check.h"
#include "graphics/Graphics.h"
#include "graphics/PrimitiveTool.h"
#include "models/Frame.h"
#include "models/ModelBasis.h"
#include "models/ModelData.h"
#include "world/BspLevel.h"

#include <cassert>
#include <cfloat>
#include <cstdlib>
#include <iostream>

namespace Vandrel
{
    // The name picks the kind: "*3" makes a brush with number 3 and stops there, its box empty
    // until PlaceBrush reads the level; other names go through the model cache.
    Model::Model(String name, int id) : m_name(name), m_id(id)
    {
        D3DXMatrixIdentity(&m_world);
        if (name.GetLength() > 0 && name[0] == '*')
        {
            m_isBrush = true;
            m_brushModel = std::atoi(name.GetString() + 1);
            return;
        }
        SetExtents(D3DXVECTOR3(8, 8, 32));
        SetForward(D3DXVECTOR3(1, 0, 0));
        ModelData* data = Cached<ModelData>::Get(name, false);
        if (ID3DXAnimationController* source = data->GetAnimController())
            VCHECK_DX(source->CloneAnimationController(source->GetMaxNumAnimationOutputs(),
                                                       source->GetMaxNumAnimationSets(), NUM_TRACKS,
                                                       source->GetMaxNumEvents(), m_animController.Out()));
        if (data->GetRoot())
            m_root = new Frame(*data->GetRoot(), true);
        if (m_animController && m_root)
        {
            // Binds the animation outputs to this copy's frames by name; without it, advancing the
            // cloned controller would not move this model's bones.
            D3DXFrameRegisterNamedMatrices(m_root, m_animController.Get());
            // A zeroed description is disabled, with no speed or weight, so a track plays only
            // after the caller has set all three.
            const D3DXTRACK_DESC off{};
            for (UINT track = 0; track < NUM_TRACKS; ++track)
                m_animController->SetTrackDesc(track, &off);
        }
        if (m_root)
            m_root->LinkBones(m_root);
    }

    Model::~Model()
    {
        delete m_root;
    }

    void Model::PlaceBrush(const BspLevel& level)
    {
        if (!level.IsLoaded() || m_brushModel < 0 || m_brushModel >= level.GetModelCount())
        {
            std::cerr << "WARNING: *" << m_brushModel << " is not a brush model of this level." << std::endl;
            m_brushModel = -1;
            return;
        }
        const BspModel& bounds = *level.GetModel(m_brushModel);
        const D3DXVECTOR3 mins(bounds.mins[0], bounds.mins[1], bounds.mins[2]);
        const D3DXVECTOR3 maxs(bounds.maxs[0], bounds.maxs[1], bounds.maxs[2]);
        const D3DXVECTOR3 centre = (mins + maxs) / 2.0f;
        // The offset goes first because SetPosition subtracts it: centre minus centre leaves a
        // zero translation. Bounds from (0, 0, 0) to (64, 128, 32) give centre and extents of (32,
        // 64, 16), and SetExtents then rebuilds the box around that centre.
        SetCentreOffset(centre);
        SetPosition(centre);
        SetExtents((maxs - mins) / 2.0f);
    }

    // The position is the centre of the box, while the matrix places the mesh's origin. An
    // animated model without a centre offset has its origin at the bottom of the box: position z
    // 100 with extents z 32 puts it at 68.
    void Model::SetPosition(const D3DXVECTOR3& position)
    {
        m_position = position;
        D3DXVECTOR3 origin = position - m_centreOffset;
        if (m_animController && m_centreOffset == D3DXVECTOR3(0, 0, 0))
            origin.z -= m_extents.z;
        m_world._41 = origin.x, m_world._42 = origin.y, m_world._43 = origin.z;
        m_mins = position - m_extents;
        m_maxs = position + m_extents;
    }

    // Only the box follows at once. An animated model's drop in SetPosition also uses the extents,
    // so the matrix takes up a new height at the next SetPosition.
    void Model::SetExtents(const D3DXVECTOR3& extents)
    {
        m_extents = extents;
        m_mins = m_position - m_extents;
        m_maxs = m_position + m_extents;
    }

    // Direction (1, 0, 0) gives left (0, 1, 0) and up (0, 0, 1). The direction needs a horizontal
    // part, since a vertical or zero one makes the cross product zero.
    void Model::SetForward(const D3DXVECTOR3& direction)
    {
        const D3DXVECTOR3 up(0, 0, 1);
        D3DXVec3Normalize(&m_forward, &direction);
        D3DXVECTOR3 left;
        D3DXVec3Cross(&left, &up, &m_forward);
        D3DXVec3Normalize(&m_left, &left);
        D3DXVec3Cross(&m_up, &m_forward, &m_left);
        if (m_isBrush)
            return;
        const D3DXMATRIX r(m_forward.x, -m_left.x, m_up.x, 0,
                           m_forward.y, -m_left.y, m_up.y, 0,
                           m_forward.z, -m_left.z, m_up.z, 0,
                           0, 0, 0, 1);
        // D3DX uses row vectors, so the basis turn acts first and r second. For direction (1, 0,
        // 0) r only negates y: the model's +x goes to -y, then to +y.
        D3DXMATRIX turned;
        D3DXMatrixMultiply(&turned, &ModelBasis(), &r);
        // The last row is left out because it holds the translation from SetPosition.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                m_world.m[row][col] = turned.m[row][col];
    }

    // Measures the current pose under the basis turn alone, so position and heading do not enter
    // the result. Heights from -4 to 60 give a centre offset of 28 and a half height of 32. The
    // closing SetPosition applies the new offset to the matrix.
    void Model::FitExtentsToMesh()
    {
        if (!m_root)
            return;
        // The bounds start inside out, so mins still above maxs after the walk means that nothing
        // was measured.
        D3DXVECTOR3 mins(FLT_MAX, FLT_MAX, FLT_MAX), maxs(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        m_root->UpdateMatrices(&ModelBasis());
        m_root->GrowBounds(&mins, &maxs);
        if (mins.x > maxs.x)
            return;   // no vertex at all
        m_centreOffset = (mins + maxs) / 2.0f;
        m_extents = (maxs - mins) / 2.0f;
        SetPosition(m_position);
    }

    Frame* Model::FindBone(const String& bone)
    {
        Frame* frame = m_root ? m_root->Find(bone) : nullptr;
        if (!frame)
            std::cerr << bone << " is not a bone name." << std::endl;
        return frame;
    }

    // Points into the frame's combined matrix, whose fourth row is the translation, so the value
    // changes with later updates and the pointer lasts no longer than the frame. An unknown bone
    // gives a shared zero vector.
    const D3DXVECTOR3* Model::GetBonePosition(String bone)
    {
        static const D3DXVECTOR3 zero(0, 0, 0);
        const Frame* frame = FindBone(bone);
        if (!frame)
            return &zero;
        return reinterpret_cast<const D3DXVECTOR3*>(&frame->GetCombined()->m[3][0]);
    }

    const OrientedBox* Model::GetBoneBox(String bone)
    {
        static const OrientedBox zero{};
        const Frame* frame = FindBone(bone);
        return frame ? frame->GetBox() : &zero;
    }

    String Model::FindBoneTouching(const OrientedBox& box) { return m_root ? m_root->FindTouching(box) : String(); }

    // Hangs the child's root frame under the bone, while the child keeps its own pointer to it.
    // The cast is unchecked, so child has to be a Model or null. An unknown bone is passed over
    // silently.
    void Model::AttachModel(const char* bone, IModel* child)
    {
        Model* other = static_cast<Model*>(child);
        if (!m_root || !other || !other->m_root)
            return;
        if (D3DXFRAME* frame = D3DXFrameFind(m_root, bone))
            D3DXFrameAppendChild(frame, other->m_root);
    }

    void Model::DetachModel(IModel* child)
    {
        Model* other = static_cast<Model*>(child);
        if (m_root && other && other->m_root)
            m_root->Unlink(other->m_root);
    }

    void Model::Render()
    {
        if (!m_root)
            return;
        Graphics& g = *g_Graphics;
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // The constant factor fades the whole model evenly, whatever its textures' alpha: at 51
        // the model gives 51/255, one fifth of the colour, and the background four fifths.
        g.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR);
        g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVBLENDFACTOR);
        g.SetRenderState(D3DRS_BLENDFACTOR, D3DCOLOR_ARGB(m_alpha, m_alpha, m_alpha, m_alpha));
        m_root->Render();
    }

    void Model::RequestResources()
    {
        if (m_isBrush)
            return;
        Cached<ModelData>::Get(m_name, false);
        if (m_root)
            m_root->RequestTextures();
    }

    void Model::DrawBoundingBoxes()
    {
        const D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        PrimitiveTool::DrawBox(&m_position, axes, &m_extents);
        if (m_root)
            m_root->DrawBoxes();
    }

    // The animation tracks. Without a controller the getters answer nothing and the setters do
    // nothing.

    double Model::GetTime() { return m_animController ? m_animController->GetTime() : 0.0; }

    // Takes an absolute time and advances by the difference: from 2.0, a call with 2.5 steps 0.5.
    // The matrices are updated last, so that they include the new pose.
    void Model::SetTime(double time)
    {
        // The controller refuses a step back; the frames are refreshed all the same.
        if (m_animController)
            m_animController->AdvanceTime(time - GetTime(), nullptr);
        if (m_root)
            m_root->UpdateMatrices(&m_world);
    }

    HRESULT Model::ResetTime() { return m_animController ? m_animController->ResetTime() : S_OK; }

    String Model::GetTrackAnimation(UINT track)
    {
        if (!m_animController)
            return String();
        ComRef<ID3DXAnimationSet> set;
        VCHECK_DX(m_animController->GetTrackAnimationSet(track, set.Out()));
        return set ? String(set->GetName()) : String();
    }

    double Model::GetTrackLength(UINT track)
    {
        if (!m_animController)
            return 0.0;
        ComRef<ID3DXAnimationSet> set;
        VCHECK_DX(m_animController->GetTrackAnimationSet(track, set.Out()));
        return set ? set->GetPeriod() : 0.0;
    }

    void Model::SetTrackAnimation(UINT track, String name)
    {
        if (!m_animController)
            return;
        for (UINT i = 0; i < m_animController->GetNumAnimationSets(); ++i)
        {
            ComRef<ID3DXAnimationSet> set;
            if (FAILED(m_animController->GetAnimationSet(i, set.Out())) || !set)
                continue;
            if (name == set->GetName())
            {
                m_animController->SetTrackAnimationSet(track, set.Get());
                return;
            }
        }
        std::cerr << name << " is not an animation name." << std::endl;
    }

    bool Model::GetTrackDesc(UINT track, D3DXTRACK_DESC* desc)
    {
        return m_animController && SUCCEEDED(m_animController->GetTrackDesc(track, desc));
    }

    float Model::GetTrackSpeed(UINT track)
    {
        D3DXTRACK_DESC desc{};
        return GetTrackDesc(track, &desc) ? desc.Speed : 0.0f;
    }

    float Model::GetTrackWeight(UINT track)
    {
        D3DXTRACK_DESC desc{};
        return GetTrackDesc(track, &desc) ? desc.Weight : 0.0f;
    }

    double Model::GetTrackPosition(UINT track)
    {
        D3DXTRACK_DESC desc{};
        return GetTrackDesc(track, &desc) ? desc.Position : 0.0;
    }

    bool Model::GetTrackEnable(UINT track)
    {
        D3DXTRACK_DESC desc{};
        return GetTrackDesc(track, &desc) && desc.Enable;
    }

    HRESULT Model::SetTrackSpeed(UINT track, float speed)
    {
        return m_animController ? m_animController->SetTrackSpeed(track, speed) : S_OK;
    }

    HRESULT Model::SetTrackWeight(UINT track, float weight)
    {
        return m_animController ? m_animController->SetTrackWeight(track, weight) : S_OK;
    }

    HRESULT Model::SetTrackPosition(UINT track, double position)
    {
        return m_animController ? m_animController->SetTrackPosition(track, position) : S_OK;
    }

    HRESULT Model::SetTrackEnable(UINT track, bool enable)
    {
        return m_animController ? m_animController->SetTrackEnable(track, enable) : S_OK;
    }

    // The start is on the controller's clock, the one GetTime reads, so a change half a second
    // ahead is keyed at GetTime() + 0.5. Handle 0 means that nothing was keyed.
    D3DXEVENTHANDLE Model::KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                         D3DXTRANSITION_TYPE transition)
    {
        return m_animController ? m_animController->KeyTrackSpeed(track, speed, start, duration, transition) : 0;
    }

    D3DXEVENTHANDLE Model::KeyTrackWeight(UINT track, float weight, double start, double duration,
                                          D3DXTRANSITION_TYPE transition)
    {
        return m_animController ? m_animController->KeyTrackWeight(track, weight, start, duration, transition) : 0;
    }

    D3DXEVENTHANDLE Model::KeyTrackPosition(UINT track, double position, double start)
    {
        return m_animController ? m_animController->KeyTrackPosition(track, position, start) : 0;
    }

    D3DXEVENTHANDLE Model::KeyTrackEnable(UINT track, bool enable, double start)
    {
        return m_animController ? m_animController->KeyTrackEnable(track, enable, start) : 0;
    }

    HRESULT Model::UnkeyEvent(D3DXEVENTHANDLE event)
    {
        if (!m_animController)
            return S_OK;
        // A handle whose event has already expired fails here, and that code goes back to the
        // caller without an unkey attempt.
        const HRESULT valid = m_animController->ValidateEvent(event);
        if (FAILED(valid))
            return valid;
        return m_animController->UnkeyEvent(event);
    }
}
