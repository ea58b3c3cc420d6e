/*
 * Builds an attack's phase timeline and looks phases up in it, and turns a bone mask into the
 * names of the bones it selects.
 */
#include "combat/CombatData.h"

const char* const g_BoneMaskNames[kBoneMaskBits] = {
    "r_hand", "r_forearm", "r_upperarm", "l_hand", "l_forearm", "l_upperarm",
    "r_foot", "r_calf",    "r_thigh",    "l_foot", "l_calf",    "l_thigh",
};

void AttackTimeline::AddKey(double time, int phase, bool normalise)
{
    if (m_keys.empty())
        m_keys.push_back(0.0);
    m_keys.push_back(time);
    const int last = static_cast<int>(m_keys.size()) - 1;
    m_segments.push_back({phase, last - 1, last});
    if (!normalise)
        return;
    // Normalising rescales the keys already stored, so it belongs to the last call: keys 1, 2 and
    // 4 become 0.25, 0.5 and 1.
    double largest = 0.0;
    for (double key : m_keys)
        largest = key > largest ? key : largest;
    if (largest == 0.0)
        return;
    for (double& key : m_keys)
        key /= largest;
}

int AttackTimeline::GetPhase(double t) const
{
    for (const Segment& segment : m_segments)
        if (m_keys[segment.startKey] <= t && t < m_keys[segment.endKey])
            return segment.phase;
    return -1;
}

std::vector<String> BonesOfMask(int mask)
{
    std::vector<String> bones;
    // A limb ends at its first clear bit: mask 5 gives only r_hand.
    for (int limb = 0; limb < kBoneMaskBits; limb += 3)
        for (int part = 0; part < 3 && (mask & (1 << (limb + part))); ++part)
            bones.push_back(g_BoneMaskNames[limb + part]);
    return bones;
}
