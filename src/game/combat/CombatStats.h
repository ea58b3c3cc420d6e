// A fighter's combat statistics: life, energy, experience and the state of its current swing.
// The same block starts every character profile.
#pragma once

#include "combat/AttackId.h"

class Character;

struct CombatStats
{
    int m_hitPoints;
    int m_maxHitPoints;
    int m_energy;
    int m_maxEnergy;
    unsigned m_xp;
    int m_xpReward;            // gained by this character's killer
    int m_comboLength;
    int m_attackIndex;         // combat record of the running attack, -1 when none runs
    int m_phase;               // timeline phase of the running attack at the last step
    int m_attackSerial;        // number of the current swing, unique in the game
    AttackId m_attackId;
    int m_hitBySerial;         // swing number of the last hit taken
    AttackId m_hitByAttack;
    bool m_hitLanded;          // the current swing has hit someone
    float m_lastHitTime;
    float m_attackClock;       // less m_lastHitTime: the time since the last landed hit
    Character* m_lastVictim;
    bool m_blocking;
};

// Every field zero (null, false).
inline CombatStats ZeroCombatStats()
{
    CombatStats stats{};
    stats.m_attackId = ATK_Idle;
    stats.m_hitByAttack = ATK_Idle;
    return stats;
}
