/*
 * Checks a store of six built-in moves and the effects it makes for them, on fake engine objects.
 * The fixture builds the store anew for each test, so a test may spawn effects, flip switches or
 * draw serials without touching the next one. One group of tests reads the move table back:
 * animations, bone masks, timelines, sounds and particle definitions. The other makes bursts,
 * sparks and trails, then reads the results from the entity handler's list or the engine's live
 * objects, and steps the store to see finished ones go. Tests that need striking boxes put them in
 * a copy of a move.
 */
#include "FakeEngine.h"
#include "FakeModel.h"
#include "FakeParticleSystem.h"
#include "FakeTrail.h"

#include "combat/CombatActionStorage.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include "platform/crt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace
{
    using Vandrel::ParticleParams;

    // Both colours are written as 0-255 channels over 255, with full alpha. They are the trail
    // colours of the moves: the three punches use the blue, the three kicks the red.
    const D3DXCOLOR kBlue(0.0f, 106.0f / 255.0f, 136.0f / 255.0f, 1.0f);
    const D3DXCOLOR kRed(165.0f / 255.0f, 37.0f / 255.0f, 37.0f / 255.0f, 1.0f);

    // The tolerance leaves room for the rounding of normalising and matrix turns. Each component
    // is checked on its own, so a failure names the axis that is off.
    void ExpectVector(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-4f);
        EXPECT_NEAR(expected.y, actual.y, 1e-4f);
        EXPECT_NEAR(expected.z, actual.z, 1e-4f);
    }

    // One step of a 0-255 channel is about 0.0039, far above the tolerance, so a colour that is
    // off by a single step still fails.
    void ExpectColour(const D3DXCOLOR& expected, const D3DXCOLOR& actual)
    {
        EXPECT_NEAR(expected.r, actual.r, 1e-5f);
        EXPECT_NEAR(expected.g, actual.g, 1e-5f);
        EXPECT_NEAR(expected.b, actual.b, 1e-5f);
        EXPECT_NEAR(expected.a, actual.a, 1e-5f);
    }

    // An unturned box whose size is the same for each caller, so a test can tell one box from
    // another by its centre alone. The empty braces zero whatever is not set below.
    Vandrel::OrientedBox BoxAt(const D3DXVECTOR3& centre)
    {
        Vandrel::OrientedBox box{};
        box.centre = centre;
        box.axes[0] = D3DXVECTOR3(1, 0, 0);
        box.axes[1] = D3DXVECTOR3(0, 1, 0);
        box.axes[2] = D3DXVECTOR3(0, 0, 1);
        box.extents = D3DXVECTOR3(2, 2, 2);
        return box;
    }
}

// Members are destroyed in reverse order of declaration: the store goes first, while the handler
// and the engine it worked with still exist. Keep the engine first and the store last.
class CombatStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is never handed the handler directly. The global is set to the test's own
        // handler, and that is the list in which the tests look for spawned systems.
        engine.Install();
        g_EntityHandler = &handler;
        store.BuildCombatData();
    }
    // The handler dies with the fixture, so the global must not keep pointing at it once the test
    // is over.
    void TearDown() override { g_EntityHandler = nullptr; }

    // Finds a move by its attack instead of its position. Ask only for one of the six built
    // attacks: a failed EXPECT records the failure but does not leave the function, and an ASSERT
    // cannot be used in a function that returns a value.
    const CombatData& Move(AttackId attack)
    {
        const int index = store.IndexOfAttack(attack);
        EXPECT_GE(index, 0);
        return *store.GetCombatData(static_cast<unsigned>(index));
    }
    // The static_cast is not checked at run time; it relies on the handler's systems coming from
    // the fake engine. The index is a position in the current list, so it shifts when an earlier
    // system is retired.
    FakeParticleSystem* System(size_t i) const
    {
        return static_cast<FakeParticleSystem*>(handler.GetParticleSystems().at(i));
    }

    FakeEngine engine;
    EntityHandler handler;
    CombatActionStorage store;
};

