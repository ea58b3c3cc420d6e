// Particle systems on the recording device: emission timing and caps, the patterns, ageing and
// death, finishing, the vertex ring with its locks and alpha bytes, the states left behind, device
// loss, the shared pool and its exhaustion, and the texture kept across a level load.
#include "graphics/ColourVertex.h"
#include "graphics/Texture.h"
#include "particles/ParticleMath.h"
#include "particles/ParticleSystem.h"

#include "BmpWriter.h"
#include "ResourceFixture.h"
#include "platform/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    // Each test starts from this block and overrides what it needs. The braces zero-initialise the
    // fields not set here, such as the radii and spiralFactor, so a ring or spiral test has to
    // supply its own.
    ParticleParams Block(int mode, unsigned maxParticles, unsigned emitCount, float interval, float lifetime, bool loop)
    {
        ParticleParams p{};
        p.mode = mode;
        p.maxParticles = maxParticles;
        p.emitCount = emitCount;
        p.interval = interval;
        p.lifetime = lifetime;
        p.pointSize = 4.0f;
        // Zero spread switches the patterns off: particles start exactly on the emitter with
        // exactly this velocity, which lets tests compare without a tolerance.
        p.spread = 0.0f;
        p.windFlag = 0;
        p.loopFlag = loop;
        p.fadeFlag = 1;
        p.colour = D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f);
        p.position = D3DXVECTOR3(10.0f, 20.0f, 30.0f);
        p.velocity = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        p.acceleration = p.wind = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // Length 2 on purpose, so that a test can tell whether SetParams normalised it to (0, 0,
        // 1).
        p.axis = D3DXVECTOR3(0.0f, 0.0f, 2.0f);
        p.bounds.centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // A negative radius asks SetParams for the default sphere around the emitter. The zero
        // centre above is then replaced by the position.
        p.bounds.radius = -1.0f;
        return p;
    }

    float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const D3DXVECTOR3 d = a - b;
        return D3DXVec3Length(&d);
    }

    // Copies the alive list in its link order, which is also the order Render writes vertices in.
    // The pointers are borrowed from the system, so take a new snapshot after each Update, because
    // particles may have died or been reused.
    std::vector<const Particle*> Alive(const ParticleSystem& system)
    {
        std::vector<const Particle*> out;
        for (const Particle* p = system.GetFirstAlive(); p; p = p->next)
            out.push_back(p);
        return out;
    }

    // Spells a call the way the recording device logs it, so expected and recorded calls compare
    // as plain strings: Call("DrawPrimitive", 1, 512, 512) gives "DrawPrimitive(1, 512, 512)".
    std::string Call(const char* name, unsigned long a, unsigned long b, unsigned long c)
    {
        return std::string(name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ")";
    }

    class ParticleSystemTest : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            ResourceFixture::SetUp();
            // A fixed seed before each test makes the random directions repeat from run to run,
            // whichever tests ran earlier.
            srand(7);
        }

        // Filters the device's call log in recorded order. The log grows until D3D9TestClearCalls,
        // so clear it before the call under test or earlier calls are counted too.
        std::vector<std::string> CallsStartingWith(const char* prefix)
        {
            std::vector<std::string> out;
            for (const std::string& call : D3D9TestCalls(Device()))
                if (call.rfind(prefix, 0) == 0)
                    out.push_back(call);
            return out;
        }
    };

TEST(ParticleMathTest, RandomUnitVectorsStayUnitAndRangesStayInside)
{
    srand(1);
    for (int i = 0; i < 100000; ++i)
    {
        const D3DXVECTOR3 v = RandomUnitVector();
        // Normalising a vector of zero length would show up here as NaN or infinity. The streamed
        // index tells which draw failed.
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
        ASSERT_NEAR(D3DXVec3Length(&v), 1.0f, 1e-5f) << i;
        const float r = RandomRange(-3.0f, 5.0f);
        // Both ends are allowed, since rounding or a maximal random value may land exactly on a
        // limit.
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 5.0f);
    }
}

