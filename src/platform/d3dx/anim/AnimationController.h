// Inside the D3DX layer: the animation controller (behaviour documented in platform/d3dx9anim.h).
#pragma once

#include "../../core/ComObject.h"

#include "platform/d3dx9anim.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::anim
{
    // Mixes the animation sets on its tracks into memory registered by the caller. AdvanceTime
    // drives everything: it applies due events to the track descriptions, moves the track
    // positions and then writes the outputs. Setters only change state, which shows in the outputs
    // at the next AdvanceTime, even one with a delta of zero. The class does no locking of its
    // own.
    class AnimationController final : public ComObject<ID3DXAnimationController>
    {
    public:
        AnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents);

        UINT GetMaxNumAnimationOutputs() override { return m_maxOutputs; }
        UINT GetMaxNumAnimationSets() override { return m_maxSets; }
        // The track count is fixed at construction, so the vector's size is also the maximum.
        UINT GetMaxNumTracks() override { return UINT(m_tracks.size()); }
        UINT GetMaxNumEvents() override { return m_maxEvents; }

        HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                        D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override;
        HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override;
        HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override;
        UINT GetNumAnimationSets() override { return UINT(m_sets.size()); }
        HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override;
        HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) override;

        HRESULT AdvanceTime(DOUBLE timeDelta, ID3DXAnimationCallbackHandler* handler) override;
        HRESULT ResetTime() override;
        DOUBLE GetTime() override { return m_time; }

        HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override;
        HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override;
        HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override;
        HRESULT SetTrackSpeed(UINT track, FLOAT speed) override;
        HRESULT SetTrackWeight(UINT track, FLOAT weight) override;
        HRESULT SetTrackPosition(UINT track, DOUBLE position) override;
        HRESULT SetTrackEnable(UINT track, BOOL enable) override;
        HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) override;
        HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override;
        HRESULT SetPriorityBlend(FLOAT blendWeight) override;
        FLOAT GetPriorityBlend() override { return m_priorityBlend; }

        D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT newSpeed, DOUBLE startTime, DOUBLE duration,
                                      D3DXTRANSITION_TYPE transition) override;
        D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT newWeight, DOUBLE startTime, DOUBLE duration,
                                       D3DXTRANSITION_TYPE transition) override;
        D3DXEVENTHANDLE KeyTrackPosition(UINT track, DOUBLE newPosition, DOUBLE startTime) override;
        D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL newEnable, DOUBLE startTime) override;
        D3DXEVENTHANDLE KeyPriorityBlend(FLOAT newBlendWeight, DOUBLE startTime, DOUBLE duration,
                                         D3DXTRANSITION_TYPE transition) override;
        HRESULT UnkeyEvent(D3DXEVENTHANDLE event) override;
        HRESULT UnkeyAllTrackEvents(UINT track) override;
        HRESULT ValidateEvent(D3DXEVENTHANDLE event) override;
        HRESULT GetEventDesc(D3DXEVENTHANDLE event, D3DXEVENT_DESC* desc) override;

        HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                         ID3DXAnimationController** controller) override;

    private:

        // One named target. The pointers refer to the caller's memory, are not owned and may each
        // be null.
        struct Output
        {
            std::string name;
            D3DXMATRIX* matrix = nullptr;
            D3DXVECTOR3* scale = nullptr;
            D3DXQUATERNION* rotation = nullptr;
            D3DXVECTOR3* translation = nullptr;
            // The pose read at registration, used for a channel the playing animation leaves
            // unset.
            D3DXVECTOR3 restScale{1, 1, 1};
            D3DXQUATERNION restRotation{0, 0, 0, 1};
            D3DXVECTOR3 restTranslation{0, 0, 0};
        };

        // One playback slot. It holds its own reference to a set, apart from the controller's
        // list.
        struct Track
        {
            // A new track has low priority, weight 1, speed 1 and position 0, and is disabled
            // until SetTrackEnable, SetTrackDesc or an enable event turns it on.
            D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
            ComRef<ID3DXAnimationSet> set;
            std::vector<int> animationOf;   // per output: the set's animation index, -1 for none
            // False when animationOf may not fit the current set or output list; UpdateOutputs
            // then calls MapTrack before use.
            bool mapped = false;
        };

        // A keyed change that waits until start, runs for duration and is then removed from
        // m_events.
        struct Event
        {
            D3DXEVENTHANDLE handle;
            D3DXEVENT_TYPE type;
            UINT track;                  // UINT_MAX for priority-blend events
            // On the controller's clock, in the units of m_time. ResetTime shifts start, so it can
            // become negative.
            double start, duration;
            D3DXTRANSITION_TYPE transition;
            // Held as double for every event type; enable events use 1.0 and 0.0.
            double target;
            double from = 0.0;           // the value when the event started
            bool started = false;
            // Rises with each event keyed and settles which of two events with equal start wins.
            // Handles cannot do this, since they may wrap.
            uint64_t order;
        };

        // Runs change on the track; D3DERR_INVALIDCALL for a track out of range.
        template <typename Change>
        HRESULT OnTrack(UINT track, Change change)
        {
            if (track >= m_tracks.size())
                return D3DERR_INVALIDCALL;
            change(m_tracks[track]);
            return D3D_OK;
        }

        // Checks and stores an event for all the Key methods; returns 0 when it is refused.
        D3DXEVENTHANDLE AddEvent(D3DXEVENT_TYPE type, UINT track, double target, double start, double duration,
                                 D3DXTRANSITION_TYPE transition);
        // CurrentValue and SetValue read and write the one field that the event's type and track
        // select.
        double CurrentValue(const Event& e) const;
        void SetValue(const Event& e, double value);
        // Needs from to be filled in already, so callers use it on started events.
        double ValueAt(const Event& e, double time) const;
        // Starts, applies and retires the events due at time.
        void ApplyEvents(double time);
        // The speed the running speed event of a track gives at time (the current speed without one).
        float SpeedAt(UINT track, double time) const;
        // Fills animationOf by looking up each output's name in the track's set.
        void MapTrack(Track& track);
        void UpdateOutputs();

        UINT m_maxOutputs, m_maxSets, m_maxEvents;
        // Outputs are only appended, so an index stays valid; m_outputIndex and each track's
        // animationOf rely on that.
        std::vector<Output> m_outputs;
        // Each output's place in m_outputs by its name, so that registering does not grow with them.
        std::unordered_map<std::string, size_t> m_outputIndex;
        // In registration order, without duplicates.
        std::vector<ComRef<ID3DXAnimationSet>> m_sets;
        std::vector<Track> m_tracks;
        // Waiting and running events in no order of time; finished ones are erased and free their
        // place under m_maxEvents.
        std::vector<Event> m_events;
        // Advanced by AdvanceTime and set back to zero by ResetTime; track positions are kept
        // separately.
        double m_time = 0.0;
        // 0 gives the low-priority group, 1 the high-priority group; it matters only for outputs
        // that both groups animate.
        float m_priorityBlend = 0.0f;
        uint64_t m_nextOrder = 0;
    };
}