// The position in the table is the index the store must give back, so the order of the rows
// matters as much as their values.
TEST_F(CombatStoreTest, TheSixBuiltInMoves)
{
    // Directions are written unnormalised, as lengths along each axis; the loop normalises them
    // before comparing.
    const struct
    {
        const char* animation;
        AttackId attack;
        float speed;
        int boneMask;
        int hitFlags;
        D3DXVECTOR3 direction;
        float force;
        bool aligned;
        D3DXCOLOR colour;
        size_t particles;
    } rows[] = {
        {"punch1", ATK_Jab, 1.5f, 24, 3, D3DXVECTOR3(3.0f, 0, 0.5f), 40, false, kBlue, 2},
        {"punch2", ATK_ShortUppercut, 1.0f, 24, 3, D3DXVECTOR3(0.000001f, 0, 0.5f), 150, true, kBlue, 4},
        {"punch4", ATK_Reverse, 1.0f, 7, 3, D3DXVECTOR3(1.5f, 0, 0.5f), 450, false, kBlue, 2},
        {"kick1", ATK_SnapKick, 1.0f, 1536, 3, D3DXVECTOR3(0.005f, 0, 0.5f), 150, true, kRed, 2},
        {"kick3", ATK_Roundhouse, 1.2f, 448, 2, D3DXVECTOR3(0, 0.45f, 0.25f), 150, true, kRed, 3},
        {"kick4", ATK_SideKick, 1.0f, 3584, 3, D3DXVECTOR3(2.0f, 0, 0.5f), 350, false, kRed, 3},
    };
    // Fatal on purpose: the loop below dereferences the entries 0 to 5.
    ASSERT_EQ(6, store.GetCombatDataCount());
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.animation);
        const CombatData& move = *store.GetCombatData(static_cast<unsigned>(i));
        EXPECT_EQ(row.animation, move.m_animation);
        EXPECT_EQ(row.attack, move.m_attackId);
        EXPECT_EQ(static_cast<int>(i), store.IndexOfAttack(row.attack));
        EXPECT_EQ(static_cast<int>(i), store.IndexOfAnimation(row.animation));
        // The addresses are compared, so a lookup by name must give the store's own entry and not
        // an equal copy.
        EXPECT_EQ(&move, store.FindCombatData(row.animation));
        // These comparisons are exact, so the type of the literal counts: 0.1f widened to double
        // is not equal to 0.1. The speed is compared as a float, the blend time as a double.
        EXPECT_EQ(row.speed, move.m_playbackSpeed);
        EXPECT_EQ(0.1, move.m_blendTime);
        EXPECT_EQ(row.boneMask, move.m_boneMask);
        EXPECT_EQ(row.hitFlags, move.m_hitFlags);
        // For punch1, (3, 0, 0.5) has length 3.041, so the stored direction is about (0.986, 0,
        // 0.164).
        D3DXVECTOR3 unit;
        D3DXVec3Normalize(&unit, &row.direction);
        ExpectVector(unit, move.m_direction);
        EXPECT_EQ(row.force, move.m_force);
        EXPECT_EQ(row.aligned, move.m_swingAligned);
        ExpectColour(row.colour, move.m_trailColour);
        EXPECT_EQ(row.particles, move.m_particles.size());
        EXPECT_EQ(1, move.m_trailCount);
        EXPECT_EQ(0.0, move.m_trailStart);
        EXPECT_EQ(1.0, move.m_trailEnd);
        EXPECT_EQ(0.08f, move.m_trailHold);
        EXPECT_EQ(0.2f, move.m_trailFade);
        EXPECT_EQ(155, move.m_trailAlpha);
        EXPECT_EQ(1, move.m_damageScale);
        EXPECT_EQ(1, move.m_secondScale);
        EXPECT_EQ(1, move.m_forceScale);
    }
    // An attack that exists as an id but has no built-in move gives -1.
    EXPECT_EQ(-1, store.IndexOfAttack(ATK_Hook));
    // Names of no move: another set, another case, none.
    for (const char* name : {"kick2", "Punch1", ""})
    {
        EXPECT_EQ(-1, store.IndexOfAnimation(name)) << name;
        EXPECT_EQ(nullptr, store.FindCombatData(name)) << name;
    }
    // The -1 of a failed lookup turns into the largest unsigned value when cast, and must come
    // back as null like the index 6, one past the last move.
    EXPECT_EQ(nullptr, store.GetCombatData(static_cast<unsigned>(-1)));
    EXPECT_EQ(nullptr, store.GetCombatData(6));
    // Serials start at 1 and rise by one with each call; building the moves uses none up.
    EXPECT_EQ(1, store.NextAttackSerial());
    EXPECT_EQ(2, store.NextAttackSerial());
}

