/*
 * Turns a constant table of fighter types into full profile records and finds them by type number.
 * LoadDefaults clears each record before copying its table row, so whatever the table lacks starts
 * at zero. Find returns a pointer into m_profiles, so it must not be kept across another
 * LoadDefaults, which may move the records.
 */
#include "combat/CharacterProfiles.h"

CharacterProfiles* g_CharacterProfiles = nullptr;

namespace
{
    struct BuiltInType
    {
        int type;
        int hitPoints, energy, xpReward, voice;
        float animSpeed, damageFactor;
        float minSpeed, maxSpeed, acceleration, jumpSpeed;
        int maxJumps, extraLimit;
    };

    // In the order they are added.
    const BuiltInType kBuiltInTypes[] = {
        {0, 800, 500, 666, VOICE_Female, 1.0f, 1.0f, 5.0f, 333.0f, 600.0f, 650.0f, 2, 2},
        {3, 120, 100, 15, VOICE_Male, 1.0f, 0.9f, 5.0f, 200.0f, 450.0f, 700.0f, 1, 1},
        {1, 300, 300, 85, VOICE_Male, 0.8f, 1.85f, 5.0f, 150.0f, 300.0f, 400.0f, 1, 0},
        {2, 150, 100, 50, VOICE_Male, 1.25f, 0.4f, 5.0f, 400.0f, 750.0f, 850.0f, 2, 1},
    };
}

// Writes the fields one by one because a local CharacterProfileData may start with indeterminate
// values. The result is only a base to fill in: its animation speed and damage factor are zero.
void CharacterProfiles::ClearProfile(CharacterProfileData* profile)
{
    profile->m_type = 0;
    profile->m_stats = ZeroCombatStats();
    profile->m_voice = 0;
    profile->m_animSpeed = 0.0f;
    profile->m_damageFactor = 0.0f;
    PhysicsParams& p = profile->m_params;
    p.m_minSpeed = p.m_maxSpeed = p.m_acceleration = p.m_stepTime = p.m_jumpSpeed = 0.0f;
    p.m_jumpsUsed = p.m_extraUsed = p.m_maxJumps = p.m_extraLimit = 0;
    p.m_driven = false;
    p.m_launchTime = 0.0f;
    for (float& t : p.m_launchTimer)
        t = 0.0f;
}

void CharacterProfiles::LoadDefaults()
{
    // Appends without clearing, so a second call would store each type twice; Find would still
    // return the earlier record.
    for (const BuiltInType& t : kBuiltInTypes)
    {
        CharacterProfileData profile;
        ClearProfile(&profile);
        profile.m_type = t.type;
        profile.m_stats.m_hitPoints = profile.m_stats.m_maxHitPoints = t.hitPoints;
        profile.m_stats.m_energy = profile.m_stats.m_maxEnergy = t.energy;
        profile.m_stats.m_xpReward = t.xpReward;
        profile.m_voice = t.voice;
        profile.m_animSpeed = t.animSpeed;
        profile.m_damageFactor = t.damageFactor;
        profile.m_params.m_minSpeed = t.minSpeed;
        profile.m_params.m_maxSpeed = t.maxSpeed;
        profile.m_params.m_acceleration = t.acceleration;
        profile.m_params.m_jumpSpeed = t.jumpSpeed;
        profile.m_params.m_maxJumps = t.maxJumps;
        profile.m_params.m_extraLimit = t.extraLimit;
        m_profiles.push_back(profile);
    }
}

const CharacterProfileData* CharacterProfiles::Find(int type) const
{
    // Compares m_type instead of indexing, because table order differs from type order: type 3
    // sits at index 1.
    for (const CharacterProfileData& profile : m_profiles)
        if (profile.m_type == type)
            return &profile;
    return nullptr;
}
