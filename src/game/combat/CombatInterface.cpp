/*
 * Runs one step of the owner's attack and applies its hits to other characters. ResolveAttack
 * leads: it takes the phase from the move's timeline, refreshes the striking boxes, extends the
 * trails and then walks the entity list. A victim in reach that a box touches passes through
 * CanHit, BuildHitRecord, the hit effects and ApplyHit, in that order. The boxes live in the
 * store's move record, so they must be refreshed for this owner before anything reads them. The
 * swing serial in the combat stats ties the steps of one swing together, for trails and for
 * repeated hits.
 */
#include "combat/CombatInterface.h"

#include "combat/AttackData.h"
#include "combat/Character.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
    // Each move has one volume set: its bone mask selects one limb.
    constexpr int kVolumeSets = 1;
    constexpr float kDeathPlayback = 0.75f;
    constexpr float kHitPlayback = 1.05f;
    constexpr double kDeathBlend = 0.25;
    constexpr double kHitBlend = 0.1;

    // The characters that no player drives.
    bool IsAIControlled(Character* character)
    {
        return dynamic_cast<Player*>(character) == nullptr;
    }

    // The position in the current animation, 0 to 1.
    double NormalisedTime(const Character* character)
    {
        const double length = character->GetAnimLength();
        // An animation without length counts as being at its start, which avoids a division by
        // zero.
        return length > 0.0 ? character->GetAnimTime() / length : 0.0;
    }

    // Transforms as a normal, so only the rotation acts and a translation in the matrix would be
    // ignored.
    D3DXVECTOR3 TurnDirection(const D3DXVECTOR3& direction, const D3DXMATRIX& rotation)
    {
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &direction, &rotation);
        return turned;
    }
}

D3DXMATRIX CombatInterface::HeadingRotation(Character* attacker)
{
    D3DXVECTOR3 facing, up;
    attacker->GetForward(&facing);
    attacker->GetUp(&up);
    // A facing a hair over unit length must not give acos a value beyond 1.
    const float cosine = std::max(-1.0f, std::min(1.0f, facing.x));
    // acos gives 0 to pi and cannot tell the two sides apart, so the sign comes from the facing's
    // y. With up at (0, 0, 1), a facing of (0, 1, 0) gives a quarter turn and (0, -1, 0) a quarter
    // turn the other way. The facing must be of unit length.
    float angle = std::acos(cosine);
    // (1, 0, 0) x facing has the facing's y as its z.
    if (facing.y < 0.0f)
        angle = -angle;
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &up, angle);
    return rotation;
}

unsigned CombatInterface::ResolveAttack(std::vector<HitRecord>* records, std::vector<Character*>* victims)
{
    unsigned n = 0;
    if (!m_owner)
        return 0;
    CombatStats& stats = m_owner->GetCombatStats();
    // An attack index of -1 becomes the largest unsigned value, for which the store returns null;
    // then only the clock advances and no hit is tested.
    CombatData* move = g_CombatActionStorage
                           ? g_CombatActionStorage->GetCombatData(static_cast<unsigned>(stats.m_attackIndex))
                           : nullptr;
    stats.m_attackClock += m_owner->GetStepTime();
    if (move)
    {
        stats.m_phase = move->m_timeline.GetPhase(NormalisedTime(m_owner));
        // The boxes must be fresh before the trails take their centres and before the victims are
        // tested against them.
        UpdateAttackVolumes(*move, move->m_boneMask, m_owner);
        if (g_CombatActionStorage->GetSwingTrails())
            UpdateTrails(*move, m_owner);
        // Comes after the trails, so an AI swing is still drawn when it may hit nothing.
        if (g_CombatActionStorage->GetAIHitsNothing() && IsAIControlled(m_owner))
            return 0;

        D3DXVECTOR3 position;
        m_owner->GetPosition(&position);
        for (Entity* entity : Character::GetEntityList())
        {
            Character* victim = dynamic_cast<Character*>(entity);
            if (!victim || victim == m_owner)
                continue;
            D3DXVECTOR3 other;
            victim->GetPosition(&other);
            const D3DXVECTOR3 between = other - position;
            Vandrel::OrientedBox box;
            // The cheap distance and phase tests come before the box search. CanHit stands last
            // because it spawns the block effect, which must appear only where a box has touched.
            // Phases 1 and 2 and the -1 of no segment lie below the range; 16 and 32 lie inside
            // it.
            if (!(D3DXVec3Length(&between) < kReach) || stats.m_phase < kFirstHitPhase ||
                stats.m_phase > kLastHitPhase || !CombatActionStorage::FindAttackVolume(&box, *move, victim->GetModel()) ||
                !CanHit(&box, m_owner, victim))
                continue;
            HitRecord hit;
            BuildHitRecord(&hit, *move, &box);
            if (g_CombatActionStorage->GetHitEffects())
                SpawnHitEffects(*move, hit, &box, m_owner, victim);
            ApplyHit(hit, *move, m_owner, victim);
            // The last element is never written: a vector of 4 takes three records, while n goes
            // on counting further hits. Adding to n rather than subtracting from the size keeps an
            // empty vector from wrapping round.
            if (records && n + 1 < records->size())
                (*records)[n] = hit;
            if (victims && n + 1 < victims->size())
                (*victims)[n] = victim;
            ++n;
        }
    }
    // ApplyHit sets the flag, and a step that gets here without a hit clears it.
    if (n == 0)
        stats.m_hitLanded = false;
    return n;
}

