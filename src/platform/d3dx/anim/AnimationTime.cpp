// The controller's clock: keyed track events, track positions and the blended outputs.
#include "AnimationController.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace platform::anim
{
    namespace
    {
        // Used as the track index of priority-blend events. It lies outside the track range, so
        // CurrentValue and SetValue must test for it before indexing m_tracks.
        constexpr UINT kBlendTrack = UINT_MAX;
        // Times closer than this count as equal, so that steps adding up to an event's time reach it.
        constexpr double kTimeEpsilon = 1e-9;

        // Shared by all controllers, so a handle from one does not match an event of another until
        // the counter wraps. It is atomic because controllers may be used on different threads.
        std::atomic<D3DXEVENTHANDLE> g_nextHandle{1};
    }

    D3DXEVENTHANDLE AnimationController::AddEvent(D3DXEVENT_TYPE type, UINT track, double target, double start,
                                                  double duration, D3DXTRANSITION_TYPE transition)
    {
        // Finished events no longer count towards the limit. A start in the past is accepted: the
        // event is applied at the next AdvanceTime. The finite checks keep NaN and infinity out of
        // the time comparisons that choose the steps.
        if ((track != kBlendTrack && track >= m_tracks.size()) || m_events.size() >= m_maxEvents ||
            !std::isfinite(start) || !std::isfinite(duration) || duration < 0.0 ||
            transition > D3DXTRANSITION_EASEINEASEOUT)
            return 0;
        D3DXEVENTHANDLE handle = g_nextHandle++;
        // 0 reports failure to the caller, so it is skipped when the counter wraps.
        if (handle == 0)
            handle = g_nextHandle++;
        m_events.push_back(Event{handle, type, track, start, duration, transition, target, 0.0, false, m_nextOrder++});
        return handle;
    }

    D3DXEVENTHANDLE AnimationController::KeyTrackSpeed(UINT track, FLOAT newSpeed, DOUBLE startTime, DOUBLE duration,
                                                       D3DXTRANSITION_TYPE transition)
    {
        return AddEvent(D3DXEVENT_TRACKSPEED, track, newSpeed, startTime, duration, transition);
    }

    D3DXEVENTHANDLE AnimationController::KeyTrackWeight(UINT track, FLOAT newWeight, DOUBLE startTime,
                                                        DOUBLE duration, D3DXTRANSITION_TYPE transition)
    {
        return AddEvent(D3DXEVENT_TRACKWEIGHT, track, newWeight, startTime, duration, transition);
    }

    D3DXEVENTHANDLE AnimationController::KeyTrackPosition(UINT track, DOUBLE newPosition, DOUBLE startTime)
    {
        // A position change is a jump: with duration 0 the event takes its target and finishes in
        // the same ApplyEvents call.
        return AddEvent(D3DXEVENT_TRACKPOSITION, track, newPosition, startTime, 0.0, D3DXTRANSITION_LINEAR);
    }

    D3DXEVENTHANDLE AnimationController::KeyTrackEnable(UINT track, BOOL newEnable, DOUBLE startTime)
    {
        return AddEvent(D3DXEVENT_TRACKENABLE, track, newEnable ? 1.0 : 0.0, startTime, 0.0, D3DXTRANSITION_LINEAR);
    }

    D3DXEVENTHANDLE AnimationController::KeyPriorityBlend(FLOAT newBlendWeight, DOUBLE startTime, DOUBLE duration,
                                                          D3DXTRANSITION_TYPE transition)
    {
        return AddEvent(D3DXEVENT_PRIORITYBLEND, kBlendTrack, newBlendWeight, startTime, duration, transition);
    }

    // Removes the event but leaves the value it has reached, so a fade cancelled halfway stays
    // halfway.
    HRESULT AnimationController::UnkeyEvent(D3DXEVENTHANDLE event)
    {
        for (size_t i = 0; i < m_events.size(); ++i)
            if (m_events[i].handle == event)
            {
                m_events.erase(m_events.begin() + long(i));
                return D3D_OK;
            }
        return E_FAIL;
    }

    HRESULT AnimationController::UnkeyAllTrackEvents(UINT track)
    {
        // The range check also refuses UINT_MAX, so priority-blend events cannot be removed
        // through here.
        if (track >= m_tracks.size())
            return D3DERR_INVALIDCALL;
        std::erase_if(m_events, [track](const Event& e) { return e.track == track; });
        return D3D_OK;
    }

    // An event is valid while it waits or runs; once finished it has been erased and its handle
    // fails.
    HRESULT AnimationController::ValidateEvent(D3DXEVENTHANDLE event)
    {
        for (const Event& e : m_events)
            if (e.handle == event)
                return D3D_OK;
        return E_FAIL;
    }

    HRESULT AnimationController::GetEventDesc(D3DXEVENTHANDLE event, D3DXEVENT_DESC* desc)
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        for (const Event& e : m_events)
            if (e.handle == event)
            {
                *desc = D3DXEVENT_DESC{};
                desc->Type = e.type;
                desc->Track = e.track;
                desc->StartTime = e.start;
                desc->Duration = e.duration;
                desc->Transition = e.transition;
                // The target goes to the field that suits the type; speed, weight and blend
                // targets all go out through Weight. Track is UINT_MAX for a priority-blend event.
                if (e.type == D3DXEVENT_TRACKPOSITION)
                    desc->Position = e.target;
                else if (e.type == D3DXEVENT_TRACKENABLE)
                    desc->Enable = e.target != 0.0;
                else
                    desc->Weight = float(e.target);
                return D3D_OK;
            }
        return E_FAIL;
    }

    double AnimationController::CurrentValue(const Event& e) const
    {
        if (e.track == kBlendTrack)
            return m_priorityBlend;
        const D3DXTRACK_DESC& d = m_tracks[e.track].desc;
        switch (e.type)
        {
        case D3DXEVENT_TRACKSPEED: return d.Speed;
        case D3DXEVENT_TRACKWEIGHT: return d.Weight;
        case D3DXEVENT_TRACKPOSITION: return d.Position;
        default: return d.Enable ? 1.0 : 0.0;
        }
    }

    void AnimationController::SetValue(const Event& e, double value)
    {
        if (e.track == kBlendTrack)
        {
            m_priorityBlend = float(value);
            return;
        }
        D3DXTRACK_DESC& d = m_tracks[e.track].desc;
        switch (e.type)
        {
        case D3DXEVENT_TRACKSPEED: d.Speed = float(value); break;
        case D3DXEVENT_TRACKWEIGHT: d.Weight = float(value); break;
        case D3DXEVENT_TRACKPOSITION: d.Position = value; break;
        default: d.Enable = value != 0.0 ? TRUE : FALSE; break;
        }
    }

    // The event's value at time, measured from its start. From 0 to 10 with start 0 and duration
    // 4, time 1 gives f = 0.25: linear yields 2.5, while easing turns f into 0.0625 * 2.5 =
    // 0.15625 and yields 1.5625.
    double AnimationController::ValueAt(const Event& e, double time) const
    {
        // The end gives the exact target, free of rounding, and a zero duration never reaches the
        // division below.
        if (e.duration <= 0.0 || time + kTimeEpsilon >= e.start + e.duration)
            return e.target;
        // An event counts as due up to kTimeEpsilon before its start, where the fraction would be
        // slightly negative.
        double f = std::clamp((time - e.start) / e.duration, 0.0, 1.0);
        if (e.transition == D3DXTRANSITION_EASEINEASEOUT)
            f = f * f * (3.0 - 2.0 * f);
        return e.from + (e.target - e.from) * f;
    }

    // Works in three passes: pick one event per track and type, apply it, then erase what is over.
    // The picks are indices into m_events, so nothing may be erased before the last pass.
    void AnimationController::ApplyEvents(double time)
    {
        // The governing event of each (track, type): the latest start at or before time, then the
        // one keyed last.
        std::vector<size_t> governing;
        for (size_t i = 0; i < m_events.size(); ++i)
        {
            const Event& e = m_events[i];
            // The tolerance matters for summed steps: ten steps of 0.1 add up to just under 1.0,
            // yet an event at 1.0 must start then.
            if (e.start > time + kTimeEpsilon)
                continue;
            auto same = std::find_if(governing.begin(), governing.end(), [&](size_t g) {
                return m_events[g].track == e.track && m_events[g].type == e.type;
            });
            // With starts 1 and 3 both due, the event at 3 governs; with equal starts, the one
            // with the higher order does.
            if (same == governing.end())
                governing.push_back(i);
            else if (e.start > m_events[*same].start ||
                     (e.start == m_events[*same].start && e.order > m_events[*same].order))
                *same = i;
        }
        std::vector<D3DXEVENTHANDLE> finished;
        for (size_t g : governing)
        {
            Event& e = m_events[g];
            // from is read once, before SetValue changes the field. Reading it again on later
            // calls would make the transition start over from its own results.
            if (!e.started)
            {
                e.started = true;
                e.from = CurrentValue(e);
            }
            SetValue(e, ValueAt(e, time));
            // The target has just been written, so the event can go and the field keeps that
            // value. Handles are collected because indices shift during the erase.
            if (time + kTimeEpsilon >= e.start + e.duration)
                finished.push_back(e.handle);
        }
        // Events displaced by a later one are finished as well.
        std::erase_if(m_events, [&](const Event& e) {
            // Events still to come are kept whatever the two lists say.
            if (e.start > time + kTimeEpsilon)
                return false;
            if (std::find(finished.begin(), finished.end(), e.handle) != finished.end())
                return true;
            return std::none_of(governing.begin(), governing.end(),
                                [&](size_t g) { return m_events[g].handle == e.handle; });
        });
    }

    // Lets AdvanceTime look ahead to the end of a segment without changing the track. Waiting
    // events are left out, since a change that begins at the segment's end must not affect the
    // segment before it.
    float AnimationController::SpeedAt(UINT track, double time) const
    {
        const Event* running = nullptr;
        for (const Event& e : m_events)
            if (e.track == track && e.type == D3DXEVENT_TRACKSPEED && e.started &&
                (!running || e.start > running->start || (e.start == running->start && e.order > running->order)))
                running = &e;
        return running ? float(ValueAt(*running, time)) : m_tracks[track].desc.Speed;
    }

    // Splits the step at each event start and end, so the result does not skip changes inside a
    // long step. With speed 1, a step from 0 to 1 and an enable event at 0.4, the track stands
    // still until 0.4 and then moves 0.6.
    HRESULT AnimationController::AdvanceTime(DOUBLE timeDelta, ID3DXAnimationCallbackHandler*)
    {
        // Written as a negated comparison so that NaN is refused along with negative deltas.
        if (!(timeDelta >= 0.0) || !std::isfinite(timeDelta))
            return D3DERR_INVALIDCALL;
        const double begin = m_time, end = m_time + timeDelta;
        // Picks up events due at the current time, including those keyed since the last call, so
        // the first segment begins with the right speeds. With a delta of zero this is the only
        // event pass.
        ApplyEvents(begin);
        double at = begin;
        while (at < end)
        {
            // The next event start or end after now, within the step.
            double next = end;
            for (const Event& e : m_events)
            {
                // Times within the tolerance of now were handled by the last ApplyEvents. Leaving
                // them out makes each pass move forward, so the loop ends.
                if (e.start > at + kTimeEpsilon && e.start < next)
                    next = e.start;
                // Ends count for started events only; a waiting event first makes a stop at its
                // start, and its end is considered after that.
                if (e.started && e.start + e.duration > at + kTimeEpsilon && e.start + e.duration < next)
                    next = e.start + e.duration;
            }
            for (UINT t = 0; t < m_tracks.size(); ++t)
            {
                D3DXTRACK_DESC& d = m_tracks[t].desc;
                // Moves by the mean of the speeds at both ends of the segment, which is exact for
                // a linear change: from speed 1 to 3 over 2 units, the track advances 2 * (1 + 3)
                // * 0.5 = 4. Disabled tracks keep their position.
                if (d.Enable)
                    d.Position += (next - at) * (double(d.Speed) + double(SpeedAt(t, next))) * 0.5;
            }
            at = next;
            // Must follow the position update, because it overwrites the speeds that the finished
            // segment started with.
            ApplyEvents(at);
        }
        m_time = end;
        UpdateOutputs();
        return D3D_OK;
    }

    // Moves the clock to zero without disturbing the schedule: at time 3, an event at 5 moves to
    // 2, and a running one that began at 2 moves to -1. Track positions stay as they are.
    HRESULT AnimationController::ResetTime()
    {
        for (Event& e : m_events)
            e.start -= m_time;
        m_time = 0.0;
        return D3D_OK;
    }

    void AnimationController::MapTrack(Track& track)
    {
        // Sized to the output list even without a set, so each output index is valid; -1 marks
        // outputs that the set does not animate.
        track.animationOf.assign(m_outputs.size(), -1);
        if (track.set)
            for (size_t o = 0; o < m_outputs.size(); ++o)
            {
                UINT index;
                if (SUCCEEDED(track.set->GetAnimationIndexByName(m_outputs[o].name.c_str(), &index)))
                    track.animationOf[o] = int(index);
            }
        track.mapped = true;
    }

    // Samples the active tracks for each output, averages them by weight within each priority
    // group, blends the two groups and writes the result to the caller's memory.
    void AnimationController::UpdateOutputs()
    {
        struct Blend
        {
            D3DXVECTOR3 scale{0, 0, 0}, translation{0, 0, 0};
            D3DXQUATERNION rotation{0, 0, 0, 0};
            float weight = 0.0f;
        };
        struct Sample
        {
            Track* track;
            double position;
        };
        std::vector<Sample> active;
        for (Track& t : m_tracks)
        {
            // The negated test also drops a NaN weight. Every weight summed later is thus above
            // zero, which the divisions rely on.
            if (!t.desc.Enable || !(t.desc.Weight > 0.0f) || !t.set)
                continue;
            if (!t.mapped)
                MapTrack(t);
            const double period = t.set->GetPeriod();
            // A stopped track at or past the end holds the last pose. With period 2 and position
            // 2, wrapping would give 0 and show the first pose instead; a moving track does wrap.
            const double position = t.desc.Speed == 0.0f && t.desc.Position >= period
                                        ? period
                                        : t.set->GetPeriodicPosition(t.desc.Position);
            active.push_back(Sample{&t, position});
        }
        // With nothing playing, the outputs keep what was last written rather than returning to
        // the rest pose.
        if (active.empty())
            return;
        for (size_t o = 0; o < m_outputs.size(); ++o)
        {
            Output& out = m_outputs[o];
            // Index 0 collects the low-priority tracks, index 1 the high-priority ones.
            Blend groups[2];
            for (const Sample& s : active)
            {
                const int animation = s.track->animationOf[o];
                if (animation < 0)
                    continue;
                // Preset to the rest pose because GetSRT may leave a channel without keys
                // untouched.
                D3DXVECTOR3 scale = out.restScale, translation = out.restTranslation;
                D3DXQUATERNION rotation = out.restRotation;
                s.track->set->GetSRT(s.position, UINT(animation), &scale, &rotation, &translation);
                Blend& b = groups[s.track->desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0];
                const float w = s.track->desc.Weight;
                // q and -q are the same rotation, but summed as numbers they cancel. Turning each
                // sample to the side of the running sum keeps the average meaningful.
                if (b.weight > 0.0f && D3DXQuaternionDot(&b.rotation, &rotation) < 0.0f)
                    rotation = -rotation;
                b.scale += scale * w;
                b.translation += translation * w;
                b.rotation += rotation * w;
                b.weight += w;
            }
            // No active track animates this output, so its memory is left alone.
            if (groups[0].weight <= 0.0f && groups[1].weight <= 0.0f)
                continue;
            for (Blend& b : groups)
                if (b.weight > 0.0f)
                {
                    // Turns the sums into averages: scale 2 at weight 1 and 4 at weight 3 give 14
                    // / 4 = 3.5. Weights need not add up to 1. The rotation sum is scaled to unit
                    // length instead, as the slerp and matrix below expect.
                    b.scale /= b.weight;
                    b.translation /= b.weight;
                    D3DXQuaternionNormalize(&b.rotation, &b.rotation);
                }
            // With just one group present its pose is used in full and the priority blend plays no
            // part.
            Blend result = groups[0].weight > 0.0f ? groups[0] : groups[1];
            if (groups[0].weight > 0.0f && groups[1].weight > 0.0f)
            {
                // For example, a low x of 2 and a high x of 6 with a blend of 0.25 give 3.
                const float f = std::clamp(m_priorityBlend, 0.0f, 1.0f);
                result.scale = groups[0].scale + (groups[1].scale - groups[0].scale) * f;
                result.translation = groups[0].translation + (groups[1].translation - groups[0].translation) * f;
                D3DXQuaternionSlerp(&result.rotation, &groups[0].rotation, &groups[1].rotation, f);
            }
            if (out.matrix)
            {
                D3DXMATRIX s, r;
                D3DXMatrixScaling(&s, result.scale.x, result.scale.y, result.scale.z);
                D3DXMatrixRotationQuaternion(&r, &result.rotation);
                // Scale is applied before rotation, as D3DX uses row vectors. Translation then
                // goes straight into the fourth row, so it is neither scaled nor rotated.
                D3DXMatrixMultiply(out.matrix, &s, &r);
                out.matrix->_41 = result.translation.x;
                out.matrix->_42 = result.translation.y;
                out.matrix->_43 = result.translation.z;
            }
            if (out.scale)
                *out.scale = result.scale;
            if (out.rotation)
                *out.rotation = result.rotation;
            if (out.translation)
                *out.translation = result.translation;
        }
    }
}
