/*
 * Runs characters through PhysicsWorld in steps of a hundredth of a second, against boxes and
 * brushes placed in a fake engine. Each step hands the world a body and its movement state; the
 * world moves the body, updates its speeds and writes the new state back, which the next step then
 * starts from. The tests cover standing, falling, landing, friction, ledges, slopes, walls, jumps
 * and contacts, and the last one calls the step climb directly. Tests that loop over several
 * layouts clear the world and remove the body between rounds, so that no round meets what an
 * earlier one left.
 */
#include "FakeEngine.h"

#include "entities/Entity.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr float kDt = 0.01f;
    constexpr float kHalfHeight = 32.0f;   // the fake model's box is 8 x 8 x 32 half extents
    // Height of the body's centre when it rests on a floor whose top is at z 0.
    const float kStanding = kHalfHeight + FakeBoxWorld::kEpsilon;

    // An entity that records its touches and carries its own movement state, which the world
    // changes through MoveCharacter.
    class Body : public Entity
    {
    public:
        Body(int id, const D3DXVECTOR3& origin) : Entity("body.x", id, &origin, 0) {}
        void OnTouch(Entity* other) override
        {
            touchedBy.push_back(other);
            if (onTouch)
                onTouch(other);
        }
        void Update(float) override {}
        std::vector<Entity*> touchedBy;
        // Runs after the touch has been recorded, so a handler already finds the other entity in
        // touchedBy.
        std::function<void(Entity*)> onTouch;
        MoveState state = MS_Ground;
    };

    class PhysicsWorldTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine.Install();
            // A floor 100 thick with its top at z 0, the level from which kStanding is measured.
            engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -100), D3DXVECTOR3(2000, 2000, 0));
        }
        Body& Spawn(const D3DXVECTOR3& origin, int id = 1)
        {
            // The world keeps a raw pointer and tests keep references, so each body is allocated
            // on its own. Growing the vector, even from inside a touch, then leaves the bodies
            // where they are.
            bodies.push_back(std::make_unique<Body>(id, origin));
            world.AddEntity(bodies.back().get());
            return *bodies.back();
        }
        void Step(Body& body, int steps = 1)
        {
            for (int i = 0; i < steps; ++i)
                world.MoveCharacter(&body, body.state, kDt);
        }
        // Runs east at full speed for a second.
        void RunEast(Body& body)
        {
            body.m_params.m_driven = true;
            for (int i = 0; i < 100; ++i)
            {
                // Set again before every step, because a landing clears the direction and a
                // walkable slope tilts it.
                body.m_moveDir = D3DXVECTOR3(1, 0, 0);
                Step(body);
            }
        }
        FakeEngine engine;
        PhysicsWorld world;
        // Declared last and so destroyed first, while the world and the engine still exist.
        std::vector<std::unique_ptr<Body>> bodies;
    };
}

TEST_F(PhysicsWorldTest, StandingStillStaysGroundedWithOneStepOfFallSpeed)
{
    Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
    for (int i = 0; i < 5; ++i)
    {
        Step(body);
        EXPECT_EQ(body.state, MS_Ground);
        // The fall speed is not summed up on the ground: after five steps it is still one step's
        // worth, 16.5, and not 82.5.
        EXPECT_NEAR(body.m_fallSpeed, PhysicsWorld::kGravity * kDt, 1e-4f);
        EXPECT_NEAR(body.m_position.z, kStanding, 1e-5f);
        EXPECT_EQ(body.m_groundNormal, D3DXVECTOR3(0, 0, 1));
    }
}