TEST(ParticleMathTest, PerpendicularBasisIsOrthonormalForEveryAxisKind)
{
    // These are all unit length, for example 0.48² + 0.6² + 0.64² = 0.2304 + 0.36 + 0.4096 = 1.
    // The three coordinate axes are included because a basis built by crossing with one fixed
    // helper vector collapses when the axis is parallel to it.
    const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {-0.48f, 0.6f, 0.64f}, {0, -0.8f, 0.6f}};
    for (const D3DXVECTOR3& axis : axes)
    {
        D3DXVECTOR3 u, v;
        PerpendicularBasis(axis, u, v);
        EXPECT_NEAR(D3DXVec3Length(&u), 1.0f, 1e-5f);
        EXPECT_NEAR(D3DXVec3Length(&v), 1.0f, 1e-5f);
        EXPECT_NEAR(D3DXVec3Dot(&u, &axis), 0.0f, 1e-5f);
        EXPECT_NEAR(D3DXVec3Dot(&v, &axis), 0.0f, 1e-5f);
        // Only lengths and right angles are checked, so the handedness of u, v and the axis is
        // left open by this test.
        EXPECT_NEAR(D3DXVec3Dot(&u, &v), 0.0f, 1e-5f);
    }
}

TEST(ParticleMathTest, AnAxisWithoutADirectionTakesWorldUp)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The tiny entries are not zero, but their squares, around 1e-60, underflow to zero in a
    // float, so a length computed that way gives no direction. One NaN or infinite component is
    // enough to spoil an axis, even beside an ordinary one as in the last entry.
    const D3DXVECTOR3 axes[] = {{0, 0, 0}, {1e-30f, 0, 0}, {0, -1e-30f, 1e-30f}, {nan, 0, 1}, {0, nan, 0}, {inf, 0, 0}, {0, 1, inf}};
    for (const D3DXVECTOR3& axis : axes)
    {
        D3DXVECTOR3 u, v;
        PerpendicularBasis(axis, u, v);
        // The fallback is a fixed pair and not a computed one, so exact equality holds: x and y
        // span the plane across world up, which is z.
        EXPECT_EQ(u, D3DXVECTOR3(1, 0, 0)) << axis.x << " " << axis.y << " " << axis.z;
        EXPECT_EQ(v, D3DXVECTOR3(0, 1, 0)) << axis.x << " " << axis.y << " " << axis.z;
    }
}

TEST_F(ParticleSystemTest, NewSystemHasTheDefaultBlockAndTheDeviceMaximumPointSize)
{
    ParticleSystem system;
    const ParticleParams& p = system.GetParams();
    EXPECT_EQ(p.maxParticles, 0u);
    EXPECT_EQ(p.windFlag, 1);
    EXPECT_EQ(p.loopFlag, 0);
    EXPECT_EQ(p.fadeFlag, 1);
    EXPECT_EQ(p.bounds.radius, -1.0f);
    EXPECT_EQ(system.GetMaxPointSize(), m_graphics->GetCaps().MaxPointSize);
    EXPECT_NE(system.GetVertexBuffer(), nullptr);
    // With a maximum of zero an Update succeeds and emits nothing, so a system can be stepped
    // before it has been given parameters.
    EXPECT_EQ(system.Update(0.1f), S_OK);
    EXPECT_EQ(system.CountAlive(), 0u);
    // Having no live particles does not make a system finished. This one does not loop, yet it has
    // never emitted anything.
    EXPECT_FALSE(system.IsFinished());
}