void CombatInterface::UpdateAttackVolumes(CombatData& move, int boneMask, Character* attacker)
{
    // The old boxes are kept before the new ones overwrite them, because BuildHitRecord derives
    // the swing's speed and direction from the difference.
    for (int set = 0; set < kVolumeSets; ++set)
        move.m_prevVolumes[set] = move.m_curVolumes[set];
    move.m_volumeSetCount = 0;
    Vandrel::IModel* model = attacker->GetModel();
    for (int limb = 0; limb < 4; ++limb)
    {
        // Each limb has three bits, of which the end bone's must be set for the limb to count.
        // Mask 24 has bits 3 and 4, so limb 1 yields 3 and the boxes are those of l_hand and
        // l_forearm.
        const int bits = (boneMask >> (3 * limb)) & 7;
        if (!(bits & 1))
            continue;
        // The records select one limb; a second has no set to go into.
        assert(move.m_volumeSetCount < kVolumeSets);
        if (move.m_volumeSetCount >= kVolumeSets)
            break;
        const int set = move.m_volumeSetCount;
        const int bones = (bits & 2) ? ((bits & 4) ? 3 : 2) : 1;
        move.m_volumeCounts[set] = 0;
        for (int bone = 0; bone < bones; ++bone)
        {
            // A missing model or bone still fills its place with an empty box, so box j stays bone
            // j of the limb.
            const Vandrel::OrientedBox* box = model ? model->GetBoneBox(g_BoneMaskNames[3 * limb + bone]) : nullptr;
            move.m_curVolumes[set][move.m_volumeCounts[set]++] = box ? *box : Vandrel::OrientedBox{};
        }
        move.m_volumeSetCount += 1;
    }
}

bool CombatInterface::CanHit(const Vandrel::OrientedBox* box, Character* attacker, Character* victim)
{
    if (IsAIControlled(attacker) && IsAIControlled(victim))
        return false;
    // A swing overlaps its victim for several steps; the serial that ApplyHit stored on the victim
    // keeps the later ones from hitting again.
    if (victim->GetCombatStats().m_hitBySerial == attacker->GetCombatStats().m_attackSerial)
        return false;
    if (victim->GetHitPoints() <= 0)
        return false;
    // A blocked hit stores no serial, so the same swing can spark again at the next step, or land
    // once the guard is down.
    if (victim->IsBlocking())
    {
        if (g_CombatActionStorage && g_CombatActionStorage->GetHitEffects())
        {
            D3DXVECTOR3 facing;
            attacker->GetForward(&facing);
            g_CombatActionStorage->SpawnHitEffect(box->centre, facing);
        }
        return false;
    }
    return true;
}

void CombatInterface::BuildHitRecord(HitRecord* out, const CombatData& move, const Vandrel::OrientedBox*)
{
    *out = HitRecord{};
    // Outside the knock-back phase the direction stays zero. The move gives it in the attacker's
    // frame, so it is turned to the attacker's heading.
    if (move.m_timeline.GetPhase(NormalisedTime(m_owner)) == kKnockbackPhase)
        out->m_knockback = TurnDirection(move.m_direction, HeadingRotation(m_owner));
    // Only the first box, the limb's end bone, is measured. A movement of (3, 0, 4) gives speed 5
    // and direction (0.6, 0, 0.8); without movement the direction stays zero and nothing is
    // divided by zero.
    const D3DXVECTOR3 moved = move.m_curVolumes[0][0].centre - move.m_prevVolumes[0][0].centre;
    out->m_swingSpeed = D3DXVec3Length(&moved);
    if (out->m_swingSpeed > 0.0f)
        out->m_swingDir = moved / out->m_swingSpeed;
    out->m_force = static_cast<float>(move.m_forceScale) * move.m_force;
    // The attack id indexes the attack table, so it is checked first; without a valid entry both
    // values stay 0.
    if (g_AttackData && move.m_attackId >= 0 && move.m_attackId < ATK_Count)
    {
        out->m_damage = g_AttackData[move.m_attackId].m_damage * move.m_damageScale;
        out->m_secondValue = g_AttackData[move.m_attackId].m_energyCost * move.m_secondScale;
    }
}

