/*
 * Holds named animations with scale, rotation and translation keys, and computes a pose from them
 * at a given time. The constructor builds the name index and takes the latest key time as the
 * period. A caller looks up an animation's index by name, wraps its running time with
 * GetPeriodicPosition and passes both to GetSRT, which interpolates between the keys around that
 * time. Keys must be sorted by time, since both the period and the search depend on it. A channel
 * without keys leaves the caller's value unchanged.
 */
#include "KeyframedAnimationSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::anim
{
    namespace
    {
        // The key pair around time t and the fraction between them.
        template <typename T>
        bool Bracket(const std::vector<Key<T>>& keys, double t, const T*& a, const T*& b, float& f)
        {
            if (keys.empty())
                return false;
            // Finds the first key later than t, so a time equal to a key belongs to the span that
            // starts there.
            const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                                [](double time, const Key<T>& k) { return time < k.time; });
            // Before the first key or from the last one on, the end value is held and both
            // pointers are the same.
            if (after == keys.begin())
            {
                a = b = &keys.front().value;
                f = 0.0f;
            }
            else if (after == keys.end())
            {
                a = b = &keys.back().value;
                f = 0.0f;
            }
            else
            {
                const Key<T>& k0 = *(after - 1);
                a = &k0.value;
                b = &after->value;
                // The divisor is above zero, as k0.time <= t < after->time. Keys at 0, 2 and 6
                // with t = 3 give the pair 2 and 6 and f = 1 / 4 = 0.25.
                f = float((t - k0.time) / (after->time - k0.time));
            }
            return true;
        }

        void SampleVector(const std::vector<Key<D3DXVECTOR3>>& keys, double t, D3DXVECTOR3* out)
        {
            const D3DXVECTOR3 *a, *b;
            float f;
            if (out && Bracket(keys, t, a, b, f))
                *out = *a + (*b - *a) * f;
        }
    }

    KeyframedAnimationSet::KeyframedAnimationSet(std::string name, std::vector<Animation> animations)
        : m_name(std::move(name)), m_animations(std::move(animations))
    {
        // Reads the members because the parameters have been moved from. If a name occurs twice,
        // emplace keeps the first index.
        for (UINT i = 0; i < m_animations.size(); ++i)
            m_indexOf.emplace(m_animations[i].name, i);
        for (const Animation& a : m_animations)
        {
            if (!a.scales.empty())
                m_period = std::max(m_period, a.scales.back().time);
            if (!a.rotations.empty())
                m_period = std::max(m_period, a.rotations.back().time);
            if (!a.translations.empty())
                m_period = std::max(m_period, a.translations.back().time);
        }
    }

    // Maps any position into the range from 0 up to but not including the period: with period 2, 5
    // gives 1, -0.5 gives 1.5 and 2 gives 0.
    DOUBLE KeyframedAnimationSet::GetPeriodicPosition(DOUBLE position)
    {
        if (m_period <= 0.0 || !std::isfinite(position))
            return 0.0;
        double p = std::fmod(position, m_period);
        // fmod keeps the sign of the position, so negative results are moved up by one period.
        if (p < 0.0)
            p += m_period;
        // Adding the period to a tiny negative remainder can round to the period itself, which
        // must count as 0.
        return p >= m_period ? 0.0 : p;
    }

    // The returned pointer refers to the set's own string, so the caller must not free it or use
    // it after the set is gone.
    HRESULT KeyframedAnimationSet::GetAnimationNameByIndex(UINT index, const char** name)
    {
        if (!name || index >= m_animations.size())
            return D3DERR_INVALIDCALL;
        *name = m_animations[index].name.c_str();
        return D3D_OK;
    }

    HRESULT KeyframedAnimationSet::GetAnimationIndexByName(const char* name, UINT* index)
    {
        if (!name || !index)
            return D3DERR_INVALIDCALL;
        const auto found = m_indexOf.find(name);
        if (found == m_indexOf.end())
            return D3DERR_NOTFOUND;
        *index = found->second;
        return D3D_OK;
    }

    // Does not wrap the position: a time at or past the last key gives that key's value, which
    // lets a caller pass the period itself to hold the final pose. Null outputs are skipped.
    HRESULT KeyframedAnimationSet::GetSRT(DOUBLE periodicPosition, UINT animation, D3DXVECTOR3* scale,
                                          D3DXQUATERNION* rotation, D3DXVECTOR3* translation)
    {
        if (animation >= m_animations.size())
            return D3DERR_INVALIDCALL;
        const Animation& a = m_animations[animation];
        SampleVector(a.scales, periodicPosition, scale);
        SampleVector(a.translations, periodicPosition, translation);
        const D3DXQUATERNION *q0, *q1;
        float f;
        if (rotation && Bracket(a.rotations, periodicPosition, q0, q1, f))
        {
            // Equal pointers mean a single key applies, so it is copied exactly and no slerp is
            // needed.
            if (q0 == q1)
                *rotation = *q0;
            else
                D3DXQuaternionSlerp(rotation, q0, q1, f);
        }
        return D3D_OK;
    }
}
