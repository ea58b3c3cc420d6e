/*
 * Turns input flags and attack requests into movement, animation and hits for one character.
 * HandleInput stores the flags and sets the move direction; Update advances the animation first,
 * picks the movement animation from the stored flags, then resolves the attack and plays sounds
 * for the characters hit. StartAttack sets the stats and playback that later updates work from.
 * The characters share one hit sound table, built when a constructor finds none, and a list of
 * live instances that keeps victim pointers from outliving their targets.
 */
#include "combat/Character.h"

#include "combat/AttackData.h"
#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include "platform/crt.h"

#include <algorithm>
#include <cmath>
#include <iostream>

HitSoundTable* g_HitSoundTable = nullptr;

namespace
{
    constexpr int kSoundVolume = 100;
    constexpr double kMoveBlend = 0.25;
    constexpr double kBlockBlend = 0.15;
    // The jump pose is held this far into the "jump" set while airborne.
    constexpr double kJumpPose = 0.08;
    constexpr float kJumpPoseSpeed = 0.1f;

    // Every live character, so a removed one can be forgotten as anyone's last victim.
    std::vector<Character*>& LiveCharacters()
    {
        static std::vector<Character*> live;
        return live;
    }

    void BuildHitSoundTable()
    {
        g_HitSoundTable = new HitSoundTable();
        if (!g_CombatActionStorage)
            return;
        const HitSoundSet& set = g_CombatActionStorage->GetHitSounds();
        for (const std::vector<String>* list : {&set.m_impacts, &set.m_voices, &set.m_misses})
            for (const String& name : *list)
                (*g_HitSoundTable)[name] = g_Engine->LoadSound("Sounds/" + name, true, false);
    }

    // The table's sample for the name at index of the list; nothing when either is missing.
    void PlayFromList(const std::vector<String>& list, unsigned index, Vandrel::IModel* at)
    {
        if (!g_HitSoundTable || index >= list.size())
            return;
        const auto found = g_HitSoundTable->find(list[index]);
        if (found != g_HitSoundTable->end())
            g_Engine->PlaySound(found->second, kSoundVolume, at);
    }

    const char* Side(const Character* character)
    {
        return dynamic_cast<const Player*>(character) ? "player" : "fighter";
    }

    // A random index in [first, last) of the voice list.
    unsigned PickInRange(unsigned first, unsigned last)
    {
        // For [4, 7) this is rand() % 3 + 4, giving 4 to 6; the test keeps an empty range from a
        // modulo by zero.
        return last > first ? static_cast<unsigned>(rand()) % (last - first) + first : last;
    }
}

float DegreesToRadians(float degrees)
{
    return D3DXToRadian(degrees);
}

bool NearlyEqual(float a, float b, float epsilon)
{
    // Both bounds are exclusive, so an epsilon of 0 matches nothing, not even equal values.
    return b - epsilon < a && a < b + epsilon;
}

bool VecNearlyEqual(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float epsilon)
{
    return NearlyEqual(a.x, b.x, epsilon) && NearlyEqual(a.y, b.y, epsilon) && NearlyEqual(a.z, b.z, epsilon);
}

Character::Character(String modelName, int id, const D3DXVECTOR3* origin, float angle)
    : CharAniController(modelName, id, origin, angle), m_lastInput(InputFlags(0)), m_prevTime(0.0f),
      m_totalTime(0.0f), m_stepTime(0.0f), m_moveState(MS_Ground), m_voice(VOICE_Male), m_animSpeed(1.0f),
      m_damageFactor(1.0f), m_stats(ZeroCombatStats()), m_combo(ATK_Idle)
{
    m_stats.m_hitPoints = m_stats.m_maxHitPoints = 150;
    m_stats.m_energy = m_stats.m_maxEnergy = 100;
    m_stats.m_xpReward = 666;
    m_stats.m_comboLength = 1;
    SetModel(GetModel());
    SetAnimation(AS_Idle, false, kMoveBlend, 0.0, false);
    SetSpeedScale(1.0f);
    m_owner = this;
    m_combo.SetOwner(this);
    if (!g_HitSoundTable)
        BuildHitSoundTable();
    m_victims.assign(kVictimSlots, nullptr);
    LiveCharacters().push_back(this);
}

