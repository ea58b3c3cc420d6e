// The fighting character shared by the player and the AI fighters: animation, movement from the
// game's input mask (turning, double jumps, air steering), attacks, dashes, blocking, hit sounds,
// its combat statistics and its combo machine.
#pragma once

#include "combat/CharAniController.h"
#include "combat/ComboMachine.h"
#include "combat/CombatInterface.h"
#include "combat/CombatStats.h"
#include "core/GameInputHandler.h"
#include "physics/MoveState.h"

#include <map>
#include <vector>

struct CharacterProfileData;

// Sound file name to the engine's sample index, shared by all characters.
using HitSoundTable = std::map<String, int>;
extern HitSoundTable* g_HitSoundTable;

float DegreesToRadians(float degrees);
bool NearlyEqual(float a, float b, float epsilon);
bool VecNearlyEqual(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float epsilon);

class Character : public CharAniController, public GameInputHandler, public CombatInterface, public IComboOwner
{
public:
    Character(String modelName, int id, const D3DXVECTOR3* origin, float angle);
    ~Character() override;

    void OnTouch(Entity* other) override {}
    void Update(float dt) override;
    void HandleInput(InputFlags flags, int mouseX, int mouseY) override;

    // Takes the type's statistics, voice, animation speed, damage factor and movement.
    void ApplyProfile(const CharacterProfileData& profile);

    bool StartAttack(AttackId id);
    bool TryDash(AttackId id);
    bool TryBlock(InputFlags flags);
    void SetBlocking(bool blocking) { m_stats.m_blocking = blocking; }
    bool IsBlocking() const { return m_stats.m_blocking; }
    // A one-shot animation runs or the character blocks.
    bool IsBusy() const { return !IsFinished() || IsBlocking(); }
    bool IsInHitPhase() const;

    void SetMoveState(MoveState state) { m_moveState = state; }
    // The physics world updates the move state in place.
    MoveState* GetMoveState() override { return &m_moveState; }
    bool IsAirborne() const override { return m_moveState > MS_Ground; }

    CombatStats& GetCombatStats() { return m_stats; }
    const CombatStats& GetCombatStats() const { return m_stats; }
    int GetHitPoints() const { return m_stats.m_hitPoints; }
    int GetMaxHitPoints() const { return m_stats.m_maxHitPoints; }
    int GetEnergy() const override { return m_stats.m_energy; }
    int GetMaxEnergy() const { return m_stats.m_maxEnergy; }
    float GetXP() const { return static_cast<float>(m_stats.m_xp); }
    int GetCombo() const { return m_stats.m_comboLength; }
    float GetTime() const { return m_totalTime; }
    float GetStepTime() const { return m_stepTime; }
    int GetVoice() const { return m_voice; }
    float GetAnimSpeed() const { return m_animSpeed; }
    float GetDamageFactor() const { return m_damageFactor; }
    ComboMachine& GetComboMachine() { return m_combo; }
    InputFlags GetLastInput() const { return m_lastInput; }
    // The victims of the last step's hits.
    const std::vector<Character*>& GetVictims() const { return m_victims; }
    // Forgets the victim wherever it is this character's last victim.
    void ForgetVictim(const Character* victim);

    // Every entity of the level.
    static const std::vector<Entity*>& GetEntityList();

    void PlayImpactSound(Character* victim);
    void PlayHurtVoice(Character* victim);
    void PlayDeathScream(Character* victim);
    void PlayMissSound();

    static constexpr int kVictimSlots = 32;
    static constexpr float kBlockReach = 75.0f;
    static constexpr float kMouseTurnScale = 1.0f / 2048.0f;
    static constexpr float kStrafeTurn = 25.0f / 2048.0f;
    static constexpr float kGroundDashSpeed = 800.0f;
    static constexpr float kGroundDashLift = 0.2f;
    static constexpr float kAirDashSpeed = 1500.0f;

protected:
    void UpdateMoveAnimation(InputFlags flags);

    InputFlags m_lastInput;
    float m_prevTime;
    float m_totalTime;
    float m_stepTime;
    MoveState m_moveState;
    std::vector<Character*> m_victims;
    int m_voice;
    float m_animSpeed;
    float m_damageFactor;
    CombatStats m_stats;
    ComboMachine m_combo;
};
