/*
 * Builds the table of built-in moves with their timelines, striking bones and particle blocks, and
 * runs the short-lived effects that swings and hits leave behind. BuildCombatData fills m_moves
 * and the sound lists; the lookups hand out pointers into m_moves, which go stale at the next
 * build. Effects enter through AddEffect: particle systems are also registered with
 * g_EntityHandler, while trails are kept here, grouped by attack serial. Update must run
 * regularly, since it drops finished particle systems, ages the trails and deletes the faded ones.
 */
#include "combat/CombatActionStorage.h"

#include "core/GameGlobals.h"
#include "core/Vectors.h"
#include "entities/EntityHandler.h"
#include "entities/ParticlePresets.h"

#include "platform/crt.h"

#include <cassert>
#include <algorithm>

CombatActionStorage* g_CombatActionStorage = nullptr;

namespace
{
    using Vandrel::ParticleParams;

    const char* const kParticleTexture = "oparticle";

    struct Key
    {
        double time;
        int phase;
    };

    // One particle definition of a move; colours in 0..255.
    struct ParticleDefinition
    {
        int red, green, blue;
        // Used twice by ApplyDefinition, as the spiral factor and as the radius of the bounds.
        float radius;
        float pointSize;
        unsigned emitCount;
        unsigned maxParticles;
        float lifetime;
        int mode;
        // The sign carries a direction for swing-aligned moves in mode 3: InstantiateParticle
        // sends a negative spread against the swing and uses its absolute value. The 60 and -60
        // entries of punch2 thus make two opposite streams.
        float spread;
        D3DXVECTOR3 velocity;
        D3DXVECTOR3 acceleration;
    };

    struct MoveDefinition
    {
        const char* animation;
        AttackId attack;
        float playbackSpeed;
        int boneMask;
        int hitFlags;
        std::vector<Key> keys;
        // Need not have unit length, because BuildCombatData normalizes it; only the ratio of the
        // components matters. It must not be zero, which has no direction.
        D3DXVECTOR3 direction;
        float force;
        bool swingAligned;
        D3DXCOLOR trailColour;
        std::vector<ParticleDefinition> particles;
    };

    // The limbs that strike in the built-in moves.
    constexpr int kLeftFist = BoneBit::kLeftHand | BoneBit::kLeftForearm;
    constexpr int kRightArm = BoneBit::kRightHand | BoneBit::kRightForearm | BoneBit::kRightUpperArm;
    constexpr int kLeftShin = BoneBit::kLeftFoot | BoneBit::kLeftCalf;
    constexpr int kRightLeg = BoneBit::kRightFoot | BoneBit::kRightCalf | BoneBit::kRightThigh;
    constexpr int kLeftLeg = BoneBit::kLeftFoot | BoneBit::kLeftCalf | BoneBit::kLeftThigh;
    // Pins the combined masks to fixed numbers, so that renumbering a bone bit stops the build
    // instead of quietly changing which limb strikes. For example, 24 is 8 + 16, two bones, and 7
    // is 1 + 2 + 4, three bones, the most that BuildCombatData accepts for a move.
    static_assert(kLeftFist == 24 && kRightArm == 7 && kLeftShin == 1536 && kRightLeg == 448 && kLeftLeg == 3584);

    const D3DXCOLOR kBlue(0.0f, 106.0f / 255.0f, 136.0f / 255.0f, 1.0f);
    const D3DXCOLOR kRed(165.0f / 255.0f, 37.0f / 255.0f, 37.0f / 255.0f, 1.0f);