TEST_F(ParticleSystemTest, SetParamsNormalisesTheAxisAndFixesTheDefaultSphereAtTheEmitter)
{
    ParticleSystem system;
    system.SetParams(Block(0, 10, 1, 0.1f, 1.0f, true));
    EXPECT_EQ(system.GetParams().axis, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(system.GetParams().bounds.centre, D3DXVECTOR3(10.0f, 20.0f, 30.0f));
    // The radius of -1 has been replaced by the default, and the centre was taken from the
    // position at the time of SetParams.
    EXPECT_EQ(system.GetRadius(), ParticleSystem::kDefaultBoundsRadius);
    system.SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Moving the emitter does not drag the sphere along. An emitter moved far from it would have
    // its particles culled by the old sphere.
    EXPECT_EQ(system.GetParams().bounds.centre, D3DXVECTOR3(10.0f, 20.0f, 30.0f));

    ParticleParams own = Block(0, 10, 1, 0.1f, 1.0f, true);
    // A sphere with a real radius is kept as given, centre included, even though the emitter lies
    // outside it.
    own.bounds = ParticleBounds{D3DXVECTOR3(1.0f, 2.0f, 3.0f), 5.0f};
    system.SetParams(own);
    EXPECT_EQ(system.GetParams().bounds.centre, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(system.GetRadius(), 5.0f);
}

// Runs a small model of the emission rule beside the system and compares the two after each step.
// The model works out whether an emission was due from the survivors and the time since the last
// one, then predicts the exact number of new particles.
TEST_F(ParticleSystemTest, EmitsAfterEachIntervalAndNeverAboveTheLoopingCap)
{
    struct Case
    {
        unsigned maxParticles, emitCount;
        float interval, lifetime;
    };
    // The second case has a cap that is no multiple of the count: four emissions of 7 make 28, so
    // the fifth may add only 2. The third asks for 10 at a time with room for 5, and its zero
    // interval makes an emission due whenever there is room.
    const Case cases[] = {{100, 10, 0.05f, 0.5f}, {30, 7, 0.02f, 0.2f}, {5, 10, 0.0f, 0.05f}};
    for (const Case& c : cases)
    {
        ParticleSystem system;
        system.SetParams(Block(0, c.maxParticles, c.emitCount, c.interval, c.lifetime, true));
        // The clock must be built by the same float additions as the system's own. A computed step
        // * 0.01f would round differently, and the exact birthTime comparison below would miss new
        // particles.
        float clock = 0.0f, last = 0.0f;
        unsigned emissions = 0;
        for (int step = 0; step < 200; ++step)
        {
            const unsigned before = unsigned(system.CountAlive());
            ASSERT_EQ(system.Update(0.01f), S_OK);
            clock += 0.01f;
            const std::vector<const Particle*> alive = Alive(system);
            unsigned fresh = 0;
            for (const Particle* p : alive)
                fresh += p->birthTime == clock;
            // Particles that lived through this step. Deaths come before emission, so the room
            // freed in a step can be filled in the same step.
            const unsigned survivors = unsigned(alive.size()) - fresh;
            // A full system does not count as due and leaves the last emission time alone, so it
            // emits as soon as a death makes room, without waiting out another interval.
            const bool due = survivors < c.maxParticles && clock - last > c.interval;
            if (due)
            {
                last = clock;
                ++emissions;
            }
            ASSERT_LE(alive.size(), c.maxParticles) << step;
            ASSERT_LE(survivors, before) << step;
            ASSERT_EQ(fresh, due ? std::min(c.emitCount, c.maxParticles - survivors) : 0u) << "step " << step;
        }
        // Guards against a run that passes only because hardly anything was emitted.
        EXPECT_GT(emissions, 3u);
        EXPECT_FALSE(system.IsFinished());
    }
}

TEST_F(ParticleSystemTest, FirstEmissionWaitsForTheFirstInterval)
{
    ParticleSystem system;
    system.SetParams(Block(0, 100, 3, 0.25f, 5.0f, true));
    // Steps of 0.125 are exact in binary, so two of them add up to exactly 0.25 and the test
    // really hits the boundary of the strict comparison.
    system.Update(0.125f);
    system.Update(0.125f);   // clock 0.25: not above the interval
    EXPECT_EQ(system.CountAlive(), 0u);
    system.Update(0.125f);
    EXPECT_EQ(system.CountAlive(), 3u);
}

TEST_F(ParticleSystemTest, NonLoopingSystemEmitsItsMaximumOnceAndFinishesWhenAllHaveDied)
{
    ParticleSystem system;
    // The emit count of 10 is cut to the maximum of 5, so a single emission uses up all this
    // system may ever emit.
    system.SetParams(Block(0, 5, 10, 0.0f, 0.5f, false));
    system.Update(0.125f);
    EXPECT_EQ(system.CountAlive(), 5u);
    // Born at clock 0.125, the particles reach age 0.375 in these three steps, still below their
    // lifetime of 0.5.
    for (int step = 0; step < 3; ++step)
    {
        system.Update(0.125f);
        EXPECT_EQ(system.CountAlive(), 5u);
        EXPECT_FALSE(system.IsFinished());
    }
    system.Update(0.125f);   // age 0.5 equals the lifetime: every one dies
    EXPECT_EQ(system.CountAlive(), 0u);
    EXPECT_TRUE(system.IsFinished());
    for (int step = 0; step < 10; ++step)
        system.Update(0.125f);
    EXPECT_EQ(system.CountAlive(), 0u);
    // The dead stay on the system's own free list and do not go back to the shared pool while the
    // system exists.
    EXPECT_EQ(system.CountFree(), 5u);

    D3D9TestClearCalls(Device());
    EXPECT_EQ(system.Render(Device()), S_OK);
    // With nothing alive, Render returns before it touches the device, so not even a state change
    // is recorded.
    EXPECT_TRUE(D3D9TestCalls(Device()).empty());
}

TEST_F(ParticleSystemTest, SpreadZeroLeavesEveryPatternAtTheEmitterWithTheStartVelocity)
{
    for (int mode : {int(ParticleParams::MODE_RING), int(ParticleParams::MODE_SPIRAL), 0})
    {
        ParticleSystem system;
        ParticleParams p = Block(mode, 10, 4, 0.0f, 1.0f, true);
        // The radii are set to show that zero spread overrides them; a spiral would otherwise
        // start 3 units from the emitter.
        p.radius1 = 3.0f;
        p.radius2 = 6.0f;
        system.SetParams(p);
        system.Update(0.01f);
        ASSERT_EQ(system.CountAlive(), 4u) << mode;
        for (const Particle* particle : Alive(system))
        {
            // Exact equality also shows that a particle is not moved in the Update that creates
            // it. One step of 0.01 at speed 1 would already have shifted x to 10.01.
            EXPECT_EQ(particle->position, p.position) << mode;
            EXPECT_EQ(particle->velocity, p.velocity) << mode;
        }
    }
}

TEST_F(ParticleSystemTest, PatternsShapeTheStartOfEachParticle)
{
    const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    // Mode 2 has no pattern of its own here and takes the plain branch at the end.
    for (int mode : {int(ParticleParams::MODE_RING), int(ParticleParams::MODE_SPIRAL), 2})
    {
        ParticleSystem system;
        ParticleParams p = Block(mode, 50, 50, 0.0f, 1.0f, true);
        p.spread = 3.0f;
        p.radius1 = 4.0f;
        p.radius2 = 8.0f;
        p.spiralFactor = 2.0f;
        system.SetParams(p);
        system.Update(0.01f);
        ASSERT_EQ(system.CountAlive(), 50u);
        for (const Particle* particle : Alive(system))
        {
            const D3DXVECTOR3 offset = particle->position - p.position;
            if (mode == ParticleParams::MODE_RING)
            {
                EXPECT_EQ(particle->position, p.position);
                // A ring replaces the start velocity: the speed is the spread alone, in a random
                // direction across the axis.
                EXPECT_NEAR(D3DXVec3Length(&particle->velocity), 3.0f, 1e-4f);
                EXPECT_NEAR(D3DXVec3Dot(&particle->velocity, &axis), 0.0f, 1e-4f);
            }
            else if (mode == ParticleParams::MODE_SPIRAL)
            {
                // Starts on the first circle, heads for the raised second one.
                EXPECT_NEAR(D3DXVec3Length(&offset), 4.0f, 1e-4f);
                EXPECT_NEAR(D3DXVec3Dot(&offset, &axis), 0.0f, 1e-4f);
                EXPECT_NEAR(D3DXVec3Length(&particle->velocity), 3.0f, 1e-4f);
                // Both circles are met at the same angle, so the target is the offset scaled from
                // radius 4 to 8 and raised by 2 along the axis. Subtracting the start leaves
                // offset + axis * 2, of length sqrt(16 + 4), which is then rescaled to the spread
                // of 3.
                const D3DXVECTOR3 expected = (offset + axis * 2.0f) * (3.0f / std::sqrt(16.0f + 4.0f));
                EXPECT_NEAR(Distance(particle->velocity, expected), 0.0f, 1e-4f);
            }
            else
            {
                EXPECT_EQ(particle->position, p.position);
                // Here the spread is added to the start velocity as a random vector of length 3,
                // so only the difference has a known length.
                EXPECT_NEAR(Distance(particle->velocity, p.velocity), 3.0f, 1e-4f);
            }
        }
    }
}

// The choice of arm lives outside the single system. With a choice kept per system, both first
// particles would land on the same point instead of opposite ones.
TEST_F(ParticleSystemTest, SpiralSystemsShareTheArmAlternation)
{
    ParticleParams p = Block(ParticleParams::MODE_SPIRAL, 10, 1, 0.0f, 1.0f, true);
    p.spread = 1.0f;
    p.radius1 = 2.0f;
    p.radius2 = 2.0f;
    ParticleSystem first, second;
    first.SetParams(p);
    second.SetParams(p);
    first.Update(0.01f);
    second.Update(0.01f);
    const D3DXVECTOR3 a = first.GetFirstAlive()->position - p.position;
    const D3DXVECTOR3 b = second.GetFirstAlive()->position - p.position;
    // Same clock, consecutive particles: opposite arms.
    EXPECT_NEAR(Distance(a, -b), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Length(&a), 2.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, SpiralParticlesTurnAboutTheAxisThroughTheEmitter)
{
    // A maximum of one keeps a second particle from being emitted, so the first alive entry is the
    // same particle before and after the turn.
    ParticleParams p = Block(ParticleParams::MODE_SPIRAL, 1, 1, 0.0f, 10.0f, true);
    p.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    p.radius1 = 3.0f;
    p.radius2 = 3.0f;
    p.spiralFactor = 0.0f;
    p.spread = 1e-6f;   // on, but too slow to matter
    ParticleSystem system;
    system.SetParams(p);
    system.Update(0.01f);
    const D3DXVECTOR3 before = system.GetFirstAlive()->position - p.position;
    system.Update(0.25f);
    const D3DXVECTOR3 after = system.GetFirstAlive()->position - p.position;
    EXPECT_NEAR(D3DXVec3Length(&after), 3.0f, 1e-3f);
    // Both offsets have length 3, so the dot product over 9 is the cosine. The arc cosine has no
    // sign, so the direction of the turn is not checked.
    const float angle = std::acos(D3DXVec3Dot(&before, &after) / 9.0f);
    // Half a radian in a step of 0.25 seconds is a turn of 2 radians a second.
    EXPECT_NEAR(angle, 0.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, ParticlesDieByAgeAndByLeavingTheSphere)
{
    struct Case
    {
        float speed, lifetime, step;
        unsigned aliveAfterTwoSteps;
    };
    // 200 units a second leaves the 72-unit sphere within the first second; 10 does not.
    const Case cases[] = {{200.0f, 10.0f, 0.5f, 0}, {10.0f, 10.0f, 0.5f, 1}, {10.0f, 0.5f, 0.5f, 0}, {10.0f, 0.75f, 0.5f, 1}};
    for (const Case& c : cases)
    {
        ParticleSystem system;
        ParticleParams p = Block(0, 1, 1, 0.0f, c.lifetime, true);
        p.maxParticles = 1;
        p.velocity = D3DXVECTOR3(c.speed, 0.0f, 0.0f);
        system.SetParams(p);
        system.Update(c.step);
        ASSERT_EQ(system.CountAlive(), 1u);
        // Without this the system would refill the place of a dead particle in the same Update,
        // and the count would stay at 1 in each case.
        system.SetMaxParticles(0);   // no new ones
        system.Update(c.step);
        EXPECT_EQ(system.CountAlive(), c.aliveAfterTwoSteps) << c.speed << " " << c.lifetime;
        // Whichever way it died, the record must be in one of the two lists; a sum of 0 would mean
        // it was lost.
        EXPECT_EQ(system.CountAlive() + system.CountFree(), 1u);
    }
}

TEST_F(ParticleSystemTest, NoParticleIsEverNaNOrOutsideItsSphere)
{
    struct Case
    {
        int mode;
        float spread, radius;
    };
    const Case cases[] = {{0, 40.0f, -1.0f}, {ParticleParams::MODE_RING, 30.0f, 20.0f}, {ParticleParams::MODE_SPIRAL, 25.0f, 50.0f}};
    for (const Case& c : cases)
    {
        ParticleSystem system;
        ParticleParams p = Block(c.mode, 2000, 100, 0.02f, 3.0f, true);
        p.spread = c.spread;
        p.radius1 = 5.0f;
        p.radius2 = 30.0f;
        p.spiralFactor = 20.0f;
        p.windFlag = 1;
        p.wind = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
        p.acceleration = D3DXVECTOR3(0.0f, 0.0f, -9.0f);
        p.bounds.centre = p.position;
        p.bounds.radius = c.radius;
        system.SetParams(p);
        // 300 steps are 5 seconds against a lifetime of 3, so the run covers deaths by age and
        // reuse as well as the filling up.
        for (int step = 0; step < 300; ++step)
        {
            system.Update(1.0f / 60.0f);
            for (const Particle* particle : Alive(system))
            {
                const D3DXVECTOR3& v = particle->position;
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.mode;
                // The sphere is read back from the system because SetParams replaces it in the
                // case with radius -1.
                ASSERT_LE(Distance(v, system.GetParams().bounds.centre), system.GetRadius()) << c.mode << " step " << step;
            }
        }
        // Without live particles the loop above would check nothing and still pass.
        EXPECT_GT(system.CountAlive(), 100u) << c.mode;
    }
}

TEST_F(ParticleSystemTest, RingsAndSpiralsAboutAZeroAxisTurnAboutWorldUp)
{
    for (int mode : {int(ParticleParams::MODE_RING), int(ParticleParams::MODE_SPIRAL)})
    {
        ParticleSystem system;
        ParticleParams p = Block(mode, 20, 20, 0.0f, 1.0f, true);
        p.axis = D3DXVECTOR3(0, 0, 0);
        p.spread = 3.0f;
        p.radius1 = 4.0f;
        p.radius2 = 8.0f;
        p.spiralFactor = 2.0f;
        p.velocity = D3DXVECTOR3(0, 0, 0);
        system.SetParams(p);
        system.Update(0.01f);
        ASSERT_EQ(system.CountAlive(), 20u) << mode;
        for (const Particle* particle : Alive(system))
        {
            const D3DXVECTOR3& v = particle->velocity;
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << mode;
            EXPECT_NEAR(D3DXVec3Length(&v), 3.0f, 1e-4f) << mode;
            // Exactly zero for the spiral too, despite its spiralFactor of 2: the rise is a
            // multiple of the axis, and a zero axis contributes none. Only the plane of the
            // pattern falls back to world up.
            EXPECT_EQ(v.z, 0.0f) << "in the plane across world up, mode " << mode;
            const D3DXVECTOR3 offset = particle->position - p.position;
            ASSERT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z)) << mode;
            EXPECT_EQ(offset.z, 0.0f) << mode;
        }
    }
}

TEST_F(ParticleSystemTest, TheRingIsWrittenInBatchesWithDiscardAtItsStart)
{
    ParticleSystem system;
    system.SetParams(Block(0, 1200, 1200, 0.0f, 2.0f, true));
    // The zero interval lets all 1200 be born in this step at clock 0.5, so they share one age and
    // therefore one alpha.
    system.Update(0.5f);
    system.Update(0.25f);   // the particles are 0.25 old now
    ASSERT_EQ(system.CountAlive(), 1200u);

    const unsigned long discard = D3DLOCK_DISCARD, keep = D3DLOCK_NOOVERWRITE;
    struct Frame
    {
        std::vector<std::string> locks, draws;
    };
    // 1200 particles make batches of 512, 512 and 176. Each lock still covers a whole batch, 512
    // vertices of 16 bytes = 8192. A new system starts at vertex 512, so the first frame ends at
    // 2048, where the ring wraps; the second frame starts at 0 and discards. The other locks
    // promise not to overwrite vertices the device may still be reading.
    const Frame frames[] = {
        {{Call("VertexBuffer::Lock", 512 * 16, 8192, keep), Call("VertexBuffer::Lock", 1024 * 16, 8192, keep),
          Call("VertexBuffer::Lock", 1536 * 16, 8192, keep)},
         {Call("DrawPrimitive", D3DPT_POINTLIST, 512, 512), Call("DrawPrimitive", D3DPT_POINTLIST, 1024, 512),
          Call("DrawPrimitive", D3DPT_POINTLIST, 1536, 176)}},
        {{Call("VertexBuffer::Lock", 0, 8192, discard), Call("VertexBuffer::Lock", 512 * 16, 8192, keep),
          Call("VertexBuffer::Lock", 1024 * 16, 8192, keep)},
         {Call("DrawPrimitive", D3DPT_POINTLIST, 0, 512), Call("DrawPrimitive", D3DPT_POINTLIST, 512, 512),
          Call("DrawPrimitive", D3DPT_POINTLIST, 1024, 176)}},
    };
    for (const Frame& frame : frames)
    {
        D3D9TestClearCalls(Device());
        ASSERT_EQ(system.Render(Device()), S_OK);
        EXPECT_EQ(CallsStartingWith("VertexBuffer::Lock"), frame.locks);
        EXPECT_EQ(CallsStartingWith("DrawPrimitive"), frame.draws);
    }

    // What the last frame wrote: every particle in list order, colour without alpha plus the fade.
    void* memory = nullptr;
    ASSERT_EQ(system.GetVertexBuffer()->Lock(0, 0, &memory, D3DLOCK_READONLY), D3D_OK);
    // The last frame started at vertex 0, so ring[i] belongs to the i-th live particle. A
    // different number of frames above would break this match.
    const ColourVertex* ring = static_cast<const ColourVertex*>(memory);
    const std::vector<const Particle*> alive = Alive(system);
    // Age 0.25 of a lifetime of 2 leaves 0.875 of the alpha, and 0.875 * 255 = 223.125 is cut, not
    // rounded, to 223.
    const DWORD alpha = DWORD(int((1.0f - (0.75f - 0.5f) / 2.0f) * 255.0f));
    EXPECT_EQ(alpha, 223u);
    for (size_t i = 0; i < alive.size(); ++i)
    {
        const ColourVertex& v = ring[i];
        ASSERT_EQ(v.position, alive[i]->position) << i;
        ASSERT_EQ(v.colour, (alpha << 24) | (DWORD(D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f)) & 0xffffffu)) << i;
    }
    system.GetVertexBuffer()->Unlock();
}

TEST_F(ParticleSystemTest, DrawingLeavesTheDefaultStatesAndBlendsByTheFadeFlag)
{
    for (BOOL fade : {TRUE, FALSE})
    {
        ParticleSystem system;
        ParticleParams p = Block(0, 10, 10, 0.0f, 2.0f, true);
        p.fadeFlag = fade;
        system.SetParams(p);
        system.Update(0.1f);
        D3D9TestClearCalls(Device());
        ASSERT_EQ(system.Render(Device()), S_OK);
        // The destination factor is ONE either way, so drawing adds light. The fade flag decides
        // whether the alpha byte scales what is added.
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_SRCBLEND), DWORD(fade ? D3DBLEND_SRCALPHA : D3DBLEND_ONE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_LIGHTING), DWORD(TRUE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_POINTSPRITEENABLE), DWORD(FALSE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_POINTSCALEENABLE), DWORD(FALSE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        float size;
        // Direct3D 9 takes float render states as the raw bits of a DWORD, so they are copied back
        // into a float and not converted. The size stays at the block's 4.0 after drawing, unlike
        // the states above, which return to their defaults.
        const DWORD bits = m_graphics->GetCachedRenderState(D3DRS_POINTSIZE);
        std::memcpy(&size, &bits, 4);
        EXPECT_EQ(size, 4.0f);
        EXPECT_EQ(CallsStartingWith("DrawPrimitive").size(), 1u);
    }
}

TEST_F(ParticleSystemTest, DeviceLossReleasesTheBufferAndResetMakesItAgain)
{
    // Direct3D 9 refuses to reset a device while default-pool resources exist, so the count has to
    // fall back to this value after the loss.
    const int before = D3D9TestDefaultPoolResources(Device());
    ParticleSystem system;
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), before + 1);
    system.OnLostDevice();
    EXPECT_EQ(system.GetVertexBuffer(), nullptr);
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), before);
    system.SetParams(Block(0, 10, 10, 0.0f, 2.0f, true));
    // Particles go on ageing and being emitted while the device is lost; only drawing needs the
    // buffer.
    system.Update(0.1f);
    EXPECT_EQ(system.Render(Device()), S_OK);   // nothing to draw into
    system.OnResetDevice();
    EXPECT_NE(system.GetVertexBuffer(), nullptr);
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), before + 1);
}

