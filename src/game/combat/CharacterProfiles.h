// The built-in character types: the player (0) and three kinds of AI fighter. A type fixes a
// character's starting statistics, voice, animation speed, damage factor and movement.
#pragma once

#include "combat/CombatStats.h"
#include "physics/PhysicsParams.h"

#include <vector>

// Bits of a character's voice.
enum CharacterVoice
{
    VOICE_Female = 1,
    VOICE_Male = 2,
};

struct CharacterProfileData
{
    int m_type;
    CombatStats m_stats;
    int m_voice;           // CharacterVoice bits
    float m_animSpeed;     // animation speed scale
    float m_damageFactor;  // factor on the damage of the character's hits
    PhysicsParams m_params;
};

class CharacterProfiles
{
public:
    CharacterProfiles() = default;
    ~CharacterProfiles() = default;

    // Appends the four built-in types.
    void LoadDefaults();
    static void ClearProfile(CharacterProfileData* profile);
    // The first record of the type, or null.
    const CharacterProfileData* Find(int type) const;

    static constexpr int kPlayerType = 0;

private:
    std::vector<CharacterProfileData> m_profiles;
};

extern CharacterProfiles* g_CharacterProfiles;