    std::vector<MoveDefinition> BuiltInMoves()
    {
        using namespace AttackPhase;
        const D3DXVECTOR3 fall98(0.0f, 0.0f, -98.0f);
        return {
            {"punch1", ATK_Jab, 1.5f, kLeftFist, 3,
             {{0.22, kStrike}, {0.533, kFollowThrough}}, D3DXVECTOR3(3.0f, 0.0f, 0.5f), 40.0f, false,
             kBlue,
             {{255, 255, 200, 200, 10, 10, 20, 0.2f, 4, 60, kZero, kZero},
              {255, 255, 200, 200, 10, 3, 8, 0.75f, 0, 80, kZero, kZero}}},
            {"punch2", ATK_ShortUppercut, 1.0f, kLeftFist, 3,
             {{0.235, kWindUp}, {0.341, kKnockback}, {0.55, kFollowThrough}, {0.633, kWindUp}},
             D3DXVECTOR3(0.000001f, 0.0f, 0.5f), 150.0f, true, kBlue,
             {{0, 106, 136, 200, 10, 35, 50, 0.25f, 4, 75, kZero, kZero},
              {171, 213, 215, 100, 10, 2, 5, 2.5f, 0, 50, kZero, kZero},
              {171, 213, 215, 300, 10, 2, 5, 4.0f, 3, 60, D3DXVECTOR3(200.0f, 0.0f, 0.0f), fall98},
              {171, 213, 215, 300, 10, 2, 5, 4.0f, 3, -60, D3DXVECTOR3(150.0f, 0.0f, 0.0f), fall98}}},
            {"punch4", ATK_Reverse, 1.0f, kRightArm, 3,
             {{0.263, kWindUp}, {0.3, kKnockback}, {0.48, kFollowThrough}, {0.6, kWindUp}},
             D3DXVECTOR3(1.5f, 0.0f, 0.5f), 450.0f, false, kBlue,
             {{218, 51, 0, 200, 10, 75, 100, 0.4f, 4, 90, kZero, kZero},
              {255, 255, 200, 200, 7, 15, 25, 0.5f, 0, 175, kZero, D3DXVECTOR3(0.0f, 0.0f, -10.0f)}}},
            {"kick1", ATK_SnapKick, 1.0f, kLeftShin, 3,
             {{0.169, kWindUp}, {0.23, kStrike}, {0.39, kFollowThrough}, {0.566, kWindUp}},
             D3DXVECTOR3(0.005f, 0.0f, 0.5f), 150.0f, true, kRed,
             {{165, 37, 37, 200, 10, 35, 50, 0.25f, 4, 75, kZero, kZero},
              {165, 37, 37, 200, 10, 5, 10, 1.0f, 3, 75, D3DXVECTOR3(100.0f, 0.0f, 0.0f), fall98}}},
            {"kick3", ATK_Roundhouse, 1.2f, kRightLeg, 2,
             {{0.3, kWindUp}, {0.375, kKnockback}, {0.54, kFollowThrough}, {0.7, kWindUp}},
             D3DXVECTOR3(0.0f, 0.45f, 0.25f), 150.0f, true, kRed,
             {{218, 51, 0, 100, 5, 3, 10, 1.5f, 0, 50, kZero, kZero},
              {165, 37, 37, 200, 10, 10, 15, 1.0f, 3, -50, D3DXVECTOR3(-150.0f, 0.0f, 0.0f), fall98},
              {165, 37, 37, 200, 10, 10, 15, 1.0f, 3, 50, D3DXVECTOR3(150.0f, 0.0f, 0.0f), fall98}}},
            {"kick4", ATK_SideKick, 1.0f, kLeftLeg, 3,
             {{0.121, kWindUp}, {0.223, kKnockback}, {0.42, kFollowThrough}, {0.566, kWindUp}},
             D3DXVECTOR3(2.0f, 0.0f, 0.5f), 350.0f, false, kRed,
             {{218, 51, 0, 200, 10, 75, 100, 0.3f, 4, 90, kZero, kZero},
              {165, 37, 37, 300, 10, 15, 20, 4.0f, 3, -150, D3DXVECTOR3(-300.0f, 0.0f, 0.0f),
               D3DXVECTOR3(0.0f, 0.0f, -50.0f)},
              {165, 37, 37, 300, 10, 5, 10, 4.0f, 3, -90, D3DXVECTOR3(200.0f, 0.0f, 0.0f),
               D3DXVECTOR3(0.0f, 0.0f, -35.0f)}}},
        };
    }

