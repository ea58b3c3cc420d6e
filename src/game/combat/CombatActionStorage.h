// The game's combat store: the built-in move records, the hit sounds, the live hit effects and
// swing trails, the swing counter and the combat switches.
#pragma once

#include "combat/CombatData.h"

#include "interface/IModel.h"

#include <list>
#include <vector>

class CombatActionStorage
{
public:
    CombatActionStorage();
    // Live effects and trails stay: the entity handler and the engine own them.
    ~CombatActionStorage();
    CombatActionStorage(const CombatActionStorage&) = delete;
    CombatActionStorage& operator=(const CombatActionStorage&) = delete;

    // The six built-in moves, then the hit sounds.
    void BuildCombatData();
    void LoadHitSounds();

    int GetCombatDataCount() const { return static_cast<int>(m_moves.size()); }
    // Null when the index is not below the count (so -1 gives null).
    CombatData* GetCombatData(unsigned index);
    // Index of the first record for the attack, or -1.
    int IndexOfAttack(AttackId attack) const;
    // The first record playing that animation set (exact name): its index or -1, or the record or null.
    int IndexOfAnimation(const String& animation) const;
    CombatData* FindCombatData(const String& animation);
    int NextAttackSerial() { return ++m_swingCounter; }

    // Kind 0: data is a ParticleParams, made into a particle system the entity handler steps;
    // kind 1: data is a TrailSet, kept until its trails have faded. Null data does nothing.
    void AddEffect(int kind, const void* data);
    // Two bursts where a blocked hit struck.
    void SpawnHitEffect(const D3DXVECTOR3& contact, const D3DXVECTOR3& direction);
    // Extends the trails of the swing with that serial, or starts them.
    void AddTrails(int attackSerial, const TrailSegment* segments, unsigned count, const CombatData& move);
    // A short spark at each current striking box of the move.
    void SpawnSwingParticles(const CombatData& move);
    // Places a copy p of the move's particle definition d at a hit: contact point, particle
    // count, and directions by the swing or the attacker's heading rotation.
    static void InstantiateParticle(Vandrel::ParticleParams& p, const D3DXVECTOR3& swingDir,
                                    const Vandrel::ParticleParams& d, const D3DXVECTOR3& contact,
                                    const D3DXMATRIX& heading, bool aligned);
    // The first current box of the move that touches a bone of the victim's model, copied to out.
    static Vandrel::OrientedBox* FindAttackVolume(Vandrel::OrientedBox* out, const CombatData& move,
                                                  Vandrel::IModel* victim);

    // Retires finished hit effects and faded trails; once per game step.
    void Update(float dt);
    // At a level load: forgets the hit effects (the entity handler deletes them).
    void ClearEffects() { m_effects.clear(); }

    unsigned ComboExperience(unsigned hits) const { return m_comboXP(hits); }
    const HitSoundSet& GetHitSounds() const { return m_hitSounds; }
    const std::list<Vandrel::IParticleSystem*>& GetEffects() const { return m_effects; }
    const std::list<TrailSet>& GetTrailSets() const { return m_trailSets; }

    // The combat switches.
    bool GetAIHitsNothing() const { return m_aiHitsNothing; }                     // "oekfend"
    void SetAIHitsNothing(bool on) { m_aiHitsNothing = on; }
    bool GetPlayerTakesNoDamage() const { return m_playerTakesNoDamage; }         // "ycjrnxkhjmsa"
    void SetPlayerTakesNoDamage(bool on) { m_playerTakesNoDamage = on; }
    bool GetSwingTrails() const { return m_swingTrails; }
    void SetSwingTrails(bool on) { m_swingTrails = on; }
    bool GetHitEffects() const { return m_hitEffects; }
    void SetHitEffects(bool on) { m_hitEffects = on; }

private:
    std::list<Vandrel::IParticleSystem*> m_effects;
    std::list<TrailSet> m_trailSets;
    ComboXP m_comboXP;
    HitSoundSet m_hitSounds;
    std::vector<CombatData> m_moves;
    int m_swingCounter;

    bool m_aiHitsNothing;
    bool m_playerTakesNoDamage;
    bool m_swingTrails;
    bool m_hitEffects;
};

// Made by Game::Init, null before and after.
extern CombatActionStorage* g_CombatActionStorage;