void CombatInterface::SpawnHitEffects(const CombatData& move, const HitRecord& hit, const Vandrel::OrientedBox* box,
                                      Character* attacker, Character*)
{
    if (!g_CombatActionStorage)
        return;
    const D3DXMATRIX rotation = HeadingRotation(attacker);
    for (const Vandrel::ParticleParams& definition : move.m_particles)
    {
        // The definition belongs to the move record and serves later hits too, so only a copy is
        // placed at the contact point.
        Vandrel::ParticleParams copy = definition;
        CombatActionStorage::InstantiateParticle(copy, hit.m_swingDir, definition, box->centre, rotation,
                                                 move.m_swingAligned);
        g_CombatActionStorage->AddEffect(0, &copy);
    }
}

void CombatInterface::ApplyHit(const HitRecord& hit, const CombatData& move, Character* attacker, Character* victim)
{
    CombatStats& a = attacker->GetCombatStats();
    CombatStats& v = victim->GetCombatStats();
    v.m_hitByAttack = a.m_attackId;
    v.m_hitBySerial = a.m_attackSerial;
    a.m_hitLanded = true;
    // Setting both times alike makes their difference zero at the hit; ResolveAttack then advances
    // only the clock.
    a.m_lastHitTime = a.m_attackClock = attacker->GetTime();
    a.m_lastVictim = victim;
    victim->AddImpulse(hit.m_knockback, hit.m_force);

    // The switch spares a player the loss of hit points only: impulse, combo count and reaction
    // still follow.
    const bool spared = g_CombatActionStorage && g_CombatActionStorage->GetPlayerTakesNoDamage();
    if (!(spared && dynamic_cast<Player*>(victim)))
    {
        // Formed in single precision and truncated: 10 x 1.85 takes 18, not 18.5 rounded.
        const float damage = static_cast<float>(hit.m_damage) * attacker->GetDamageFactor();
        v.m_hitPoints -= static_cast<int>(damage);
    }

    // The state must be read before the reaction below replaces it. A victim still reeling from an
    // earlier hit extends the combo, any other starts it at 1. Four hits in one combo add 0, 1, 3
    // and 6 experience, 10 in all.
    if (IsHitReactionState(victim->GetState()))
    {
        a.m_comboLength += 1;
        a.m_xp += ComboXP()(static_cast<unsigned>(a.m_comboLength));
    }
    else
        a.m_comboLength = 1;

    // Hit points may fall below zero. CanHit refuses victims without any left, so the reward is
    // not paid again for a body.
    if (v.m_hitPoints <= 0)
    {
        // Death ends the victim's swing as a reaction does.
        a.m_xp += static_cast<unsigned>(v.m_xpReward);
        v.m_attackIndex = -1;
        v.m_phase = 0;
        v.m_lastVictim = nullptr;
        victim->SetPlaybackSpeed(kDeathPlayback);
        victim->SetAnimation(AS_Death, true, kDeathBlend, 0.0, true);
        victim->SetTimeClamp(true, kDeathClamp);
    }
    else
    {
        // The reaction ends the victim's swing: it no longer hits, trails or sparks, and is in no
        // hit phase while it reels.
        v.m_attackIndex = -1;
        v.m_phase = 0;
        victim->SetPlaybackSpeed(kHitPlayback);
        victim->SetAnimation((move.m_hitFlags & 1) ? AS_HitLow : AS_HitHigh, true, kHitBlend, 0.0, true);
    }

    // The slide follows the attacker's facing, not the knock-back direction, so it also happens on
    // hits outside the knock-back phase and on a killing blow.
    D3DXVECTOR3 facing;
    attacker->GetForward(&facing);
    victim->SetMoveDirection(facing);
    victim->SetSpeed(kHitSlideSpeed);
}

void CombatInterface::UpdateTrails(const CombatData& move, Character* attacker)
{
    const double t = NormalisedTime(attacker);
    // Both ends of the trail window belong to it. Outside it neither trail rows nor swing sparks
    // are added.
    if (move.m_trailCount <= 0 || t < move.m_trailStart || t > move.m_trailEnd || !g_CombatActionStorage)
        return;
    // One segment per volume set; the records have one set.
    assert(move.m_trailCount <= kVolumeSets);
    const int count = std::min(move.m_trailCount, kVolumeSets);
    TrailSegment segments[kVolumeSets];
    for (int i = 0; i < count; ++i)
    {
        segments[i].m_count = move.m_volumeCounts[i];
        for (int j = 0; j < move.m_volumeCounts[i]; ++j)
            segments[i].m_points[j] = move.m_curVolumes[i][j].centre;
        // The serial makes the store extend this swing's trails rather than start new ones.
        segments[i].m_serial = attacker->GetCombatStats().m_attackSerial;
    }
    g_CombatActionStorage->AddTrails(attacker->GetCombatStats().m_attackSerial, segments,
                                     static_cast<unsigned>(count), move);
    g_CombatActionStorage->SpawnSwingParticles(move);
}