    // A definition written over the reused block: what it does not set stays from the last one.
    void ApplyDefinition(ParticleParams& block, const ParticleDefinition& d)
    {
        block.texture = kParticleTexture;
        block.interval = 0.01f;
        block.loopFlag = FALSE;
        block.windFlag = TRUE;
        block.wind = kZero;
        block.fadeFlag = TRUE;
        // Scales the table's 0..255 channels to the 0..1 range of D3DXCOLOR; 51 becomes 0.2. Alpha
        // is fixed at 1.
        block.colour = D3DXCOLOR(d.red / 255.0f, d.green / 255.0f, d.blue / 255.0f, 1.0f);
        block.spiralFactor = d.radius;
        block.bounds.radius = d.radius;
        block.pointSize = d.pointSize;
        block.emitCount = d.emitCount;
        block.maxParticles = d.maxParticles;
        block.lifetime = d.lifetime;
        block.mode = d.mode;
        block.spread = d.spread;
        block.velocity = d.velocity;
        block.acceleration = d.acceleration;
        // The axis is written for rings alone, so after the first ring definition the later blocks
        // of the build carry (1, 0, 0) too, whatever their mode.
        if (d.mode == ParticleParams::MODE_RING)
            block.axis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    }

    // A white one-shot burst of the store's texture at a point, without wind or motion.
    ParticleParams Burst(const D3DXVECTOR3& at, float radius, float pointSize, unsigned emitCount,
                         unsigned maxParticles, float lifetime)
    {
        // Starts from a blank block on each call, so nothing carries over from an earlier burst.
        // Callers set mode, spread, axis and motion afterwards.
        ParticleParams p = BlankParticleParams(kParticleTexture);
        p.spiralFactor = p.bounds.radius = radius;
        p.pointSize = pointSize;
        p.emitCount = emitCount;
        p.maxParticles = maxParticles;
        p.interval = 0.01f;
        p.lifetime = lifetime;
        p.windFlag = FALSE;
        p.position = p.bounds.centre = at;
        return p;
    }

    D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& rotation)
    {
        D3DXVECTOR3 out;
        // Transforms as a normal, so a translation in the matrix has no effect and only its upper
        // 3x3 part acts on the vector.
        D3DXVec3TransformNormal(&out, &v, &rotation);
        return out;
    }
}

CombatActionStorage::CombatActionStorage()
    : m_swingCounter(0), m_aiHitsNothing(false), m_playerTakesNoDamage(false), m_swingTrails(true),
      m_hitEffects(true)
{
}

CombatActionStorage::~CombatActionStorage() = default;

void CombatActionStorage::BuildCombatData()
{
    m_moves.clear();
    // Created once, outside the loop over the moves, because ApplyDefinition builds on the
    // previous contents. Each push_back stores a snapshot, so later changes do not reach particles
    // already added. Reordering moves or their particles can therefore change fields that a
    // definition leaves unset.
    ParticleParams block = BlankParticleParams(kParticleTexture);
    for (const MoveDefinition& definition : BuiltInMoves())
    {
        CombatData move;
        move.m_animation = definition.animation;
        move.m_attackId = definition.attack;
        move.m_playbackSpeed = definition.playbackSpeed;
        move.m_boneMask = definition.boneMask;
        move.m_hitFlags = definition.hitFlags;
        // The last key is marked by its position, so keys must be listed in their final order. For
        // punch1 the key at 0.22 gets false and the one at 0.533 gets true.
        for (size_t i = 0; i < definition.keys.size(); ++i)
            move.m_timeline.AddKey(definition.keys[i].time, definition.keys[i].phase, i + 1 == definition.keys.size());
        // For punch1, (3, 0, 0.5) has length of about 3.04 and becomes roughly (0.99, 0, 0.16).
        // The strength of the push is kept apart in m_force.
        D3DXVec3Normalize(&move.m_direction, &definition.direction);
        move.m_force = definition.force;
        move.m_swingAligned = definition.swingAligned;
        move.m_trailColour = definition.trailColour;
        for (const ParticleDefinition& particle : definition.particles)
        {
            ApplyDefinition(block, particle);
            move.m_particles.push_back(block);
        }
        // One volume set of at most ten boxes: a move strikes with one limb.
        assert(BonesOfMask(move.m_boneMask).size() <= 3 && move.m_trailCount <= 1);
        m_moves.push_back(move);
    }
    LoadHitSounds();
}