TEST_F(PhysicsWorldTest, GravityBuildsFallSpeedAndTheFallLands)
{
    Body& body = Spawn(D3DXVECTOR3(0, 0, 200));
    body.state = MS_Falling;
    float expectedZ = 200.0f;
    for (int i = 0; i < 10; ++i)
    {
        // Read before the step, because a step falls at the speed it starts with and adds gravity
        // afterwards. The first step therefore does not fall at all, and the tenth falls 0.01 x
        // 148.5, or 1.485.
        const float fall = kDt * body.m_fallSpeed;
        if (fall >= PhysicsWorld::kMinMove)   // shorter moves are not made
            expectedZ -= fall;
        Step(body);
        EXPECT_EQ(body.state, MS_Falling) << "step " << i;
        EXPECT_NEAR(body.m_fallSpeed, PhysicsWorld::kGravity * kDt * (i + 1), 1e-3f);
    }
    EXPECT_NEAR(body.m_position.z, expectedZ, 1e-3f);

    // Leftovers of a jump, a run and a push, set in mid-air so that the checks below show the
    // landing clearing each of them.
    body.m_params.m_jumpsUsed = 2;
    body.m_params.m_extraUsed = 1;
    body.m_moveDir = D3DXVECTOR3(0, 1, 0);
    body.m_impulseDir = D3DXVECTOR3(1, 0, 0);
    body.m_impulseSpeed = 10;
    int steps = 0;
    // The whole drop of 168 units takes about 0.45 seconds, so the limit of 200 steps only ends a
    // fall that never lands.
    while (body.state != MS_Ground && steps < 200)
    {
        Step(body);
        ++steps;
    }
    ASSERT_EQ(body.state, MS_Ground);
    // A body counts as standing with up to 0.3 units of air below it, so it may stop that far
    // above the floor; 0.05 is slack.
    EXPECT_NEAR(body.m_position.z, kHalfHeight, 0.3f + 0.05f) << "landed on the floor";
    EXPECT_GE(body.m_position.z, kHalfHeight);
    EXPECT_EQ(body.m_params.m_jumpsUsed, 0);
    EXPECT_EQ(body.m_params.m_extraUsed, 0);
    EXPECT_EQ(body.m_moveDir, D3DXVECTOR3(0, 0, 0)) << "a landing stops the run";
    EXPECT_EQ(body.m_impulseSpeed, 0.0f);
    EXPECT_EQ(body.m_impulseDir, D3DXVECTOR3(0, 0, 0));
}

TEST_F(PhysicsWorldTest, FrictionAndAccelerationChangeTheNextStepsSpeed)
{
    struct Case
    {
        bool driven;
        float speed, expectedSpeed, expectedAdvance;
    };
    // Friction works after the move and acceleration before it. Undriven, 100 drops to 91 but the
    // step still advances 1.0; driven, 100 grows to 106 and the step already advances 1.06. From
    // 330 the same gain of 6 would give 336, which is held at 333.
    const Case cases[] = {
        {false, 100.0f, 100.0f * (1 - kDt * 0.15f * 60), 100.0f * kDt},   // friction after the walk
        {true, 0.0f, 5.0f, 0.0f},   // the start speed; 0.05 is too short a move to make
        {true, 100.0f, 106.0f, 106.0f * kDt},
        {true, 330.0f, 333.0f, 333.0f * kDt},                              // capped
    };
    for (const Case& c : cases)
    {
        Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
        // Twice unit length on purpose: the expected advance is not doubled, so only the direction
        // counts.
        body.m_moveDir = D3DXVECTOR3(2, 0, 0);
        body.m_speed = c.speed;
        body.m_params.m_driven = c.driven;
        Step(body);
        EXPECT_NEAR(body.m_speed, c.expectedSpeed, 1e-3f) << c.speed << " driven " << c.driven;
        EXPECT_NEAR(body.m_position.x, c.expectedAdvance, 1e-3f) << c.speed << " driven " << c.driven;
        EXPECT_NEAR(body.GetModel()->GetPosition()->x, body.m_position.x, 1e-6f) << "the model follows";
        // The next case spawns at the same spot and would otherwise start inside this body.
        world.RemoveEntity(&body);
    }
}

TEST_F(PhysicsWorldTest, LedgesUpToTheStepHeightAreClimbed)
{
    struct Case
    {
        float height;
        bool climbed;
    };
    // The step rises 18, but the step's own fall (16.5 x 0.01 on the ground) takes a little of it.
    const Case cases[] = {{8, true}, {16, true}, {17.8f, true}, {20, false}, {40, false}};
    for (const Case& c : cases)
    {
        engine.world.Clear();
        engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -100), D3DXVECTOR3(2000, 2000, 0));
        engine.world.AddBox(D3DXVECTOR3(100, -500, -100), D3DXVECTOR3(1000, 500, c.height));
        // Starts on the low floor, its front 92 units short of the ledge, which leaves room to
        // pick up speed.
        Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
        RunEast(body);
        if (c.climbed)
        {
            EXPECT_GT(body.m_position.x, 150.0f) << c.height;
            EXPECT_NEAR(body.m_position.z, c.height + kHalfHeight, 0.3f) << c.height;
            EXPECT_EQ(body.state, MS_Ground) << c.height;
        }
        else
        {
            // Blocked at the ledge's face, less the world's margin and the box.
            EXPECT_NEAR(body.m_position.x, 100.0f - 8.0f - FakeBoxWorld::kWorldMargin, 0.1f) << c.height;
            EXPECT_NEAR(body.m_position.z, kStanding, 0.3f) << c.height;
        }
        world.RemoveEntity(&body);
    }
}