TEST_F(ParticleSystemTest, DeadParticlesAreReusedAndDestructionGivesAllBackToThePool)
{
    // The pool is shared, so other holders may already have records out. The test compares against
    // this count and not against zero.
    const unsigned baseline = ParticlePool::InUse();
    {
        ParticleSystem system;
        system.SetParams(Block(0, 300, 30, 0.01f, 0.2f, true));
        for (int step = 0; step < 60; ++step)
            system.Update(0.02f);
        // 60 steps of 0.02 are 1.2 seconds, six lifetimes, so births and deaths have settled and
        // later emissions can live off the free list.
        const unsigned steady = ParticlePool::InUse();
        EXPECT_GT(steady, baseline);
        for (int step = 0; step < 200; ++step)
            system.Update(0.02f);
        EXPECT_EQ(ParticlePool::InUse(), steady);
        // The pool counts a record as in use while a system holds it, alive or free.
        EXPECT_EQ(system.CountAlive() + system.CountFree(), steady - baseline);
    }
    EXPECT_EQ(ParticlePool::InUse(), baseline);
}

TEST_F(ParticleSystemTest, AnExhaustedPoolStopsTheStepsEmissionUntilRecordsComeBack)
{
    // Three records are taken, then every other record the pool holds while it may not grow; the
    // three come back.
    const auto take = [](Particle*& list) {
        Particle* p = ParticlePool::Allocate();
        if (p)
        {
            p->next = list;
            list = p;
        }
        return p != nullptr;
    };
    // Taken while the pool may still grow. Given back once the rest is drained, they leave exactly
    // three records for the system under test.
    Particle* three = nullptr;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(take(three));
    // Restores growth in the destructor, so a failed ASSERT that leaves the test early does not
    // keep the shared pool frozen for later tests.
    struct GrowthOff
    {
        GrowthOff() { ParticlePool::SetGrowthAllowed(false); }
        ~GrowthOff() { ParticlePool::SetGrowthAllowed(true); }
    };
    // Held by pointer so that growth can be switched on again in the middle of the test, before
    // the scope ends.
    auto off = std::make_unique<GrowthOff>();
    Particle* rest = nullptr;
    for (unsigned count = 0; take(rest); ++count)
        ASSERT_LT(count, 1000000u) << "the pool keeps growing";
    ParticlePool::ReleaseList(three);

    ParticleSystem system;
    system.SetParams(Block(0, 10, 10, 0.01f, 1.0f, false));
    // The failure does not undo the step: the three particles that found a record stay alive, and
    // the caller learns of the shortfall from the result.
    EXPECT_EQ(system.Update(0.02f), E_OUTOFMEMORY);
    EXPECT_EQ(system.CountAlive(), 3u);
    // Three of ten emitted is not the maximum, so a system that does not loop still has work to
    // do.
    EXPECT_FALSE(system.IsFinished());
    // The next emission takes up where the pool failed once records are back.
    off.reset();
    ParticlePool::ReleaseList(rest);
    EXPECT_EQ(system.Update(0.02f), S_OK);
    // The three survivors plus the seven still owed; the failed attempts were not counted as
    // emitted.
    EXPECT_EQ(system.CountAlive(), 10u);
}