void CombatActionStorage::LoadHitSounds()
{
    // Starts from an empty set so that a rebuild does not append the voices a second time.
    m_hitSounds = HitSoundSet();
    m_hitSounds.m_impacts = {"HitBloody.wav", "HitBloody3.wav", "HitCrack2.wav", "HitPunch3.wav", "HitThud.wav"};
    std::vector<String>& voices = m_hitSounds.m_voices;
    // Both voice groups share one list, each marked by a half-open index range taken from the list
    // size before and after its loop. With four female and ten male names the ranges are [0, 4)
    // and [4, 14). A new name must go into the loop of its own group, or the ranges no longer
    // separate the voices.
    m_hitSounds.m_femaleBegin = static_cast<unsigned>(voices.size());
    for (const char* name : {"FemaleHitGrunt.wav", "FemaleHitGrunt2.wav", "FemaleScream2.wav", "FemaleScream3.wav"})
        voices.push_back(name);
    m_hitSounds.m_femaleEnd = m_hitSounds.m_maleBegin = static_cast<unsigned>(voices.size());
    for (const char* name : {"MaleHitGroan.wav", "MaleHitGroan2.wav", "MaleHitGrunt.wav", "MaleHitGrunt2.wav",
                             "MaleHitGrunt3.wav", "MaleHitPain.wav", "MaleHitPain2.wav", "MaleHitPain3.wav",
                             "MaleYell.wav", "MaleYellLong.wav"})
        voices.push_back(name);
    m_hitSounds.m_maleEnd = static_cast<unsigned>(voices.size());
    m_hitSounds.m_misses = {"HitHeavyMiss.wav", "HitSwingMiss.wav", "HitSwingMiss2.wav"};
}

CombatData* CombatActionStorage::GetCombatData(unsigned index)
{
    // The bounds check also serves failed lookups: -1 converted to unsigned is the largest value,
    // so it lies outside the table and gives null.
    return index < m_moves.size() ? &m_moves[index] : nullptr;
}

int CombatActionStorage::IndexOfAttack(AttackId attack) const
{
    for (size_t i = 0; i < m_moves.size(); ++i)
        if (m_moves[i].m_attackId == attack)
            return static_cast<int>(i);
    return -1;
}

int CombatActionStorage::IndexOfAnimation(const String& animation) const
{
    for (size_t i = 0; i < m_moves.size(); ++i)
        if (m_moves[i].m_animation == animation)
            return static_cast<int>(i);
    return -1;
}

CombatData* CombatActionStorage::FindCombatData(const String& animation)
{
    // An unknown animation passes -1 through the cast and comes back as null from GetCombatData.
    return GetCombatData(static_cast<unsigned>(IndexOfAnimation(animation)));
}

// The kind decides how the untyped pointer is read: 0 means ParticleParams, 1 means TrailSet. A
// mismatched pair would be undefined behaviour, as nothing checks it. Other kinds and null data
// are ignored.
void CombatActionStorage::AddEffect(int kind, const void* data)
{
    if (!data)
        return;
    if (kind == 0)
    {
        Vandrel::IParticleSystem* system = g_Engine->CreateParticleSystem();
        if (!system)
            return;
        system->SetParams(*static_cast<const ParticleParams*>(data));
        if (g_EntityHandler)
            g_EntityHandler->AddParticleSystem(system);
        else
        {
            // Nobody would step or delete it.
            delete system;
            return;
        }
        // Reached only once the handler has the system too, so every entry in m_effects was
        // registered there when it was added.
        m_effects.push_back(system);
    }
    else if (kind == 1)
        m_trailSets.push_back(*static_cast<const TrailSet*>(data));
}

