// The built-in move records of the combat store and the small records around them.
#pragma once

#include "combat/AttackId.h"

#include "interface/IParticleSystem.h"
#include "interface/ITrail.h"
#include "interface/OrientedBox.h"

#include "platform/String.h"
#include "platform/d3dx9math.h"

#include <array>
#include <vector>

// Phases over an attack's normalised animation time, as the built-in moves use them: the wind-up
// (before the strike, and again as the move settles) and the follow-through hit nothing; the strike
// hits, and the knock-back strike also pushes the victim.
namespace AttackPhase
{
    constexpr int kWindUp = 1;
    constexpr int kFollowThrough = 2;
    constexpr int kStrike = 16;
    constexpr int kKnockback = 32;
}

class AttackTimeline
{
public:
    struct Segment
    {
        int phase;
        int startKey;
        int endKey;
    };

    // Adds the key (the first call adds the key 0.0 before it) and the segment from the previous
    // key; normalise divides every key by the largest.
    void AddKey(double time, int phase, bool normalise);
    // The phase of the first segment with start key <= t < end key, else -1.
    int GetPhase(double t) const;

    const std::vector<double>& GetKeys() const { return m_keys; }
    const std::vector<Segment>& GetSegments() const { return m_segments; }

private:
    std::vector<double> m_keys;
    std::vector<Segment> m_segments;
};

// Bones by bone-mask bit: three a limb (end, middle, upper) for the right arm, the left arm, the
// right leg and the left leg.
constexpr int kBoneMaskBits = 12;
extern const char* const g_BoneMaskNames[kBoneMaskBits];
// The bone-mask bits, in the order of g_BoneMaskNames.
namespace BoneBit
{
    constexpr int kRightHand = 1 << 0;
    constexpr int kRightForearm = 1 << 1;
    constexpr int kRightUpperArm = 1 << 2;
    constexpr int kLeftHand = 1 << 3;
    constexpr int kLeftForearm = 1 << 4;
    constexpr int kLeftUpperArm = 1 << 5;
    constexpr int kRightFoot = 1 << 6;
    constexpr int kRightCalf = 1 << 7;
    constexpr int kRightThigh = 1 << 8;
    constexpr int kLeftFoot = 1 << 9;
    constexpr int kLeftCalf = 1 << 10;
    constexpr int kLeftThigh = 1 << 11;
}
// The bones a mask selects, in box order: per limb its end bone with the limb's first bit, the
// middle bone with the first two, the upper bone with all three.
std::vector<String> BonesOfMask(int mask);

// Most striking boxes of one volume set.
constexpr int kMaxAttackVolumes = 10;
typedef std::array<Vandrel::OrientedBox, kMaxAttackVolumes> AttackVolumes;

struct CombatData
{
    String m_animation;
    double m_blendTime = 0.1;
    float m_playbackSpeed = 1.0f;
    int m_volumeSetCount = 0;
    int m_volumeCounts[1] = {0};
    AttackVolumes m_prevVolumes[1] = {};
    AttackVolumes m_curVolumes[1] = {};
    AttackTimeline m_timeline;
    int m_boneMask = 0;
    int m_hitFlags = 0;   // bit 0: the victim reacts low
    std::vector<Vandrel::ParticleParams> m_particles;
    int m_trailCount = 1;
    double m_trailStart = 0.0;
    double m_trailEnd = 1.0;
    float m_trailHold = 0.08f;
    float m_trailFade = 0.2f;
    D3DXCOLOR m_trailColour = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    int m_trailAlpha = 155;
    D3DXVECTOR3 m_direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);   // knock-back in the attacker's frame
    float m_force = 0.0f;
    bool m_swingAligned = false;
    int m_damageScale = 1;
    int m_secondScale = 1;
    int m_forceScale = 1;
    AttackId m_attackId = ATK_Idle;
};

// The hit sounds' file names (under "Sounds/") and the voice ranges by sex.
struct HitSoundSet
{
    std::vector<String> m_impacts;
    std::vector<String> m_voices;
    unsigned m_femaleBegin = 0;
    unsigned m_femaleEnd = 0;
    unsigned m_maleBegin = 0;
    unsigned m_maleEnd = 0;
    std::vector<String> m_misses;
};

// The trails of one swing, one per volume set; an entry is null once its trail is deleted.
struct TrailSet
{
    int m_serial = 0;
    std::vector<Vandrel::ITrail*> m_trails;
};

// One new row of a swing's trail: the centres of a volume set's boxes.
struct TrailSegment
{
    int m_count = 0;
    D3DXVECTOR3 m_points[kMaxAttackVolumes];
    int m_serial = 0;
};

// Experience for a combo of n hits: n(n - 1)/2.
struct ComboXP
{
    unsigned operator()(unsigned n) const { return n <= 1 ? 0 : n * (n - 1) / 2; }
};
