#include "FakeEngine.h"

#include "core/SlideMove.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }

    // A floor (top at z 0) and a ramp rising from x 40 whose surface has the given normal z.
    void BuildRamp(FakeEngine& engine, float normalZ)
    {
        engine.world.AddBox(D3DXVECTOR3(-1000, -1000, -100), D3DXVECTOR3(1000, 1000, 0));
        const float s = std::sqrt(1.0f - normalZ * normalZ);
        engine.world.AddBrush({
            {D3DXVECTOR3(-s, 0, normalZ), -40.0f * s},
            {D3DXVECTOR3(-1, 0, 0), -40.0f},
            {D3DXVECTOR3(1, 0, 0), 1000.0f},
            {D3DXVECTOR3(0, 1, 0), 1000.0f},
            {D3DXVECTOR3(0, -1, 0), 1000.0f},
            {D3DXVECTOR3(0, 0, -1), 100.0f},
        });
    }

    BoxMove Start(const D3DXVECTOR3& velocity)
    {
        return BoxMove{D3DXVECTOR3(16, 16, 16), D3DXVECTOR3(0, 0, 16.05f), velocity, 0, 0};
    }

    float HorizontalDistance(const BoxMove& move, const BoxMove& start)
    {
        return std::hypot(move.position.x - start.position.x, move.position.y - start.position.y);
    }
}

TEST(SlideMove, ClipVelocityRemovesTheMoveIntoThePlaneAndSnapsTinyComponents)
{
    struct Case
    {
        D3DXVECTOR3 velocity, normal, clipped;
    };
    const Case cases[] = {
        {D3DXVECTOR3(3, 0, -5), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(3, 0, 0)},   // 0.05 left over snaps to 0
        {D3DXVECTOR3(-4, 1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)},
        {D3DXVECTOR3(-3, 0, 0), D3DXVECTOR3(0.6f, 0, 0.8f), D3DXVECTOR3(-3 + 0.6f * 1.818f, 0, 0.8f * 1.818f)},
        {D3DXVECTOR3(0, 0, -100), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 0, 1)},   // the overbounce
    };
    for (const Case& c : cases)
        ExpectNear(ClipVelocity(c.velocity, c.normal, 1.01f), c.clipped, 1e-4f, "clip");
}

TEST(SlideMove, ABoxMovedIntoACornerStopsAtBothWalls)
{
    FakeEngine engine;
    engine.Install();
    engine.world.AddBox(D3DXVECTOR3(100, -1000, -1000), D3DXVECTOR3(200, 1000, 1000));
    engine.world.AddBox(D3DXVECTOR3(-1000, 100, -1000), D3DXVECTOR3(1000, 200, 1000));
    BoxMove move{D3DXVECTOR3(4, 4, 4), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(200, 150, 0), 1, 0};
    SlideMove(move);
    // Against the first wall the overbounce pushes the box back a little as it slides on.
    const float stop = 100.0f - 4.0f - FakeBoxWorld::kWorldMargin;
    EXPECT_NEAR(move.position.y, stop, 0.05f);
    EXPECT_LT(move.position.x, stop);
    EXPECT_GT(move.position.x, stop - 2.0f);
    EXPECT_EQ(move.position.z, 0.0f);
    ExpectNear(move.velocity, D3DXVECTOR3(0, 0, 0), 0.0f, "velocity");
}

TEST(SlideMove, StepsAreKeptOnlyOntoWalkableGround)
{
    struct Case
    {
        float normalZ;   // of the ramp
        bool stepped;    // the stepped result stands, rather than the plain slide
    };
    const Case cases[] = {{0.6f, false}, {0.69f, false}, {0.72f, true}, {0.8f, true}};
    for (const Case& c : cases)
    {
        FakeEngine engine;
        engine.Install();
        BuildRamp(engine, c.normalZ);
        const BoxMove start = Start(D3DXVECTOR3(60, 0, 0));
        BoxMove slid = start, stepped = start;
        SlideMove(slid);
        StepSlideMove(stepped);
        const D3DXVECTOR3 difference = stepped.position - slid.position;
        EXPECT_EQ(D3DXVec3Length(&difference) > 1e-3f, c.stepped) << c.normalZ;
        if (c.stepped)
            EXPECT_GE(HorizontalDistance(stepped, start), HorizontalDistance(slid, start)) << c.normalZ;
        else
            ExpectNear(stepped.velocity, slid.velocity, 0.0f, "velocity at " + std::to_string(c.normalZ));
    }
}