// Leaves two bursts at the contact point: a brief ring around the hit direction, then longer-lived
// sparks thrown along it at 150 times its length, so a unit direction gives a speed of 150.
void CombatActionStorage::SpawnHitEffect(const D3DXVECTOR3& contact, const D3DXVECTOR3& direction)
{
    ParticleParams p = Burst(contact, 50.0f, 12.0f, 8, 10, 0.25f);
    p.mode = ParticleParams::MODE_RING;
    p.spread = 75.0f;
    p.axis = direction;
    AddEffect(0, &p);

    // The same block again as a few falling sparks.
    const ParticleParams ring = p;
    // Burst replaces the whole block, which is why the ring's axis is saved first and copied back.
    // Wind is switched on again for the same reason, as Burst turns it off.
    p = Burst(contact, 100.0f, 8.0f, 2, 4, 0.5f);
    p.axis = ring.axis;
    p.windFlag = TRUE;
    p.mode = 3;
    p.spread = 90.0f;
    p.velocity = direction * 150.0f;
    p.acceleration = D3DXVECTOR3(0.0f, 0.0f, -50.0f);
    AddEffect(0, &p);
}

void CombatActionStorage::SpawnSwingParticles(const CombatData& move)
{
    // Only the first volume set is used, and the stored count is capped so the loop cannot run
    // past its kMaxAttackVolumes boxes.
    const int count = std::min(move.m_volumeCounts[0], kMaxAttackVolumes);
    for (int j = 0; j < count; ++j)
    {
        ParticleParams p = Burst(move.m_curVolumes[0][j].centre, 50.0f, 20.0f, 1, 1, 0.4f);
        p.mode = 3;
        p.colour = move.m_trailColour;
        // A single box keeps the full colour and size, and skipping it avoids dividing by count -
        // 1 when that is zero.
        if (count > 1)
        {
            // Brightest and largest at the end bone.
            const float t = static_cast<float>(j) / static_cast<float>(count - 1);
            const D3DXCOLOR half = move.m_trailColour * 0.5f;
            // Blends from full to half colour along the limb. With three boxes t is 0, 0.5 and 1,
            // giving colour factors 1, 0.75 and 0.5 and point sizes 20, 15 and 10. Alpha is then
            // reset to 1, because the blend scales it as well.
            p.colour = move.m_trailColour * (1.0f - t) + half * t;
            p.colour.a = 1.0f;
            p.pointSize = (1.0f - t) * 20.0f + t * 10.0f;
        }
        AddEffect(0, &p);
    }
}

void CombatActionStorage::AddTrails(int attackSerial, const TrailSegment* segments, unsigned count,
                                    const CombatData& move)
{
    if (!segments)
        return;
    // Looks for trails this attack already has. The first call for a serial creates a set and
    // later calls extend it, so each swing needs its own serial or it would join an older trail.
    // Once Update has erased a set, the same serial starts a new one.
    for (TrailSet& set : m_trailSets)
    {
        if (set.m_serial != attackSerial)
            continue;
        // Trail j takes segment j. Segments beyond the set's original size are dropped, and slots
        // whose trail has finished are skipped. The zero time step adds points without ageing the
        // trail; ageing is left to Update.
        for (unsigned j = 0; j < count && j < set.m_trails.size(); ++j)
            if (Vandrel::ITrail* trail = set.m_trails[j])
                trail->Update(0.0f, segments[j].m_points, static_cast<unsigned>(segments[j].m_count));
        return;
    }
    TrailSet set;
    set.m_serial = attackSerial;
    for (unsigned j = 0; j < count; ++j)
    {
        Vandrel::ITrail* trail = g_Engine->CreateTrail();
        if (trail)
        {
            trail->SetHoldTime(move.m_trailHold);
            trail->SetFadeTime(move.m_trailFade);
            trail->SetColour(static_cast<D3DCOLOR>(move.m_trailColour));
            trail->SetAlpha(static_cast<BYTE>(move.m_trailAlpha));
            trail->Update(0.0f, segments[j].m_points, static_cast<unsigned>(segments[j].m_count));
        }
        // A failed creation is stored as null as well, so that trail indices keep matching segment
        // indices in later calls.
        set.m_trails.push_back(trail);
    }
    AddEffect(1, &set);
}