Character::~Character()
{
    std::vector<Character*>& live = LiveCharacters();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (Character* other : live)
        other->ForgetVictim(this);
    if (GetModel())
        g_Engine->DetachSounds(GetModel());
}

void Character::ForgetVictim(const Character* victim)
{
    if (m_stats.m_lastVictim == victim)
        m_stats.m_lastVictim = nullptr;
    // The slots are nulled, not erased, so the list keeps its size. The address is only compared,
    // never followed, because the victim is being destroyed.
    std::replace(m_victims.begin(), m_victims.end(), const_cast<Character*>(victim), static_cast<Character*>(nullptr));
}

void Character::ApplyProfile(const CharacterProfileData& profile)
{
    SetSpeedScale(profile.m_animSpeed);
    // Replaces the whole stats block, so hit points, energy and the last victim start again from
    // the profile's values.
    m_stats = profile.m_stats;
    m_voice = profile.m_voice;
    m_animSpeed = profile.m_animSpeed;
    m_damageFactor = profile.m_damageFactor;
    SetParams(&profile.m_params);
}

const std::vector<Entity*>& Character::GetEntityList()
{
    static const std::vector<Entity*> none;
    return g_EntityHandler ? g_EntityHandler->GetEntities() : none;
}

bool Character::IsInHitPhase() const
{
    return m_stats.m_phase >= kFirstHitPhase && m_stats.m_phase <= kLastHitPhase && !IsFinished();
}

void Character::Update(float dt)
{
    m_stepTime = dt;
    m_prevTime = m_totalTime;
    m_totalTime += dt;
    CharAniController::Update(dt);
    // Runs after the clock has moved, so a one-shot state that has just ended can already give way
    // to movement in this step.
    UpdateMoveAnimation(m_lastInput);

    const unsigned hits = ResolveAttack(nullptr, &m_victims);
    const unsigned recorded = std::min<unsigned>(hits, kVictimSlots - 1);
    for (unsigned i = 0; i < recorded; ++i)
    {
        Character* victim = m_victims[i];
        if (!victim)
            continue;
        std::cout << "Hit: " << Side(this) << ' ' << AttackName(m_stats.m_attackId) << " on " << Side(victim) << ", "
                  << victim->GetHitPoints() << " hit points left, combo " << m_stats.m_comboLength << std::endl;
        if (victim->GetHitPoints() <= 0)
            std::cout << "Fallen: " << Side(victim) << std::endl;
        PlayImpactSound(victim);
        // Remainders 0 and 1 of five: about two hits in five are voiced.
        if (rand() % 5 <= 1)
            PlayHurtVoice(victim);
        if (victim->GetHitPoints() <= 0)
            PlayDeathScream(victim);
    }
    OnTouch(m_stats.m_lastVictim);
}