TEST_F(PhysicsWorldTest, WalkableSlopesLayTheRunAlongThemAndSteepOnesDoNot)
{
    struct Case
    {
        float normalZ;
        bool walkable;
    };
    const Case cases[] = {{0.9f, true}, {0.8f, true}, {0.6f, false}, {0.5f, false}};
    for (const Case& c : cases)
    {
        engine.world.Clear();
        engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -100), D3DXVECTOR3(2000, 2000, 0));
        // Horizontal part of the unit normal. For a normal z of 0.8 it is 0.6, and the surface
        // -0.6x + 0.8z = -30 meets the floor at x 50 and has risen to z 30 at x 90.
        const float s = std::sqrt(1 - c.normalZ * c.normalZ);
        // The ramp's surface rises from x 50.
        engine.world.AddBrush({{D3DXVECTOR3(-s, 0, c.normalZ), -50.0f * s},
                               {D3DXVECTOR3(-1, 0, 0), -50.0f},
                               {D3DXVECTOR3(1, 0, 0), 2000.0f},
                               {D3DXVECTOR3(0, 1, 0), 2000.0f},
                               {D3DXVECTOR3(0, -1, 0), 2000.0f},
                               {D3DXVECTOR3(0, 0, -1), 100.0f}});
        Body& body = Spawn(D3DXVECTOR3(40, 0, kStanding + 20));
        // Down onto the ramp, then one driven step up it.
        Step(body, 30);
        // The slope checks mean nothing unless the body has settled on the ramp, and the normal
        // below confirms that it is the ramp and not the floor.
        ASSERT_EQ(body.state, MS_Ground) << c.normalZ;
        EXPECT_NEAR(body.m_groundNormal.z, c.normalZ, 1e-3f) << c.normalZ;
        const D3DXVECTOR3 before = body.m_position;
        body.m_params.m_driven = true;
        body.m_speed = 300;
        body.m_moveDir = D3DXVECTOR3(1, 0, 0);
        Step(body);
        // Steep ramps lift the body too; what differs is whether the run direction is turned along
        // the surface.
        EXPECT_GT(body.m_position.z, before.z) << c.normalZ;
        if (c.walkable)
        {
            // A run along the surface is at right angles to its normal. With the normal (-0.6, 0,
            // 0.8) that is (0.8, 0, 0.6), as -0.48 and 0.48 cancel.
            EXPECT_NEAR(D3DXVec3Dot(&body.m_moveDir, &body.m_groundNormal), 0.0f, 1e-4f) << c.normalZ;
            EXPECT_GT(body.m_moveDir.z, 0.0f) << c.normalZ;
            EXPECT_GT(body.m_moveDir.x, 0.0f) << c.normalZ;
        }
        else
        {
            EXPECT_EQ(body.m_moveDir, D3DXVECTOR3(1, 0, 0)) << c.normalZ;
            // The slope takes most of the run.
            EXPECT_LT(body.m_position.x - before.x, 0.5f * 306.0f * kDt) << c.normalZ;
        }
        world.RemoveEntity(&body);
    }
}

TEST_F(PhysicsWorldTest, ARunIntoAWallSlidesAlongIt)
{
    engine.world.AddBox(D3DXVECTOR3(100, -1000, 0), D3DXVECTOR3(200, 1000, 200));
    Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
    body.m_params.m_driven = true;
    for (int i = 0; i < 100; ++i)
    {
        // Diagonal into the wall, and set afresh each step so that the push against it never lets
        // up. Only the part along y can go on.
        body.m_moveDir = D3DXVECTOR3(1, 1, 0);
        Step(body);
    }
    EXPECT_NEAR(body.m_position.x, 100.0f - 8.0f - FakeBoxWorld::kWorldMargin, 0.1f);
    EXPECT_GT(body.m_position.y, 150.0f) << "the run goes on along the wall";
    EXPECT_NEAR(body.m_position.z, kStanding, 0.3f);
}

