// The controller's outputs, sets, tracks and cloning.
#include "AnimationController.h"

#include <new>

namespace platform::anim
{
    // m_tracks gets its full size here and is not resized later, so a track index below maxTracks
    // stays valid for the controller's life. The other limits are only stored and checked as
    // outputs, sets and events are added.
    AnimationController::AnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents)
        : m_maxOutputs(maxOutputs), m_maxSets(maxSets), m_maxEvents(maxEvents), m_tracks(maxTracks)
    {
    }

    // Binds a name to memory of the caller. The raw pointers are stored and later written through
    // by UpdateOutputs, so that memory must outlive its registration. Any pointer may be null,
    // which leaves that part unwritten. Registering a known name again replaces its pointers and
    // rest pose but keeps its index, so track mappings stay right.
    HRESULT AnimationController::RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                                         D3DXQUATERNION* rotation, D3DXVECTOR3* translation)
    {
        if (!name)
            return D3DERR_INVALIDCALL;
        Output* output = nullptr;
        if (const auto found = m_outputIndex.find(name); found != m_outputIndex.end())
            output = &m_outputs[found->second];
        else
        {
            // The limit applies to new names alone; an update of an existing output succeeds even
            // when the table is full.
            if (m_outputs.size() >= m_maxOutputs)
                return D3DERR_INVALIDCALL;
            // The size before the append is the index the new output is about to get, so this must
            // come before emplace_back.
            m_outputIndex.emplace(name, m_outputs.size());
            output = &m_outputs.emplace_back();
            output->name = name;
            // animationOf holds one entry per output and is now one short. Clearing the flag makes
            // UpdateOutputs rebuild it before indexing it with the new output.
            for (Track& t : m_tracks)
                t.mapped = false;
        }
        output->matrix = matrix;
        output->scale = scale;
        output->rotation = rotation;
        output->translation = translation;
        // The rest pose stands in for channels an animation has no keys for. It starts as
        // identity, is then taken from the matrix's current contents, and last from the separate
        // vectors, which win over the matrix.
        output->restScale = D3DXVECTOR3(1, 1, 1);
        output->restRotation = D3DXQUATERNION(0, 0, 0, 1);
        output->restTranslation = D3DXVECTOR3(0, 0, 0);
        if (matrix)
            D3DXMatrixDecompose(&output->restScale, &output->restRotation, &output->restTranslation, matrix);
        if (scale)
            output->restScale = *scale;
        if (rotation)
            output->restRotation = *rotation;
        if (translation)
            output->restTranslation = *translation;
        return D3D_OK;
    }

    HRESULT AnimationController::RegisterAnimationSet(ID3DXAnimationSet* set)
    {
        if (!set)
            return D3DERR_INVALIDCALL;
        // A set may be registered once, compared by pointer, so two sets with the same name can
        // both be present.
        for (const auto& s : m_sets)
            if (s.Get() == set)
                return D3DERR_INVALIDCALL;
        if (m_sets.size() >= m_maxSets)
            return D3DERR_INVALIDCALL;
        m_sets.push_back(ShareRef(set));
        return D3D_OK;
    }

    HRESULT AnimationController::UnregisterAnimationSet(ID3DXAnimationSet* set)
    {
        for (size_t i = 0; i < m_sets.size(); ++i)
            if (m_sets[i].Get() == set)
            {
                // Later sets move down one place, so indices used with GetAnimationSet change:
                // after removing set 0, the former set 1 answers to 0. Tracks are not touched and
                // keep the set they hold.
                m_sets.erase(m_sets.begin() + long(i));
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }

    HRESULT AnimationController::GetAnimationSet(UINT index, ID3DXAnimationSet** set)
    {
        if (!set || index >= m_sets.size())
            return D3DERR_INVALIDCALL;
        *set = m_sets[index].NewReference();
        return D3D_OK;
    }

    // Searches in registration order, so the earliest of several sets with the same name is
    // returned. The output is null when none matches.
    HRESULT AnimationController::GetAnimationSetByName(const char* name, ID3DXAnimationSet** set)
    {
        if (!set || !name)
            return D3DERR_INVALIDCALL;
        *set = nullptr;
        for (const auto& s : m_sets)
            if (std::string(s->GetName()) == name)
            {
                *set = s.NewReference();
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }

    // The set need not be registered with the controller. Speed, weight, position and enable state
    // carry over from the previous set.
    HRESULT AnimationController::SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set)
    {
        if (track >= m_tracks.size())
            return D3DERR_INVALIDCALL;
        m_tracks[track].set = ShareRef(set);
        // The old animation indices belong to the previous set, so they must be looked up again by
        // name.
        m_tracks[track].mapped = false;
        return D3D_OK;
    }

    HRESULT AnimationController::GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set)
    {
        if (!set || track >= m_tracks.size())
            return D3DERR_INVALIDCALL;
        *set = m_tracks[track].set.NewReference();
        return D3D_OK;
    }

    HRESULT AnimationController::SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority)
    {
        if (track >= m_tracks.size() || priority > D3DXPRIORITY_HIGH)
            return D3DERR_INVALIDCALL;
        m_tracks[track].desc.Priority = priority;
        return D3D_OK;
    }

    // While a speed event runs on the track, the next AdvanceTime overwrites this value with the
    // event's own. The same holds for weight.
    HRESULT AnimationController::SetTrackSpeed(UINT track, FLOAT speed)
    {
        return OnTrack(track, [&](Track& t) { t.desc.Speed = speed; });
    }

    HRESULT AnimationController::SetTrackWeight(UINT track, FLOAT weight)
    {
        return OnTrack(track, [&](Track& t) { t.desc.Weight = weight; });
    }

    HRESULT AnimationController::SetTrackPosition(UINT track, DOUBLE position)
    {
        return OnTrack(track, [&](Track& t) { t.desc.Position = position; });
    }

    HRESULT AnimationController::SetTrackEnable(UINT track, BOOL enable)
    {
        return OnTrack(track, [&](Track& t) { t.desc.Enable = enable ? TRUE : FALSE; });
    }

    HRESULT AnimationController::SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc)
    {
        if (track >= m_tracks.size() || !desc || desc->Priority > D3DXPRIORITY_HIGH)
            return D3DERR_INVALIDCALL;
        m_tracks[track].desc = *desc;
        // Reduces any nonzero value to TRUE, so GetTrackDesc reports TRUE or FALSE here as it does
        // after SetTrackEnable.
        m_tracks[track].desc.Enable = desc->Enable ? TRUE : FALSE;
        return D3D_OK;
    }

    HRESULT AnimationController::GetTrackDesc(UINT track, D3DXTRACK_DESC* desc)
    {
        if (track >= m_tracks.size() || !desc)
            return D3DERR_INVALIDCALL;
        *desc = m_tracks[track].desc;
        return D3D_OK;
    }

    HRESULT AnimationController::SetPriorityBlend(FLOAT blendWeight)
    {
        // Stored as given; UpdateOutputs clamps it to 0..1 when it blends, so the getter can
        // return a value outside that range.
        m_priorityBlend = blendWeight;
        return D3D_OK;
    }

    // The limits must hold the existing outputs and sets, but maxTracks may be smaller, in which
    // case the surplus tracks are dropped. Keyed events stay with the source controller.
    HRESULT AnimationController::CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks,
                                                          UINT maxEvents, ID3DXAnimationController** out)
    {
        if (!out || maxOutputs < m_outputs.size() || maxSets < m_sets.size())
            return D3DERR_INVALIDCALL;
        auto* clone = new (std::nothrow) AnimationController(maxOutputs, maxSets, maxTracks, maxEvents);
        if (!clone)
            return E_OUTOFMEMORY;
        // The copied outputs keep the caller's pointers, so both controllers write to the same
        // memory when advanced.
        clone->m_outputs = m_outputs;
        clone->m_outputIndex = m_outputIndex;
        // This cannot fail: the limit was checked above and the source list holds no duplicates.
        for (const auto& set : m_sets)
            clone->RegisterAnimationSet(set.Get());
        for (size_t i = 0; i < m_tracks.size() && i < clone->m_tracks.size(); ++i)
        {
            // mapped stays false in the clone, so its tracks look up their animations at its first
            // output update.
            clone->m_tracks[i].desc = m_tracks[i].desc;
            clone->m_tracks[i].set = m_tracks[i].set;
        }
        clone->m_time = m_time;
        clone->m_priorityBlend = m_priorityBlend;
        *out = clone;
        return D3D_OK;
    }
}

// A failed allocation of the object gives null rather than an exception, so the caller then finds
// a null controller along with E_OUTOFMEMORY.
HRESULT D3DXCreateAnimationController(UINT maxNumAnimationOutputs, UINT maxNumAnimationSets, UINT maxNumTracks,
                                      UINT maxNumEvents, ID3DXAnimationController** controller)
{
    if (!controller)
        return D3DERR_INVALIDCALL;
    *controller = new (std::nothrow)
        platform::anim::AnimationController(maxNumAnimationOutputs, maxNumAnimationSets, maxNumTracks, maxNumEvents);
    return *controller ? D3D_OK : E_OUTOFMEMORY;
}