// Turns the character, starts jumps and sets m_moveDir. m_driven starts out true and is cleared
// when the character is busy or, where steering is possible, when no direction is held.
void Character::HandleInput(InputFlags input, int mouseX, int)
{
    uint32_t flags = input;
    const uint32_t oldInput = m_lastInput;
    m_params.m_driven = true;
    m_lastInput = InputFlags((flags & INPUT_DIRECTIONS) | (oldInput & INPUT_JUMP));

    if (!IsInHitPhase())
    {
        // A positive mouseX gives a negative yaw. With INPUT_STRAFE the side keys add to the turn,
        // mirrored when moving backward.
        float yaw = -static_cast<float>(mouseX) * kMouseTurnScale;
        if (flags & INPUT_STRAFE)
        {
            const bool backward = (flags & INPUT_DOWNISH) != 0;
            if (flags & INPUT_RIGHTISH)
                yaw += backward ? kStrafeTurn : -kStrafeTurn;
            else if (flags & INPUT_LEFTISH)
                yaw += backward ? -kStrafeTurn : kStrafeTurn;
        }
        Turn(yaw);
    }

    if (IsBusy())
    {
        // m_lastInput loses its jump bit here, so a jump key held through the busy time counts as
        // a new press afterwards.
        m_params.m_driven = false;
        m_lastInput = InputFlags(flags & INPUT_DIRECTIONS);
        return;
    }

    if ((flags & INPUT_JUMP) && m_params.m_jumpsUsed < m_params.m_maxJumps)
    {
        // Holding the key does not repeat the jump; the bit has to be absent from the previous
        // input.
        if (!(oldInput & INPUT_JUMP))
        {
            m_moveDir = D3DXVECTOR3(0, 0, 0);
            Jump(m_params);
            m_moveState = MS_Jump;
            TickLaunchTimer(0.0f, 0.001f);
            m_params.m_jumpsUsed += 1;
        }
    }
    else
        flags &= ~uint32_t(INPUT_JUMP);

    // In the air the direction changes only while the jump flag has survived the test above. With
    // m_maxJumps 2, holding the key steers after the first jump, but after the second one just in
    // the step that starts it.
    const bool steering = (flags & INPUT_JUMP) && m_params.m_jumpsUsed <= m_params.m_maxJumps;
    if (!IsAirborne() || steering)
    {
        if (flags & INPUT_DIRECTIONS)
        {
            // The facing projected into the ground plane, and the side direction in that plane.
            const D3DXVECTOR3 n = m_groundNormal;
            // For a level ground normal (0, 0, 1) and the facing (1, 0, 0), side is (0, -1, 0),
            // the character's right. Turning the normal by -90 degrees about it gives (1, 0, 0)
            // again; on a slope the result follows the slope.
            D3DXVECTOR3 side;
            D3DXVec3Cross(&side, &m_forward, &n);
            D3DXVec3Normalize(&side, &side);
            D3DXMATRIX turn;
            D3DXMatrixRotationAxis(&turn, &side, -D3DX_PI / 2.0f);
            D3DXVECTOR3 fwd;
            D3DXVec3TransformNormal(&fwd, &n, &turn);

            m_moveDir = D3DXVECTOR3(0, 0, 0);
            if (flags & INPUT_UPISH)
                m_moveDir += fwd;
            else if (flags & INPUT_DOWNISH)
                m_moveDir -= fwd;
            // With INPUT_STRAFE the side keys act through the yaw above, not as sideways movement.
            if (!(flags & INPUT_STRAFE))
            {
                if (flags & INPUT_LEFTISH)
                    m_moveDir -= side;
                else if (flags & INPUT_RIGHTISH)
                    m_moveDir += side;
            }
        }
        else
            m_params.m_driven = false;
    }
    m_lastInput = InputFlags(flags & (INPUT_DIRECTIONS | INPUT_JUMP));
}

void Character::UpdateMoveAnimation(InputFlags flags)
{
    // Hit reactions, death and attacks are numbered from AS_HitHigh up and are left to play on.
    if (GetState() >= AS_HitHigh)
        return;
    if (IsAirborne())
    {
        SetAnimation(AS_Jump, false, kMoveBlend, 0.0, false);
        if (GetModel())
        {
            GetModel()->SetTrackPosition(GetTrack(), kJumpPose);
            GetModel()->SetTrackSpeed(GetTrack(), kJumpPoseSpeed);
        }
        SetBlocking(false);
    }
    else if (!TryBlock(flags))
    {
        AnimState state = AS_Idle;
        if (flags & INPUT_UPISH)
            state = AS_RunForward;
        else if (flags & INPUT_DOWNISH)
            state = AS_RunBack;
        else if (flags & INPUT_LEFT)
            state = AS_WalkLeft;
        else if (flags & INPUT_RIGHT)
            state = AS_WalkRight;
        SetAnimation(state, false, kMoveBlend, 0.0, false);
    }
    m_stats.m_attackIndex = -1;
}

// Blocking is decided anew on each call: just a Player moving backward blocks, and only while
// another character within kBlockReach is in an attack state.
bool Character::TryBlock(InputFlags flags)
{
    bool blocking = false;
    if (dynamic_cast<Player*>(this) && (flags & INPUT_DOWNISH))
    {
        for (Entity* entity : GetEntityList())
        {
            Character* other = dynamic_cast<Character*>(entity);
            if (!other || other == this)
                continue;
            const D3DXVECTOR3 between = other->m_position - m_position;
            if (D3DXVec3Length(&between) < kBlockReach && IsAttackState(other->GetState()))
            {
                SetAnimation(AS_Block, false, kBlockBlend, 0.0, false);
                blocking = true;
            }
        }
    }
    SetBlocking(blocking);
    return blocking;
}