void CombatActionStorage::InstantiateParticle(ParticleParams& p, const D3DXVECTOR3& swingDir, const ParticleParams& d,
                                              const D3DXVECTOR3& contact, const D3DXMATRIX& heading, bool aligned)
{
    // Writes only placement, particle count and direction; the caller must have filled the rest of
    // p, including the velocity whose length is read below. The definition d stays unchanged for
    // the next hit.
    p.position = p.bounds.centre = contact;
    // Varies the particle limit in these two modes while keeping room for a full emission. With a
    // maximum of 25 and an emit count of 15 the result runs from 15 to 39. The test for zero
    // prevents a modulo by zero.
    if (d.mode == 0 || d.mode == 3)
        p.maxParticles = (d.maxParticles ? static_cast<unsigned>(rand()) % d.maxParticles : 0) + d.emitCount;
    if (d.mode == 3)
    {
        if (aligned)
        {
            // Keeps only the speed of the stored velocity and takes the direction from the swing,
            // so swingDir should have unit length. A velocity of (200, 0, 0) becomes 200 times
            // swingDir.
            const float speed = D3DXVec3Length(&p.velocity);
            if (d.spread < 0.0f)
            {
                p.spread = -d.spread;
                p.velocity = -swingDir * speed;
            }
            else
                p.velocity = swingDir * speed;
        }
        else
            p.velocity = Turned(d.velocity, heading);
        // Acceleration follows the heading even for aligned moves; only velocity is tied to the
        // swing.
        p.acceleration = Turned(d.acceleration, heading);
    }
    else if (d.mode == ParticleParams::MODE_RING)
        p.axis = aligned ? swingDir : Turned(d.axis, heading);
}

Vandrel::OrientedBox* CombatActionStorage::FindAttackVolume(Vandrel::OrientedBox* out, const CombatData& move,
                                                            Vandrel::IModel* victim)
{
    if (!out || !victim)
        return nullptr;
    // Tests the boxes in stored order and copies the first that touches a bone of the victim, so
    // an earlier box wins when several touch. Without a touch the result is null and the caller's
    // box is left as it was.
    const int count = std::min(move.m_volumeCounts[0], kMaxAttackVolumes);
    for (int j = 0; j < count; ++j)
        if (!victim->FindBoneTouching(move.m_curVolumes[0][j]).IsEmpty())
        {
            *out = move.m_curVolumes[0][j];
            return out;
        }
    return nullptr;
}

void CombatActionStorage::Update(float dt)
{
    for (auto it = m_effects.begin(); it != m_effects.end();)
    {
        Vandrel::IParticleSystem* system = *it;
        if (!system->IsFinished())
        {
            ++it;
            continue;
        }
        // Taken out of the list before the handler is told, so m_effects never holds a system that
        // the handler has already let go.
        it = m_effects.erase(it);
        if (g_EntityHandler)
            g_EntityHandler->RemoveParticleSystem(system);
    }
    for (auto it = m_trailSets.begin(); it != m_trailSets.end();)
    {
        bool alive = false;
        for (Vandrel::ITrail*& trail : it->m_trails)
        {
            if (!trail)
                continue;
            // Null points with a count of zero let the trail age without growing.
            trail->Update(dt, nullptr, 0);
            if (trail->IsFinished())
            {
                delete trail;
                // The slot is cleared, not erased, so AddTrails can still match the remaining
                // trails to their segments by index.
                trail = nullptr;
            }
            else
                alive = true;
        }
        // A set goes once no trail in it is left, which also removes sets that were empty or held
        // only failed creations.
        it = alive ? std::next(it) : m_trailSets.erase(it);
    }
}
