/*
 * Checks the built-in character profiles and the clearing of a profile. Profiles are looked up by
 * type, and a lookup finds nothing until LoadDefaults has filled the set. The expected values sit
 * in one table of rows, and what a row doesn't list is expected to be zero, apart from a minimum
 * speed shared by the four types.
 */
#include "combat/CharacterProfiles.h"

#include <gtest/gtest.h>

TEST(CharacterProfiles, TheFourBuiltInTypes)
{
    CharacterProfiles profiles;
    // An empty set gives null even for type 0, so callers have to test the result.
    EXPECT_EQ(profiles.Find(0), nullptr);
    profiles.LoadDefaults();
    struct Row
    {
        int type, hitPoints, energy, xpReward, voice;
        float animSpeed, damageFactor, maxSpeed, acceleration, jumpSpeed;
        int maxJumps, extraLimit;
    };
    // The rows are not sorted by type, which is harmless because each is looked up by its own type
    // value.
    const Row rows[] = {
        {0, 800, 500, 666, VOICE_Female, 1.0f, 1.0f, 333.0f, 600.0f, 650.0f, 2, 2},
        {3, 120, 100, 15, VOICE_Male, 1.0f, 0.9f, 200.0f, 450.0f, 700.0f, 1, 1},
        {1, 300, 300, 85, VOICE_Male, 0.8f, 1.85f, 150.0f, 300.0f, 400.0f, 1, 0},
        {2, 150, 100, 50, VOICE_Male, 1.25f, 0.4f, 400.0f, 750.0f, 850.0f, 2, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        const CharacterProfileData* p = profiles.Find(row.type);
        // Stops the test on null, since the lines below dereference the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_type, row.type);
        EXPECT_EQ(p->m_stats.m_hitPoints, row.hitPoints);
        // One number serves both fields: a profile starts with full hit points, and likewise with
        // full energy.
        EXPECT_EQ(p->m_stats.m_maxHitPoints, row.hitPoints);
        EXPECT_EQ(p->m_stats.m_energy, row.energy);
        EXPECT_EQ(p->m_stats.m_maxEnergy, row.energy);
        EXPECT_EQ(p->m_stats.m_xpReward, row.xpReward);
        EXPECT_EQ(p->m_voice, row.voice);
        EXPECT_EQ(p->m_animSpeed, row.animSpeed);
        EXPECT_EQ(p->m_damageFactor, row.damageFactor);
        EXPECT_EQ(p->m_params.m_minSpeed, 5.0f);
        EXPECT_EQ(p->m_params.m_maxSpeed, row.maxSpeed);
        EXPECT_EQ(p->m_params.m_acceleration, row.acceleration);
        EXPECT_EQ(p->m_params.m_jumpSpeed, row.jumpSpeed);
        EXPECT_EQ(p->m_params.m_maxJumps, row.maxJumps);
        EXPECT_EQ(p->m_params.m_extraLimit, row.extraLimit);
        // Everything else is zero: the combo length too (a character's own default is 1).
        EXPECT_EQ(p->m_stats.m_xp, 0u);
        EXPECT_EQ(p->m_stats.m_comboLength, 0);
        EXPECT_EQ(p->m_stats.m_attackIndex, 0);
        EXPECT_EQ(p->m_stats.m_lastVictim, nullptr);
        EXPECT_FALSE(p->m_stats.m_blocking);
        EXPECT_EQ(p->m_params.m_jumpsUsed, 0);
        EXPECT_EQ(p->m_params.m_stepTime, 0.0f);
        EXPECT_FALSE(p->m_params.m_driven);
        EXPECT_EQ(p->m_params.m_launchTime, 0.0f);
    }
    // Types just outside 0 to 3 give null rather than some fallback profile.
    EXPECT_EQ(profiles.Find(4), nullptr);
    EXPECT_EQ(profiles.Find(-1), nullptr);
}

TEST(CharacterProfiles, ClearProfileZeroesEveryField)
{
    CharacterProfileData profile;
    // Non-zero values are planted in the profile itself, in both nested structs and in an array
    // element, so a clear that misses one of these places shows.
    profile.m_type = 9;
    profile.m_stats.m_hitPoints = 5;
    profile.m_voice = 3;
    profile.m_params.m_maxSpeed = 100.0f;
    profile.m_params.m_launchTimer[2] = 1.0f;
    CharacterProfiles::ClearProfile(&profile);
    EXPECT_EQ(profile.m_type, 0);
    EXPECT_EQ(profile.m_stats.m_hitPoints, 0);
    EXPECT_EQ(profile.m_voice, 0);
    // Not set above: zero is required here whatever a newly built profile holds.
    EXPECT_EQ(profile.m_animSpeed, 0.0f);
    EXPECT_EQ(profile.m_params.m_maxSpeed, 0.0f);
    EXPECT_EQ(profile.m_params.m_maxJumps, 0);
    EXPECT_EQ(profile.m_params.m_launchTimer[2], 0.0f);
}