bool Character::StartAttack(AttackId id)
{
    // Tried before the chain-time test, so a dash cuts into an attack at once. Other attacks wait
    // while the character is busy: with m_chainTime 0.4, a request at 0.3 is refused and one at
    // 0.4 goes through.
    const bool dashed = TryDash(id);
    if (!dashed && IsBusy() && g_AttackData && m_stats.m_attackId >= 0 && m_stats.m_attackId < ATK_Count &&
        GetAnimTime() < g_AttackData[m_stats.m_attackId].m_chainTime)
        return false;

    const int index = g_CombatActionStorage ? g_CombatActionStorage->IndexOfAttack(id) : -1;
    const CombatData* move = g_CombatActionStorage ? g_CombatActionStorage->GetCombatData(index) : nullptr;
    m_stats.m_attackIndex = index;
    if (!move)
        return false;
    SetPlaybackSpeed(move->m_playbackSpeed);
    // Forced, since an attack that is still playing would refuse an ordinary request.
    SetAnimation(ActionToAnimation(id), true, move->m_blendTime, 0.0, true);
    // Clearing the flag and drawing a new serial make this a separate attack even when the same id
    // is repeated.
    m_stats.m_hitLanded = false;
    m_stats.m_attackSerial = g_CombatActionStorage->NextAttackSerial();
    m_stats.m_attackId = id;
    return true;
}

bool Character::TryDash(AttackId id)
{
    if (IsAirborne())
    {
        // Runs for any attack requested in the air, so even one that is then refused stops the
        // fall and the current impulse.
        m_fallSpeed = 0.0f;
        m_impulseDir = D3DXVECTOR3(0, 0, 0);
        if (id != ATK_AirDash)
            return false;
        m_fallSpeed = 0.0f;
        m_impulseDir = m_forward;
        m_impulseSpeed = kAirDashSpeed;
        return true;
    }
    m_impulseDir = D3DXVECTOR3(0, 0, 0);
    if (id != ATK_Dash)
        return false;
    m_fallSpeed = 0.0f;
    // The fixed upward part lifts the dash off the ground, so it is treated as a jump and uses one
    // up.
    m_impulseDir = D3DXVECTOR3(m_forward.x, m_forward.y, kGroundDashLift);
    m_impulseSpeed = kGroundDashSpeed;
    m_moveState = MS_Jump;
    m_params.m_jumpsUsed += 1;
    SetPlaybackSpeed(1.0f);
    SetAnimation(AS_Dash, true, kMoveBlend, 0.0, false);
    return true;
}

void Character::PlayImpactSound(Character* victim)
{
    if (!g_CombatActionStorage)
        return;
    const std::vector<String>& impacts = g_CombatActionStorage->GetHitSounds().m_impacts;
    if (!impacts.empty())
        PlayFromList(impacts, static_cast<unsigned>(rand()) % impacts.size(), victim->GetModel());
}

void Character::PlayHurtVoice(Character* victim)
{
    if (!g_CombatActionStorage || !(victim->GetVoice() & VOICE_Male))
        return;
    const HitSoundSet& set = g_CombatActionStorage->GetHitSounds();
    PlayFromList(set.m_voices, PickInRange(set.m_maleBegin, set.m_maleEnd), victim->GetModel());
}

void Character::PlayDeathScream(Character* victim)
{
    if (!g_CombatActionStorage)
        return;
    const HitSoundSet& set = g_CombatActionStorage->GetHitSounds();
    // The male bit is tested first and wins when both are set; with neither, nothing plays.
    if (victim->GetVoice() & VOICE_Male)
        PlayFromList(set.m_voices, PickInRange(set.m_maleBegin, set.m_maleEnd), victim->GetModel());
    else if (victim->GetVoice() & VOICE_Female)
        PlayFromList(set.m_voices, PickInRange(set.m_femaleBegin, set.m_femaleEnd), victim->GetModel());
}

void Character::PlayMissSound()
{
    if (!g_CombatActionStorage)
        return;
    const std::vector<String>& misses = g_CombatActionStorage->GetHitSounds().m_misses;
    // An empty list would make the modulo divide by zero. The miss is heard at the attacker,
    // whereas the other sounds play at the victim.
    if (!misses.empty())
        PlayFromList(misses, static_cast<unsigned>(rand()) % misses.size(), GetModel());
}
