/*
 * Keeps a model's placement, bones, animation tracks and keyed events in plain members, so that
 * what was set can be read back. The model joins its engine's live list when made and leaves it
 * when destroyed, so an engine passed in must outlive it. SetTime moves the enabled tracks, while
 * keyed events are only recorded as text and change no track. The track getters and setters here
 * check the track number before indexing.
 */
#include "FakeModel.h"

#include "FakeEngine.h"

#include <algorithm>
#include <cmath>

FakeModel::FakeModel(std::string name, int id, FakeEngine* engine)
    : m_name(std::move(name)), m_id(id), m_engine(engine)
{
    // D3DXMATRIX doesn't initialise itself, and SetPosition writes only the translation row.
    D3DXMatrixIdentity(&m_world);
    // A brush model keeps zero extents until they are set; an empty name counts as an ordinary
    // model.
    if (m_name.empty() || m_name[0] != '*')
    {
        m_extents = D3DXVECTOR3(8, 8, 32);
        SetForward(D3DXVECTOR3(1, 0, 0));
    }
    if (m_engine)
        m_engine->AddLiveModel(this);
}

FakeModel::~FakeModel()
{
    if (m_engine)
        m_engine->RemoveLiveModel(this);
}

void FakeModel::SetBone(const std::string& name, const D3DXVECTOR3& position, const Vandrel::OrientedBox& box)
{
    m_bones[name] = Bone{position, box};
}

void FakeModel::SetPosition(const D3DXVECTOR3& position)
{
    m_position = position;
    m_world._41 = position.x;
    m_world._42 = position.y;
    m_world._43 = position.z;
}

void FakeModel::FitExtentsToMesh()
{
    // Extents are half sizes, so only the mesh's size counts, not its centre: (0, 0, 0) to (16,
    // 16, 64) gives (8, 8, 32).
    m_extents = (m_meshMaxs - m_meshMins) * 0.5f;
}

void FakeModel::SetForward(const D3DXVECTOR3& direction)
{
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXVec3Normalize(&m_forward, &direction);
    D3DXVECTOR3 left;
    // Needs a direction that isn't vertical. A tilted one makes this product shorter than 1, hence
    // the second normalise: forward (0.6, 0, 0.8) gives (0, 0.6, 0), then left (0, 1, 0) and up
    // (-0.8, 0, 0.6).
    D3DXVec3Cross(&left, &up, &m_forward);
    D3DXVec3Normalize(&m_left, &left);
    D3DXVec3Cross(&m_up, &m_forward, &m_left);
}

const D3DXVECTOR3* FakeModel::GetBonePosition(String bone)
{
    static const D3DXVECTOR3 none(0, 0, 0);
    const auto found = m_bones.find(bone.ToStd());
    // The pointer leads into the map, so a later SetBone of the same name changes what it shows.
    // An unknown bone gives the shared zero, not null.
    return found == m_bones.end() ? &none : &found->second.position;
}

const Vandrel::OrientedBox* FakeModel::GetBoneBox(String bone)
{
    static const Vandrel::OrientedBox none{};
    const auto found = m_bones.find(bone.ToStd());
    return found == m_bones.end() ? &none : &found->second.box;
}

double FakeModel::GetTrackLength(UINT track)
{
    if (track >= kTracks || m_tracks[track].animation.empty())
        return 0.0;
    const auto found = m_lengths.find(m_tracks[track].animation);
    return found == m_lengths.end() ? kTrackLength : found->second;
}

namespace
{
    // Axis-aligned bounds of an oriented box; a box without size has none.
    bool Bounds(const Vandrel::OrientedBox& box, D3DXVECTOR3* mins, D3DXVECTOR3* maxs)
    {
        D3DXVECTOR3 half(0, 0, 0);
        const float sizes[3] = {box.extents.x, box.extents.y, box.extents.z};
        for (int i = 0; i < 3; ++i)
        {
            // Each axis adds its reach along x, y and z, whichever way it points: extents (8, 8,
            // 32) turned 45 degrees about z reach about 11.3 in x and y.
            half.x += std::fabs(box.axes[i].x) * sizes[i];
            half.y += std::fabs(box.axes[i].y) * sizes[i];
            half.z += std::fabs(box.axes[i].z) * sizes[i];
        }
        *mins = box.centre - half;
        *maxs = box.centre + half;
        return half.x > 0 || half.y > 0 || half.z > 0;
    }
}