// Keys are divided by the last one, so a timeline runs from 0 to 1 whatever the length of the
// animation.
TEST_F(CombatStoreTest, TimelinePhasesOverTheNormalisedTime)
{
    const AttackTimeline& jab = Move(ATK_Jab).m_timeline;
    ASSERT_EQ(3u, jab.GetKeys().size());
    EXPECT_EQ(0.0, jab.GetKeys()[0]);
    EXPECT_NEAR(0.22 / 0.533, jab.GetKeys()[1], 1e-12);
    EXPECT_EQ(1.0, jab.GetKeys()[2]);
    // 0.22 / 0.533 is about 0.41276, so 0.4127 is still in the first phase and 0.4128 in the
    // second. A segment includes its start and excludes its end: at 1.0, as before 0, there is no
    // phase and the answer is -1.
    const struct
    {
        double t;
        int phase;
    } samples[] = {{0.0, 16}, {0.4127, 16}, {0.4128, 2}, {0.999, 2}, {1.0, -1}, {-0.01, -1}};
    for (const auto& s : samples)
        EXPECT_EQ(s.phase, jab.GetPhase(s.t)) << s.t;

    // The side kick's keys 0.121, 0.223, 0.42 and 0.566 become about 0.214, 0.394, 0.742 and 1, so
    // the four samples fall one in each segment.
    const AttackTimeline& kick = Move(ATK_SideKick).m_timeline;
    EXPECT_EQ(1, kick.GetPhase(0.0));
    EXPECT_EQ(32, kick.GetPhase(0.3));
    EXPECT_EQ(2, kick.GetPhase(0.5));
    EXPECT_EQ(1, kick.GetPhase(0.9));

    // Normalising by a largest key of 0 would divide by zero, so the keys stay as they are. The
    // only segment then runs from 0 to 0 and holds no time, not even 0.0.
    AttackTimeline zero;
    zero.AddKey(0.0, 5, true);   // the largest key 0 is left alone
    EXPECT_EQ((std::vector<double>{0.0, 0.0}), zero.GetKeys());
    EXPECT_EQ(-1, zero.GetPhase(0.0));
}

