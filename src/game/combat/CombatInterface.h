// The combat part of a character: each step it finds whom the running attack hits (striking bone
// boxes against the other characters' bone boxes) and applies the hits.
#pragma once

#include "combat/CombatData.h"

#include "interface/OrientedBox.h"

#include "platform/d3dx9math.h"

#include <vector>

class Character;
struct CombatData;

// One landed hit.
struct HitRecord
{
    float m_force;             // impulse speed given to the victim
    D3DXVECTOR3 m_knockback;   // impulse direction; only hits in the knock-back phase have one
    float m_swingSpeed;        // how far the first striking box moved since the previous step
    D3DXVECTOR3 m_swingDir;
    int m_unused[2];
    int m_damage;
    int m_secondValue;
};

class CombatInterface
{
public:
    // Timeline phases in which an attack hits; the knock-back phase also pushes the victim.
    static constexpr int kFirstHitPhase = 5;
    static constexpr int kLastHitPhase = 63;
    static constexpr int kKnockbackPhase = AttackPhase::kKnockback;
    // Only characters closer than this are tested.
    static constexpr float kReach = 75.0f;
    // The victim slides away at this speed.
    static constexpr float kHitSlideSpeed = 75.0f;
    // The killing blow holds the death pose from here.
    static constexpr double kDeathClamp = 1.36;

    // The hit test of one step: the number of characters hit. When given, the first size - 1
    // records and victims are stored.
    unsigned ResolveAttack(std::vector<HitRecord>* records, std::vector<Character*>* victims);

    void UpdateAttackVolumes(CombatData& move, int boneMask, Character* attacker);
    bool CanHit(const Vandrel::OrientedBox* box, Character* attacker, Character* victim);
    void BuildHitRecord(HitRecord* out, const CombatData& move, const Vandrel::OrientedBox* box);
    void SpawnHitEffects(const CombatData& move, const HitRecord& hit, const Vandrel::OrientedBox* box,
                         Character* attacker, Character* victim);
    void ApplyHit(const HitRecord& hit, const CombatData& move, Character* attacker, Character* victim);
    void UpdateTrails(const CombatData& move, Character* attacker);

    // The rotation about the attacker's up vector that turns +X into its facing.
    static D3DXMATRIX HeadingRotation(Character* attacker);

protected:
    CombatInterface() : m_owner(nullptr) {}
    ~CombatInterface() = default;

    Character* m_owner;
};