TEST_F(PhysicsWorldTest, WalkingOffALedgeFallsAndAJumpRisesUntilGravityWins)
{
    engine.world.Clear();
    // The upper floor ends at x 20 and the lower one is 300 below, far out of reach of the ground
    // check.
    engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -500), D3DXVECTOR3(20, 2000, 0));
    engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -500), D3DXVECTOR3(2000, 2000, -300));
    Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
    body.m_params.m_driven = true;
    int steps = 0;
    while (body.state == MS_Ground && steps < 100)
    {
        body.m_moveDir = D3DXVECTOR3(1, 0, 0);
        Step(body);
        ++steps;
    }
    EXPECT_EQ(body.state, MS_Falling);
    // The first step without floor within 0.3 units below the box: the box has left the ledge.
    EXPECT_GT(body.m_position.x - 8.0f, 20.0f + FakeBoxWorld::kWorldMargin - 0.1f);

    // Spawned well back from the edge, and stepped once so that it jumps from settled ground.
    Body& jumper = Spawn(D3DXVECTOR3(-500, 0, kStanding), 2);
    Step(jumper);
    jumper.m_moveDir = D3DXVECTOR3(0, 0, 0);
    jumper.Jump(jumper.m_params);
    // The state belongs to the test's Body, so Jump cannot set it. The next step takes MS_Jump and
    // turns it into MS_Rising.
    jumper.state = MS_Jump;
    int rising = 0;
    Step(jumper);
    while (jumper.state == MS_Rising && rising < 100)
    {
        Step(jumper);
        ++rising;
    }
    EXPECT_EQ(jumper.state, MS_Falling);
    // The step that left MS_Jump is counted as well. A start of 650 against a gravity of 1650
    // lasts about 0.39 seconds, and two steps of error are allowed.
    const float seconds = (rising + 1) * kDt;
    EXPECT_NEAR(seconds, 650.0f / PhysicsWorld::kGravity, 0.02f);
}

TEST_F(PhysicsWorldTest, ARiseThatEndsOnGroundLands)
{
    // A dash is a low hop forward: toward a step, the step's climb can put her on its top while
    // she still rises, and the rise then ends there, on ground. Wherever the step stands, she
    // lands: the dash's push ends and her jumps come back.
    for (float distance = 0; distance <= 160; distance += 4)
    {
        SCOPED_TRACE("a step " + std::to_string(distance) + " ahead");
        engine.world.Clear();
        engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -100), D3DXVECTOR3(2000, 2000, 0));
        // The box's half width and the world's margin are added, so distance is the free space in
        // front of her at the start.
        const float face = 8.0f + FakeBoxWorld::kWorldMargin + distance;
        engine.world.AddBox(D3DXVECTOR3(face, -500, -100), D3DXVECTOR3(1000, 500, 16));
        Body& body = Spawn(D3DXVECTOR3(0, 0, kStanding));
        Step(body);
        body.m_params.m_maxJumps = 2;
        // One jump already spent, so that the zero at the end has to come from the landing.
        body.m_params.m_jumpsUsed = 1;
        body.state = MS_Jump;
        // About a fifth of the push goes upward, near 160, which gravity uses up in some ten
        // steps. The hop alone peaks around 8 units, half the height of the step, so she needs the
        // climb to get on top.
        body.m_impulseDir = D3DXVECTOR3(1, 0, 0.2f);
        body.m_impulseSpeed = 800;
        // Drops the fall speed the grounded step left behind, which would flatten the hop.
        body.m_fallSpeed = 0;
        Step(body, 100);
        EXPECT_EQ(body.state, MS_Ground) << "at " << body.m_position.x << " " << body.m_position.z;
        EXPECT_EQ(body.m_params.m_jumpsUsed, 0);
        EXPECT_EQ(body.m_impulseSpeed, 0.0f);
        // A push that never ended would carry her about 800 units in these 100 steps.
        EXPECT_LT(body.m_position.x, face + 300.0f) << "the dash carried her on";
        world.RemoveEntity(&body);
    }
}