// Bits 0-2 are the right arm, 3-5 the left arm, 6-8 the right leg and 9-11 the left leg, each from
// the end bone inwards. So 24 is 8 + 16, the left hand and forearm. A limb is read until its first
// clear bit: 5 is 1 + 4, and the gap at the forearm drops the upper arm.
TEST(BoneMaskTest, ThreeBitsALimbEndBoneFirst)
{
    const struct
    {
        int mask;
        std::vector<String> bones;
    } cases[] = {
        {24, {"l_hand", "l_forearm"}},
        {7, {"r_hand", "r_forearm", "r_upperarm"}},
        {1536, {"l_foot", "l_calf"}},
        {448, {"r_foot", "r_calf", "r_thigh"}},
        {3584, {"l_foot", "l_calf", "l_thigh"}},
        {1, {"r_hand"}},
        {2, {}},   // a middle bone only with its end bone
        {5, {"r_hand"}},
        {0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bones, BonesOfMask(c.mask)) << c.mask;
}

// The value for n is n * (n - 1) / 2, so 5 gives 10, while 0 and 1 both give nothing.
TEST(ComboXPTest, TriangularNumbers)
{
    const ComboXP xp;
    const unsigned expected[] = {0, 0, 1, 3, 6, 10};
    for (unsigned n = 0; n < 6; ++n)
        EXPECT_EQ(expected[n], xp(n)) << n;
}

// The voices share one list, and each range is half open: female voices are 0 to 3 and male voices
// 4 to 13. The checks of entries 3 and 4 pin the boundary, since a sound added to the female part
// moves both ranges.
TEST_F(CombatStoreTest, HitSoundsAndTheirVoiceRanges)
{
    const HitSoundSet& sounds = store.GetHitSounds();
    EXPECT_EQ(5u, sounds.m_impacts.size());
    EXPECT_EQ("HitBloody.wav", sounds.m_impacts.front());
    ASSERT_EQ(14u, sounds.m_voices.size());
    EXPECT_EQ(0u, sounds.m_femaleBegin);
    EXPECT_EQ(4u, sounds.m_femaleEnd);
    EXPECT_EQ(4u, sounds.m_maleBegin);
    EXPECT_EQ(14u, sounds.m_maleEnd);
    EXPECT_EQ("FemaleScream3.wav", sounds.m_voices[3]);
    EXPECT_EQ("MaleHitGroan.wav", sounds.m_voices[4]);
    EXPECT_EQ((std::vector<String>{"HitHeavyMiss.wav", "HitSwingMiss.wav", "HitSwingMiss2.wav"}), sounds.m_misses);
    store.LoadHitSounds();   // a second fill does not grow the lists
    EXPECT_EQ(14u, store.GetHitSounds().m_voices.size());
}

// Samples one definition of each mode. The ring, mode 4, carries an axis; the mode 3 definition
// carries a velocity and an acceleration instead.
TEST_F(CombatStoreTest, ParticleDefinitionsShareOneBlock)
{
    const ParticleParams& ring = Move(ATK_Jab).m_particles[0];
    EXPECT_EQ("oparticle", ring.texture);
    EXPECT_EQ(ParticleParams::MODE_RING, ring.mode);
    EXPECT_EQ(20u, ring.maxParticles);
    EXPECT_EQ(10u, ring.emitCount);
    EXPECT_EQ(0.01f, ring.interval);
    EXPECT_EQ(0.2f, ring.lifetime);
    EXPECT_EQ(10.0f, ring.pointSize);
    EXPECT_EQ(60.0f, ring.spread);
    EXPECT_EQ(200.0f, ring.spiralFactor);
    EXPECT_EQ(200.0f, ring.bounds.radius);
    EXPECT_TRUE(ring.windFlag);
    EXPECT_FALSE(ring.loopFlag);
    EXPECT_TRUE(ring.fadeFlag);
    ExpectColour(D3DXCOLOR(1.0f, 1.0f, 200.0f / 255.0f, 1.0f), ring.colour);
    ExpectVector(D3DXVECTOR3(1, 0, 0), ring.axis);

    const ParticleParams& falling = Move(ATK_SideKick).m_particles[1];
    EXPECT_EQ(3, falling.mode);
    EXPECT_EQ(-150.0f, falling.spread);
    ExpectVector(D3DXVECTOR3(-300, 0, 0), falling.velocity);
    ExpectVector(D3DXVECTOR3(0, 0, -50), falling.acceleration);
    // A random-direction definition keeps the axis the ring before it set.
    const ParticleParams& burst = Move(ATK_Roundhouse).m_particles[0];
    EXPECT_EQ(0, burst.mode);
    ExpectVector(D3DXVECTOR3(1, 0, 0), burst.axis);
    EXPECT_EQ(1.5f, burst.lifetime);
}

// The second argument steers both bursts: it becomes the axis of the ring, and 150 times it is the
// velocity of the sparks. The bursts are told apart by the order in which they reach the handler,
// ring first.
TEST_F(CombatStoreTest, ABlockedHitMakesTwoBursts)
{
    store.SpawnHitEffect(D3DXVECTOR3(10, 20, 30), D3DXVECTOR3(0, 1, 0));
    ASSERT_EQ(2u, handler.GetParticleSystems().size());
    EXPECT_EQ(2u, store.GetEffects().size());
    const ParticleParams& ring = System(0)->params;
    EXPECT_EQ(ParticleParams::MODE_RING, ring.mode);
    EXPECT_EQ(8u, ring.emitCount);
    EXPECT_EQ(10u, ring.maxParticles);
    EXPECT_EQ(0.25f, ring.lifetime);
    EXPECT_EQ(12.0f, ring.pointSize);
    EXPECT_EQ(75.0f, ring.spread);
    EXPECT_FALSE(ring.windFlag);
    EXPECT_EQ(50.0f, ring.bounds.radius);
    ExpectVector(D3DXVECTOR3(10, 20, 30), ring.position);
    ExpectVector(D3DXVECTOR3(10, 20, 30), ring.bounds.centre);
    ExpectVector(D3DXVECTOR3(0, 1, 0), ring.axis);
    const ParticleParams& sparks = System(1)->params;
    EXPECT_EQ(3, sparks.mode);
    EXPECT_EQ(2u, sparks.emitCount);
    EXPECT_EQ(4u, sparks.maxParticles);
    EXPECT_EQ(0.5f, sparks.lifetime);
    EXPECT_EQ(8.0f, sparks.pointSize);
    EXPECT_EQ(90.0f, sparks.spread);
    EXPECT_TRUE(sparks.windFlag);
    EXPECT_EQ(100.0f, sparks.bounds.radius);
    ExpectVector(D3DXVECTOR3(0, 150, 0), sparks.velocity);
    ExpectVector(D3DXVECTOR3(0, 0, -50), sparks.acceleration);
    ExpectVector(D3DXVECTOR3(10, 20, 30), sparks.position);
}

// Each striking box gives one particle. Colour and size drop evenly from full at box 0 to half at
// the last of three: 20 * 0.75 is 15 for the middle one. Alpha is not scaled.
TEST_F(CombatStoreTest, SwingSparksFadeFromTheEndBone)
{
    // A copy, since the boxes are written into the move and the store's own entry should keep its
    // state.
    CombatData move = Move(ATK_Reverse);
    move.m_volumeCounts[0] = 3;
    for (int j = 0; j < 3; ++j)
        move.m_curVolumes[0][j] = BoxAt(D3DXVECTOR3(static_cast<float>(j), 0, 0));
    store.SpawnSwingParticles(move);
    ASSERT_EQ(3u, handler.GetParticleSystems().size());
    const float sizes[] = {20.0f, 15.0f, 10.0f};
    const float shares[] = {1.0f, 0.75f, 0.5f};
    for (int j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        const ParticleParams& p = System(j)->params;
        EXPECT_EQ(3, p.mode);
        EXPECT_EQ(1u, p.maxParticles);
        EXPECT_EQ(0.4f, p.lifetime);
        EXPECT_EQ(sizes[j], p.pointSize);
        ExpectColour(D3DXCOLOR(kBlue.r * shares[j], kBlue.g * shares[j], kBlue.b * shares[j], 1.0f), p.colour);
        ExpectVector(D3DXVECTOR3(static_cast<float>(j), 0, 0), p.position);
    }
    // A single box keeps the full colour and size.
    move.m_volumeCounts[0] = 1;
    // The first three systems are still in the handler, so the new one is at position 3.
    store.SpawnSwingParticles(move);
    EXPECT_EQ(20.0f, System(3)->params.pointSize);
    ExpectColour(kBlue, System(3)->params.colour);
}

// An effect is known both to the store and to the handler. A finished one has to leave both lists
// and be deleted; clearing only empties the store's list.
TEST_F(CombatStoreTest, FinishedEffectsAreRetiredAndALevelLoadForgetsTheRest)
{
    store.SpawnHitEffect(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    System(0)->finished = true;
    // Taken before the update, because removing the first system moves this one to position 0.
    FakeParticleSystem* second = System(1);
    store.Update(0.01f);
    ASSERT_EQ(1u, handler.GetParticleSystems().size());
    EXPECT_EQ(second, System(0));
    EXPECT_EQ(1u, engine.LiveParticleSystems().size());   // the finished one was deleted
    store.ClearEffects();
    EXPECT_TRUE(store.GetEffects().empty());
    EXPECT_EQ(1u, handler.GetParticleSystems().size());   // left to the entity handler
}

// Trails are grouped in sets by the serial of the swing, the first argument of AddTrails. A set
// lasts while its trail is fading, and its serial can be used again afterwards.
TEST_F(CombatStoreTest, ASwingsTrailLivesUntilItHasFaded)
{
    const CombatData& move = Move(ATK_SnapKick);
    // The same segment is used for both swings; the serial passed to AddTrails decides which set
    // gets the row.
    TrailSegment segment;
    segment.m_count = 2;
    segment.m_points[0] = D3DXVECTOR3(1, 2, 3);
    segment.m_points[1] = D3DXVECTOR3(4, 5, 6);
    segment.m_serial = 7;
    store.AddTrails(7, &segment, 1, move);
    ASSERT_EQ(1u, engine.LiveTrails().size());
    FakeTrail* trail = engine.LiveTrails()[0];
    EXPECT_EQ(0.08f, trail->holdTime);
    EXPECT_EQ(0.2f, trail->fadeTime);
    // The cast packs the colour as alpha, red, green, blue: 165 is A5 and 37 is 25, which gives
    // the number on the next line. The trail's own alpha of 155 is kept apart from the packed
    // colour.
    EXPECT_EQ(static_cast<D3DCOLOR>(kRed), trail->colour);
    EXPECT_EQ(0xFFA52525u, trail->colour);
    EXPECT_EQ(155, trail->alpha);
    ASSERT_EQ(1u, trail->rows.size());
    EXPECT_EQ(2u, trail->rows[0].size());

    // The same swing adds a row to its trail; another swing gets a trail of its own.
    store.AddTrails(7, &segment, 1, move);
    EXPECT_EQ(1u, engine.LiveTrails().size());
    EXPECT_EQ(2u, trail->rows.size());
    store.AddTrails(8, &segment, 1, move);
    ASSERT_EQ(2u, engine.LiveTrails().size());
    EXPECT_EQ(2u, store.GetTrailSets().size());

    store.Update(0.05f);
    EXPECT_FLOAT_EQ(0.05f, trail->steppedTime);
    EXPECT_EQ(2u, trail->rows.size());   // stepping adds no row
    // The next update deletes this trail, so the pointer must not be read after it.
    trail->finished = true;
    store.Update(0.05f);
    EXPECT_EQ(1u, engine.LiveTrails().size());
    ASSERT_EQ(1u, store.GetTrailSets().size());
    EXPECT_EQ(8, store.GetTrailSets().front().m_serial);
    // A new row for the faded swing starts a new set.
    store.AddTrails(7, &segment, 1, move);
    EXPECT_EQ(2u, store.GetTrailSets().size());
}

// A flag chooses what a definition made along +X is turned to: the direction of the swing when
// true, the heading matrix when false. Position and bounds always move to the contact point, and
// the acceleration is left unturned.
TEST_F(CombatStoreTest, HitParticlesFollowTheSwingOrTheHeading)
{
    D3DXMATRIX heading;
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXMatrixRotationAxis(&heading, &up, static_cast<float>(M_PI / 2));
    const D3DXVECTOR3 contact(5, 6, 7);
    const D3DXVECTOR3 swing(0, 0, 1);

    const ParticleParams& against = Move(ATK_SideKick).m_particles[1];   // mode 3, spread -150
    // The same seed is set twice: the first draw is taken here, and after the second srand the
    // call under test draws the same number.
    srand(1);
    const unsigned draw = static_cast<unsigned>(rand());
    srand(1);
    ParticleParams p = against;
    // The working copy goes in beside the stored definition, which stays as it was for the next
    // case.
    CombatActionStorage::InstantiateParticle(p, swing, against, contact, heading, true);
    // The definition has an emit count of 15 and a maximum of 20, and the drawn count lies from 15
    // to 34. A draw of 41, for example, gives 41 % 20 + 15 = 16.
    EXPECT_EQ(draw % 20 + 15, p.maxParticles);
    // The spread loses its sign only when the particle follows the swing; with the heading it
    // stays at -150.
    EXPECT_EQ(150.0f, p.spread);
    ExpectVector(D3DXVECTOR3(0, 0, -300), p.velocity);   // against the swing
    ExpectVector(D3DXVECTOR3(0, 0, -50), p.acceleration);
    ExpectVector(contact, p.position);
    ExpectVector(contact, p.bounds.centre);

    p = against;
    CombatActionStorage::InstantiateParticle(p, swing, against, contact, heading, false);
    ExpectVector(D3DXVECTOR3(0, -300, 0), p.velocity);   // -X turned a quarter about +Z: -Y
    EXPECT_EQ(-150.0f, p.spread);

    const ParticleParams& ring = Move(ATK_SideKick).m_particles[0];
    p = ring;
    CombatActionStorage::InstantiateParticle(p, swing, ring, contact, heading, true);
    ExpectVector(swing, p.axis);
    EXPECT_EQ(100u, p.maxParticles);   // a ring's count is not drawn
    p = ring;
    CombatActionStorage::InstantiateParticle(p, swing, ring, contact, heading, false);
    // The ring's axis +X, turned a quarter about +Z, points along +Y.
    ExpectVector(D3DXVECTOR3(0, 1, 0), p.axis);
}

// Success is told by the returned pointer, which is the caller's own box; null means that no box
// touches. With both boxes touching, the one nearest the start of the list wins, so the centre is
// at 1 and not 2.
TEST_F(CombatStoreTest, TheStrikingBoxThatTouchesTheVictim)
{
    CombatData move = Move(ATK_Jab);
    move.m_volumeCounts[0] = 2;
    move.m_curVolumes[0][0] = BoxAt(D3DXVECTOR3(1, 0, 0));
    move.m_curVolumes[0][1] = BoxAt(D3DXVECTOR3(2, 0, 0));
    FakeModel victim("grunt", 5, &engine);
    Vandrel::OrientedBox out{};
    // The fake model touches nothing until a bone is set, so this is the miss.
    EXPECT_EQ(nullptr, CombatActionStorage::FindAttackVolume(&out, move, &victim));
    victim.SetTouchingBone("spine");
    EXPECT_EQ(&out, CombatActionStorage::FindAttackVolume(&out, move, &victim));
    ExpectVector(D3DXVECTOR3(1, 0, 0), out.centre);
    EXPECT_EQ(nullptr, CombatActionStorage::FindAttackVolume(&out, move, nullptr));
}

// Two switches start off and two on. Setting one must change what its getter gives.
TEST_F(CombatStoreTest, TheSwitchesStartAsBuilt)
{
    EXPECT_FALSE(store.GetAIHitsNothing());
    EXPECT_FALSE(store.GetPlayerTakesNoDamage());
    EXPECT_TRUE(store.GetSwingTrails());
    EXPECT_TRUE(store.GetHitEffects());
    store.SetHitEffects(false);
    EXPECT_FALSE(store.GetHitEffects());
    EXPECT_EQ(3u, store.ComboExperience(3));
}

TEST_F(CombatStoreTest, EveryParticleDefinitionOfTheSixMoves)
{
    // Written from the moves' particle table: colour (0-255), radius, point size, emit count, max
    // particles, lifetime, mode, spread, velocity, acceleration.
    struct Row
    {
        AttackId attack;
        float r, g, b;
        float radius, pointSize;
        unsigned emitCount, maxParticles;
        float lifetime;
        int mode;
        float spread;
        D3DXVECTOR3 velocity, acceleration;
    };
    const D3DXVECTOR3 o(0, 0, 0);
    // Rows of one move must stand together and in the order of its definitions, because the loop
    // works out the index from the row before.
    const Row rows[] = {
        {ATK_Jab, 255, 255, 200, 200, 10, 10, 20, 0.2f, 4, 60, o, o},
        {ATK_Jab, 255, 255, 200, 200, 10, 3, 8, 0.75f, 0, 80, o, o},
        {ATK_ShortUppercut, 0, 106, 136, 200, 10, 35, 50, 0.25f, 4, 75, o, o},
        {ATK_ShortUppercut, 171, 213, 215, 100, 10, 2, 5, 2.5f, 0, 50, o, o},
        {ATK_ShortUppercut, 171, 213, 215, 300, 10, 2, 5, 4.0f, 3, 60, {200, 0, 0}, {0, 0, -98}},
        {ATK_ShortUppercut, 171, 213, 215, 300, 10, 2, 5, 4.0f, 3, -60, {150, 0, 0}, {0, 0, -98}},
        {ATK_Reverse, 218, 51, 0, 200, 10, 75, 100, 0.4f, 4, 90, o, o},
        {ATK_Reverse, 255, 255, 200, 200, 7, 15, 25, 0.5f, 0, 175, o, {0, 0, -10}},
        {ATK_SnapKick, 165, 37, 37, 200, 10, 35, 50, 0.25f, 4, 75, o, o},
        {ATK_SnapKick, 165, 37, 37, 200, 10, 5, 10, 1.0f, 3, 75, {100, 0, 0}, {0, 0, -98}},
        {ATK_Roundhouse, 218, 51, 0, 100, 5, 3, 10, 1.5f, 0, 50, o, o},
        {ATK_Roundhouse, 165, 37, 37, 200, 10, 10, 15, 1.0f, 3, -50, {-150, 0, 0}, {0, 0, -98}},
        {ATK_Roundhouse, 165, 37, 37, 200, 10, 10, 15, 1.0f, 3, 50, {150, 0, 0}, {0, 0, -98}},
        {ATK_SideKick, 218, 51, 0, 200, 10, 75, 100, 0.3f, 4, 90, o, o},
        {ATK_SideKick, 165, 37, 37, 300, 10, 15, 20, 4.0f, 3, -150, {-300, 0, 0}, {0, 0, -50}},
        {ATK_SideKick, 165, 37, 37, 300, 10, 5, 10, 4.0f, 3, -90, {200, 0, 0}, {0, 0, -35}},
    };
    // Counting the definitions over the whole store catches one that has no row here; the loop
    // below would pass over it in silence.
    size_t total = 0;
    for (int i = 0; i < store.GetCombatDataCount(); ++i)
        total += store.GetCombatData(static_cast<unsigned>(i))->m_particles.size();
    EXPECT_EQ(total, std::size(rows));

    AttackId attack = ATK_Idle;
    size_t index = 0;
    for (const Row& row : rows)
    {
        // The index goes up while the attack stays the same and starts again at 0 when it changes.
        // Starting from Idle, which has no row, makes the first row index 0 as well.
        index = row.attack == attack ? index + 1 : 0;
        attack = row.attack;
        SCOPED_TRACE(std::string(AttackName(attack)) + " #" + std::to_string(index + 1));
        const std::vector<ParticleParams>& particles = Move(attack).m_particles;
        ASSERT_LT(index, particles.size());
        const ParticleParams& p = particles[index];
        ExpectColour(D3DXCOLOR(row.r / 255.0f, row.g / 255.0f, row.b / 255.0f, 1.0f), p.colour);
        // One radius in the table fills two fields, the spiral factor and the radius of the
        // bounds.
        EXPECT_EQ(row.radius, p.spiralFactor);
        EXPECT_EQ(row.radius, p.bounds.radius);
        EXPECT_EQ(row.pointSize, p.pointSize);
        EXPECT_EQ(row.emitCount, p.emitCount);
        EXPECT_EQ(row.maxParticles, p.maxParticles);
        EXPECT_FLOAT_EQ(row.lifetime, p.lifetime);
        EXPECT_EQ(row.mode, p.mode);
        EXPECT_EQ(row.spread, p.spread);
        ExpectVector(row.velocity, p.velocity);
        ExpectVector(row.acceleration, p.acceleration);
        // What every definition shares.
        EXPECT_EQ("oparticle", p.texture);
        EXPECT_FLOAT_EQ(0.01f, p.interval);
        EXPECT_FALSE(p.loopFlag);
        EXPECT_TRUE(p.windFlag);
        ExpectVector(o, p.wind);
        EXPECT_TRUE(p.fadeFlag);
        if (row.mode == ParticleParams::MODE_RING)
            ExpectVector(D3DXVECTOR3(1, 0, 0), p.axis);
    }
}

// Checks the shape of each timeline as well as its values: n written keys make n segments and n +
// 1 stored keys, since 0 is put in front.
TEST_F(CombatStoreTest, EveryMovesTimelineKeys)
{
    // Written from the moves' table: the keys before normalising (the last normalises) and their
    // phases, each phase running from the key before to its own key.
    const struct
    {
        AttackId attack;
        std::vector<std::pair<double, int>> keys;
    } moves[] = {
        {ATK_Jab, {{0.22, 16}, {0.533, 2}}},
        {ATK_ShortUppercut, {{0.235, 1}, {0.341, 32}, {0.55, 2}, {0.633, 1}}},
        {ATK_Reverse, {{0.263, 1}, {0.3, 32}, {0.48, 2}, {0.6, 1}}},
        {ATK_SnapKick, {{0.169, 1}, {0.23, 16}, {0.39, 2}, {0.566, 1}}},
        {ATK_Roundhouse, {{0.3, 1}, {0.375, 32}, {0.54, 2}, {0.7, 1}}},
        {ATK_SideKick, {{0.121, 1}, {0.223, 32}, {0.42, 2}, {0.566, 1}}},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(AttackName(move.attack));
        const AttackTimeline& timeline = Move(move.attack).m_timeline;
        // The last written key is the length of the move, 0.533 for the jab, and the divisor for
        // the others.
        const double last = move.keys.back().first;
        const std::vector<double>& keys = timeline.GetKeys();
        const std::vector<AttackTimeline::Segment>& segments = timeline.GetSegments();
        // Both sizes are fatal checks because the loop indexes the two lists by the written keys.
        ASSERT_EQ(keys.size(), move.keys.size() + 1);
        ASSERT_EQ(segments.size(), move.keys.size());
        EXPECT_EQ(keys[0], 0.0);
        for (size_t i = 0; i < move.keys.size(); ++i)
        {
            EXPECT_NEAR(keys[i + 1], move.keys[i].first / last, 1e-12) << i;
            EXPECT_EQ(segments[i].phase, move.keys[i].second) << i;
            EXPECT_EQ(segments[i].startKey, static_cast<int>(i));
            EXPECT_EQ(segments[i].endKey, static_cast<int>(i + 1));
            // Half-way through each segment the move is in that segment's phase.
            const double middle = (i == 0 ? 0.0 : move.keys[i - 1].first / last) + move.keys[i].first / last;
            // For the jab's second segment the sum is 0.413 + 1, so the sample is at about 0.706,
            // well away from the edges where rounding could pick the neighbour.
            EXPECT_EQ(timeline.GetPhase(middle / 2.0), move.keys[i].second) << i;
        }
        // The end of the move belongs to no segment.
        EXPECT_EQ(timeline.GetPhase(1.0), -1);
    }
}