String FakeModel::FindBoneTouching(const Vandrel::OrientedBox& box)
{
    if (!m_touchingBone.empty())
        return m_touchingBone.c_str();
    D3DXVECTOR3 mins, maxs;
    if (!Bounds(box, &mins, &maxs))
        return String();
    for (const auto& [name, bone] : m_bones)
    {
        D3DXVECTOR3 boneMins, boneMaxs;
        // Boxes that just touch count as overlapping, and bones whose box has no size are passed
        // over.
        if (Bounds(bone.box, &boneMins, &boneMaxs) && mins.x <= boneMaxs.x && boneMins.x <= maxs.x &&
            mins.y <= boneMaxs.y && boneMins.y <= maxs.y && mins.z <= boneMaxs.z && boneMins.z <= maxs.z)
            return name.c_str();
    }
    return String();
}

String FakeModel::GetTrackAnimation(UINT track)
{
    return track < kTracks ? String(m_tracks[track].animation.c_str()) : String();
}

void FakeModel::SetTrackAnimation(UINT track, String name)
{
    if (track < kTracks)
        m_tracks[track].animation = name.ToStd();
}

float FakeModel::GetTrackSpeed(UINT track) { return track < kTracks ? m_tracks[track].speed : 0.0f; }
float FakeModel::GetTrackWeight(UINT track) { return track < kTracks ? m_tracks[track].weight : 0.0f; }
double FakeModel::GetTrackPosition(UINT track) { return track < kTracks ? m_tracks[track].position : 0.0; }
bool FakeModel::GetTrackEnable(UINT track) { return track < kTracks && m_tracks[track].enable; }

// One range check for the four setters below; the member pointer picks the field.
template <typename T>
HRESULT FakeModel::SetTrackField(UINT track, T Track::*field, T value)
{
    if (track >= kTracks)
        return E_FAIL;
    m_tracks[track].*field = value;
    return S_OK;
}

HRESULT FakeModel::SetTrackSpeed(UINT track, float speed) { return SetTrackField(track, &Track::speed, speed); }
HRESULT FakeModel::SetTrackWeight(UINT track, float weight) { return SetTrackField(track, &Track::weight, weight); }
HRESULT FakeModel::SetTrackPosition(UINT track, double position) { return SetTrackField(track, &Track::position, position); }
HRESULT FakeModel::SetTrackEnable(UINT track, bool enable) { return SetTrackField(track, &Track::enable, enable); }

void FakeModel::SetTime(double time)
{
    // Time runs forward only; every enabled track advances by its speed.
    if (time < m_time)
        return;
    // Uses the old m_time, so it must run before the update below: from 1.0 to 1.5 at speed 2 adds
    // 1.0. Positions don't wrap at the track's length.
    for (Track& track : m_tracks)
        if (track.enable)
            track.position += (time - m_time) * track.speed;
    m_time = time;
}

HRESULT FakeModel::ResetTime()
{
    // Lets SetTime accept earlier times again; track positions stay as they are.
    m_time = 0.0;
    return S_OK;
}

D3DXEVENTHANDLE FakeModel::Key(const std::string& event)
{
    m_events.push_back(event);
    // The handle is the index plus one, which leaves 0 free to mean no event.
    return static_cast<D3DXEVENTHANDLE>(m_events.size());
}

D3DXEVENTHANDLE FakeModel::KeyTrackSpeed(UINT track, float speed, double start, double duration, D3DXTRANSITION_TYPE)
{
    // std::to_string writes six decimals, as in "speed 0 1.500000 at 2.000000 for 0.500000"; the
    // transition isn't recorded.
    return Key("speed " + std::to_string(track) + " " + std::to_string(speed) + " at " + std::to_string(start) +
               " for " + std::to_string(duration));
}

D3DXEVENTHANDLE FakeModel::KeyTrackWeight(UINT track, float weight, double start, double duration, D3DXTRANSITION_TYPE)
{
    return Key("weight " + std::to_string(track) + " " + std::to_string(weight) + " at " + std::to_string(start) +
               " for " + std::to_string(duration));
}

D3DXEVENTHANDLE FakeModel::KeyTrackPosition(UINT track, double position, double start)
{
    return Key("position " + std::to_string(track) + " " + std::to_string(position) + " at " + std::to_string(start));
}

D3DXEVENTHANDLE FakeModel::KeyTrackEnable(UINT track, bool enable, double start)
{
    return Key("enable " + std::to_string(track) + " " + (enable ? "1" : "0") + " at " + std::to_string(start));
}

HRESULT FakeModel::UnkeyEvent(D3DXEVENTHANDLE event)
{
    if (event == 0 || event > m_events.size() || m_events[event - 1].empty())
        return E_FAIL;
    // Emptied rather than erased, so later handles still match their entries; unkeying the same
    // handle twice fails.
    m_events[event - 1].clear();
    return S_OK;
}

void FakeModel::DetachModel(IModel* child)
{
    // Drops every entry for the child, even if it was attached more than once.
    m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), child), m_attached.end());
}