TEST_F(PhysicsWorldTest, ContactsTouchBothWaysAndATouchMaySpawn)
{
    Body& runner = Spawn(D3DXVECTOR3(0, 0, kStanding), 1);
    Body& post = Spawn(D3DXVECTOR3(60, 0, kStanding), 2);
    // Spawning here adds to the world's entities while the move that caused the touch is still
    // running. The size check lets it happen only once, however often the post is touched.
    post.onTouch = [&](Entity*) {
        if (bodies.size() == 2)
            Spawn(D3DXVECTOR3(-300, 0, kStanding), 3);
    };
    runner.m_params.m_driven = true;
    runner.m_speed = 300;
    runner.m_moveDir = D3DXVECTOR3(1, 0, 0);
    // The gap between the two boxes is 44 units, about 14 steps at this speed.
    for (int i = 0; i < 20 && post.touchedBy.empty(); ++i)
        Step(runner);
    ASSERT_FALSE(post.touchedBy.empty());
    EXPECT_EQ(post.touchedBy.front(), &runner);
    ASSERT_FALSE(runner.touchedBy.empty());
    EXPECT_EQ(runner.touchedBy.front(), &post);
    EXPECT_EQ(world.Entities().size(), 3u) << "the entity spawned by the touch is registered";
    ASSERT_FALSE(world.TouchedModels().empty());
    EXPECT_EQ(world.TouchedModels().front(), post.GetModel());

    // The list belongs to one move: a move that touches nothing leaves it empty.
    runner.m_moveDir = D3DXVECTOR3(-1, 0, 0);
    runner.m_speed = 300;
    Step(runner);
    EXPECT_TRUE(world.TouchedModels().empty());
}

TEST_F(PhysicsWorldTest, ACharacterStandingStillInATriggerVolumeTouchesItOncePerStep)
{
    // A volume 200 x 200 x 100 on the floor, and a character standing in it, one beside it.
    Body& volume = Spawn(D3DXVECTOR3(0, 0, 50), 2);
    // Half extents: centred at z 50, the volume reaches from the floor to z 100 and 100 units to
    // each side, well short of the body at x 300.
    volume.GetModel()->SetExtents(D3DXVECTOR3(100, 100, 50));
    volume.GetModel()->SetCollisionType(1);
    Body& inside = Spawn(D3DXVECTOR3(0, 0, kStanding), 1);
    Body& beside = Spawn(D3DXVECTOR3(300, 0, kStanding), 3);
    for (int i = 0; i < 3; ++i)
    {
        Step(inside);
        Step(beside);
    }
    EXPECT_EQ(inside.state, MS_Ground);
    // The volume itself is never stepped, so both lists are filled by the character's own moves,
    // one entry for each of the three.
    EXPECT_EQ(inside.touchedBy, std::vector<Entity*>(3, &volume));
    EXPECT_EQ(volume.touchedBy, std::vector<Entity*>(3, &inside));
    EXPECT_TRUE(beside.touchedBy.empty());
}

TEST_F(PhysicsWorldTest, StepSlideMoveClimbsAtMostTheStepHeight)
{
    struct Case
    {
        float height;
        bool climbed;
    };
    // Nothing falls in this direct call, so a ledge of exactly 18 is climbed, while a full step
    // manages only a little less.
    const Case cases[] = {{16, true}, {18, true}, {20, false}};
    for (const Case& c : cases)
    {
        engine.world.Clear();
        engine.world.AddBox(D3DXVECTOR3(-2000, -2000, -100), D3DXVECTOR3(2000, 2000, 0));
        engine.world.AddBox(D3DXVECTOR3(100, -500, -100), D3DXVECTOR3(1000, 500, c.height));
        // As close to the ledge as a body can rest, so that the whole move of 4 is blocked unless
        // it climbs.
        const float face = 100.0f - 8.0f - FakeBoxWorld::kWorldMargin - FakeBoxWorld::kEpsilon;
        D3DXVECTOR3 position(face, 0, kStanding), move(4, 0, 0);
        world.StepSlideMove(D3DXVECTOR3(8, 8, 32), &position, &move, 1, 1, nullptr);
        if (c.climbed)
        {
            // The climb costs no distance: all 4 units are made on top, and the move comes back
            // unchanged.
            EXPECT_NEAR(position.x, face + 4, 1e-3f) << c.height;
            EXPECT_NEAR(position.z, c.height + kStanding, 1e-3f) << c.height;
            EXPECT_EQ(move, D3DXVECTOR3(4, 0, 0)) << c.height;
        }
        else
        {
            // Refused, the body stays where it was, neither pushed back nor left raised.
            EXPECT_NEAR(position.x, face, 1e-3f) << c.height;
            EXPECT_NEAR(position.z, kStanding, 1e-3f) << c.height;
        }
    }
}
