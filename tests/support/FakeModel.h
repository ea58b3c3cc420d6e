// A model for the game's tests: a box in the world with a facing, an opacity, an id, a collision
// type, four animation tracks and named bones, behaving as the engine's models do for everything
// the game reads back. Made by FakeEngine::CreateModel (then the engine's box world traces it while
// it lives) or directly by a test.
#pragma once

#include "interface/IModel.h"

#include <map>
#include <string>
#include <vector>

class FakeEngine;

class FakeModel : public Vandrel::IModel
{
public:
    // A name beginning with '*' is a brush model.
    FakeModel(std::string name, int id, FakeEngine* engine = nullptr);
    ~FakeModel() override;
    FakeModel(const FakeModel&) = delete;
    FakeModel& operator=(const FakeModel&) = delete;

    const std::string& Name() const { return m_name; }
    D3DXVECTOR3 Mins() const { return m_position - m_extents; }
    D3DXVECTOR3 Maxs() const { return m_position + m_extents; }
    // Box that FitExtentsToMesh takes, as the model's mesh would give it.
    void SetMeshBounds(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs) { m_meshMins = mins; m_meshMaxs = maxs; }
    // Named bones for GetBonePosition and GetBoneBox; FindBoneTouching answers the set name.
    void SetBone(const std::string& name, const D3DXVECTOR3& position, const Vandrel::OrientedBox& box);
    // FindBoneTouching answers this name whatever the box; with none set, it answers the first
    // bone (by name) whose box's axis-aligned bounds overlap those of the box.
    void SetTouchingBone(const std::string& name) { m_touchingBone = name; }
    // Length the tracks report for an animation set (kTrackLength for the others).
    void SetAnimationLength(const std::string& name, double seconds) { m_lengths[name] = seconds; }

    struct Track
    {
        std::string animation;
        float speed = 0.0f;
        float weight = 0.0f;
        double position = 0.0;
        bool enable = false;
    };
    const Track& GetTrack(UINT track) const { return m_tracks[track]; }
    // Keyed events in the order they were keyed ("speed 0 1.5 at 2"), with their handles from 1.
    const std::vector<std::string>& KeyedEvents() const { return m_events; }
    const std::vector<IModel*>& Attached() const { return m_attached; }

    const D3DXMATRIX* GetWorldMatrix() override { return &m_world; }
    const D3DXVECTOR3* GetPosition() override { return &m_position; }
    void SetPosition(const D3DXVECTOR3& position) override;
    const D3DXVECTOR3* GetExtents() override { return &m_extents; }
    void SetExtents(const D3DXVECTOR3& extents) override { m_extents = extents; }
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
    double GetTime() override { return m_time; }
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

    String FindBoneTouching(const Vandrel::OrientedBox& box) override;
    const Vandrel::OrientedBox* GetBoneBox(String bone) override;
    int GetCollisionType() override { return m_collisionType; }
    void SetCollisionType(int type) override { m_collisionType = type; }
    void AttachModel(const char* bone, IModel* child) override { m_attached.push_back(child); }
    void DetachModel(IModel* child) override;

    // Animation length the tracks report for any animation name (seconds).
    static constexpr double kTrackLength = 1.0;
    static constexpr UINT kTracks = 4;

private:
    D3DXEVENTHANDLE Key(const std::string& event);
    template <typename T>
    HRESULT SetTrackField(UINT track, T Track::*field, T value);

    std::string m_name;
    int m_id;
    FakeEngine* m_engine;
    D3DXVECTOR3 m_position{0, 0, 0};
    D3DXVECTOR3 m_extents{0, 0, 0};
    D3DXVECTOR3 m_forward{1, 0, 0};
    D3DXVECTOR3 m_left{0, 1, 0};
    D3DXVECTOR3 m_up{0, 0, 1};
    D3DXVECTOR3 m_meshMins{-8, -8, -32};
    D3DXVECTOR3 m_meshMaxs{8, 8, 32};
    D3DXMATRIX m_world;
    BYTE m_alpha = 255;
    int m_collisionType = 0;
    double m_time = 0.0;
    Track m_tracks[kTracks];
    std::vector<std::string> m_events;   // a removed event leaves an empty entry
    struct Bone
    {
        D3DXVECTOR3 position;
        Vandrel::OrientedBox box;
    };
    std::map<std::string, Bone> m_bones;
    std::string m_touchingBone;
    std::map<std::string, double> m_lengths;
    std::vector<IModel*> m_attached;
};