TEST_F(ParticleSystemTest, ASystemKeptAcrossALevelLoadKeepsItsTexture)
{
    const auto bmp = TestSupport::MakeBmp(4, 4, [](int, int) { return 0xFFFFFFu; });
    Write("textures/spark.bmp", std::string(bmp.begin(), bmp.end()));
    ParticleSystem system;
    ParticleParams p = Block(0, 10, 1, 0.01f, 1.0f, true);
    p.texture = "spark";
    system.SetParams(p);
    // Later blocks without a texture name draw with the one it has.
    p.texture = "";
    system.SetParams(p);
    Texture* spark = Cached<Texture>::Get("spark", false);

    // The order matters: everything cached is marked, the owners claim what they still need, and
    // the purge drops what stayed marked. Without the claim in the middle the texture would go.
    Cached<Texture>::MarkUnused();
    system.RequestResources();
    Cached<Texture>::PurgeMarked();

    ASSERT_EQ(Cached<Texture>::Count(), 1u);
    EXPECT_EQ(Cached<Texture>::Get("spark", false), spark);
    EXPECT_EQ(spark->GetCacheState(), Cached<Texture>::Used);
    system.Update(0.02f);
    system.Update(0.02f);
    D3D9TestClearCalls(Device());
    ASSERT_EQ(system.Render(Device()), S_OK);
    const std::vector<std::string> textures = CallsStartingWith("SetTexture(0,");
    // Checked with ASSERT because front() on an empty vector is undefined.
    ASSERT_FALSE(textures.empty());
    // The log writes a bound texture as "object" whichever one it is, so this shows that a texture
    // was set; its identity was checked through the cache above.
    EXPECT_EQ(textures.front(), "SetTexture(0, object)");
    Cached<Texture>::Clear();
}
}  // namespace