TEST(SlideMove, LedgesUpToTheStepHeightAreClimbed)
{
    struct Case
    {
        float height;
        bool climbs;
    };
    const Case cases[] = {{10, true}, {17.9f, true}, {18.5f, false}, {30, false}};
    for (const Case& c : cases)
    {
        FakeEngine engine;
        engine.Install();
        engine.world.AddBox(D3DXVECTOR3(-1000, -1000, -100), D3DXVECTOR3(1000, 1000, 0));
        engine.world.AddBox(D3DXVECTOR3(40, -1000, -100), D3DXVECTOR3(1000, 1000, c.height));
        BoxMove move = Start(D3DXVECTOR3(30, 0, 0));
        StepSlideMove(move);
        if (c.climbs)
        {
            EXPECT_NEAR(move.position.z, c.height + 16.0f, 0.05f) << c.height;
            EXPECT_NEAR(move.position.x, 30.0f, 1e-3f) << c.height;
        }
        else
        {
            EXPECT_NEAR(move.position.z, 16.05f, 1e-4f) << c.height;
            EXPECT_NEAR(move.position.x, 40.0f - 16.0f - FakeBoxWorld::kWorldMargin, 0.05f) << c.height;
        }
    }
}

TEST(SlideMove, AWalkAlongAWallItTouchesGoesOnAtAnyAngleIntoIt)
{
    // A floor (top at z 0) and a wall whose face is at y 100. The level's trace lets a box that
    // edges towards a wall come nearer than the 1/32 it stops a move at: this one touches it, 0.01
    // from where the world's margin keeps it.
    constexpr float kStep = 0.01f;
    const float touching = 100.0f - 8.0f - FakeBoxWorld::kWorldMargin - 0.01f;
    for (float degrees : {0.0f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 30.0f, 60.0f})
    {
        FakeEngine engine;
        engine.Install();
        engine.world.AddBox(D3DXVECTOR3(-1000, -1000, -100), D3DXVECTOR3(1000, 1000, 0));
        engine.world.AddBox(D3DXVECTOR3(-1000, 100, -100), D3DXVECTOR3(1000, 200, 200));
        BoxMove move{D3DXVECTOR3(8, 8, 32), D3DXVECTOR3(0, touching, 32.0f + FakeBoxWorld::kEpsilon), {}, 0, 0};
        const D3DXVECTOR3 along(1, 0, 0), into(0, 1, 0);
        const float a = D3DXToRadian(degrees);
        float parallel = 0.0f;
        // A walk from rest as a player's speeds up (5, then 600 a second more, up to 333), falling
        // onto the floor by gravity's share of a step.
        for (int step = 0; step < 100; ++step)
        {
            const float length = std::min(5.0f + 600.0f * kStep * float(step), 333.0f) * kStep;
            move.velocity = (along * std::cos(a) + into * std::sin(a)) * length + D3DXVECTOR3(0, 0, -16.5f * kStep);
            parallel += length * std::cos(a);
            StepSlideMove(move);
        }
        EXPECT_GT(move.position.x, 0.98f * parallel) << degrees << " degrees";
        EXPECT_LE(move.position.y, touching) << "kept out of the wall at " << degrees << " degrees";
        EXPECT_NEAR(move.position.z, 32.0f + FakeBoxWorld::kEpsilon, 0.01f) << degrees << " degrees";
    }
}
