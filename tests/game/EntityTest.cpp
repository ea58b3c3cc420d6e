/*
 * Checks the motion state in Physics, the link between an Entity and its engine model, and the
 * allocation of model ids. The Physics tests call single steps on a bare object and compare fields
 * with worked values, without an engine. The Entity tests install a fake engine first, because
 * constructing an entity creates its model there, and deleting the entity deletes that model.
 */
#include "FakeEngine.h"

#include "entities/Entity.h"
#include "entities/ModelIds.h"
#include "physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace
{
    // Takes over Entity's constructors and leaves touch and update empty, so that only the base
    // class's own behaviour shows.
    class ProbeEntity : public Entity
    {
    public:
        using Entity::Entity;
        void OnTouch(Entity*) override {}
        void Update(float) override {}
    };

    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    class EntityTest : public ::testing::Test
    {
    protected:
        void SetUp() override { engine.Install(); }
        FakeEngine engine;
    };

TEST(Physics, ConstructionLeavesDefaultsAndInitResetsTheFrame)
{
    Physics physics;
    ExpectNear(physics.m_impulseDir, D3DXVECTOR3(0, 0, 1), "impulse direction");
    // The matrix is all set up by Init, not by the constructor: this element is 0 here and 1
    // afterwards.
    EXPECT_EQ(physics.m_matrix._11, 0.0f);
    EXPECT_EQ(physics.m_params.m_maxSpeed, 333.0f);
    EXPECT_EQ(physics.m_params.m_maxJumps, 2);

    // Values other than the defaults are written first, to tell the fields that Init resets from
    // the parameter block that it leaves alone.
    physics.m_speed = 50;
    physics.m_params.m_jumpsUsed = 1;
    const D3DXVECTOR3 position(1, 2, 3);
    physics.Init(&position, float(M_PI / 2));
    EXPECT_EQ(physics.m_speed, 0.0f);
    ExpectNear(physics.m_impulseDir, D3DXVECTOR3(0, 0, 0), "impulse direction cleared");
    EXPECT_EQ(physics.m_matrix._11, 1.0f);
    EXPECT_EQ(physics.m_params.m_jumpsUsed, 1) << "the parameter block is kept";
    ExpectNear(physics.m_position, position, "position");
    // (0, 1, 0) turned a quarter about +Z.
    ExpectNear(physics.m_forward, D3DXVECTOR3(-1, 0, 0), "forward");
    ExpectNear(physics.m_right, D3DXVECTOR3(0, 1, 0), "right");
    ExpectNear(physics.m_up, D3DXVECTOR3(0, 0, 1), "up");
}

TEST(Physics, SetForwardBuildsTheFrameAndAVerticalDirectionLosesRight)
{
    Physics physics;
    // The lengths 3 and 2 show that SetForward normalises its input. Right is forward crossed with
    // +Z, so +x gives -y, and a direction along Z gives a zero vector.
    const D3DXVECTOR3 east(3, 0, 0), upward(0, 0, 2);
    physics.SetForward(&east);
    ExpectNear(physics.m_forward, D3DXVECTOR3(1, 0, 0), "forward");
    ExpectNear(physics.m_right, D3DXVECTOR3(0, -1, 0), "right");
    ExpectNear(physics.m_up, D3DXVECTOR3(0, 0, 1), "up");
    physics.Roll(float(M_PI / 2));
    ExpectNear(physics.m_forward, D3DXVECTOR3(1, 0, 0), "roll keeps forward");
    EXPECT_NEAR(std::fabs(physics.m_up.y), 1.0f, 1e-4f) << "roll turns up into the side";
    physics.SetForward(&upward);
    ExpectNear(physics.m_right, D3DXVECTOR3(0, 0, 0), "right vanishes along Z");
}

TEST(Physics, FrictionBrakesOnlyUndrivenButAlwaysStopsBelowHalfMinimum)
{
    struct Case
    {
        bool driven;
        float speed, stepTime, expectedSpeed;
        bool stopped;
    };
    // Friction takes 9 times the speed per second, so 0.01 s removes 9 of 100. A speed that ends
    // below 2.5 becomes 0 and the move direction is cleared with it, even when driven. With a step
    // time of 0 nothing is taken off and 2.6 stays above the limit.
    const Case cases[] = {
        {false, 100.0f, 0.01f, 100.0f - 100.0f * 0.09f, false},
        {true, 100.0f, 0.01f, 100.0f, false},
        {true, 2.0f, 0.01f, 0.0f, true},
        {false, 2.6f, 0.01f, 0.0f, true},   // 2.6 - 0.234 falls below 2.5
        {false, 2.6f, 0.0f, 2.6f, false},
    };
    for (const Case& c : cases)
    {
        Physics physics;
        physics.m_speed = c.speed;
        physics.m_moveDir = D3DXVECTOR3(1, 0, 0);
        physics.m_params.m_driven = c.driven;
        physics.m_params.m_stepTime = c.stepTime;
        physics.ApplyFriction(physics.m_params);
        EXPECT_NEAR(physics.m_speed, c.expectedSpeed, 1e-4f) << c.speed << " driven " << c.driven;
        EXPECT_EQ(physics.m_moveDir.x, c.stopped ? 0.0f : 1.0f) << c.speed << " driven " << c.driven;
    }
}

TEST(Physics, JumpImpulseAndFall)
{
    Physics physics;
    physics.m_impulseDir = D3DXVECTOR3(1, 0, 0);
    physics.m_fallSpeed = 300;
    physics.m_params.m_jumpSpeed = 700;
    // A jump ends the fall, adds its speed to the impulse speed and adds (0, 0, 1) to whatever
    // impulse direction is already there.
    physics.Jump(physics.m_params);
    EXPECT_EQ(physics.m_fallSpeed, 0.0f);
    EXPECT_EQ(physics.m_impulseSpeed, 700.0f);
    ExpectNear(physics.m_impulseDir, D3DXVECTOR3(1, 0, 1), "jump adds up to the impulse");
    physics.AddImpulse(D3DXVECTOR3(0, 2, 0), 50.0f);
    // Impulse speeds add up as plain numbers, 700 + 50, whatever their directions.
    EXPECT_EQ(physics.m_impulseSpeed, 750.0f);
    ExpectNear(physics.m_impulseDir, D3DXVECTOR3(1, 2, 1), "impulse is not normalised");

    physics.m_fallSpeed = 200;
    D3DXVECTOR3 displacement(1, 1, 1);
    physics.ApplyFall(&displacement, 0.01f);
    // Falling at 200 for 0.01 s takes 2 off z, from 1 to -1.
    ExpectNear(displacement, D3DXVECTOR3(1, 1, -1), "fall");
}

TEST(Physics, LaunchTimerRestartsAndRunsOut)
{
    Physics physics;
    // A second argument other than 0 sets the launch time and starts the timer at 0; passing 0
    // keeps the time and lets the timer run.
    EXPECT_FALSE(physics.TickLaunchTimer(0.01f, 0.025f));
    EXPECT_EQ(physics.m_params.m_launchTime, 0.025f);
    // The timer reads 0.01, 0.02, 0.03 and 0.04 after these steps, and it is out once it passes
    // 0.025, from the third step on.
    const bool expected[] = {false, false, true, true};
    for (bool out : expected)
        EXPECT_EQ(physics.TickLaunchTimer(0.01f, 0.0f), out);
    // Element 2 holds the current time and element 1 the time before the last step.
    EXPECT_NEAR(physics.m_params.m_launchTimer[2], 0.04f, 1e-6f);
    EXPECT_NEAR(physics.m_params.m_launchTimer[1], 0.03f, 1e-6f);
    // A step that would run the timer backwards restarts it.
    EXPECT_TRUE(physics.TickLaunchTimer(-1.0f, 0.0f) == false);
    EXPECT_EQ(physics.m_params.m_launchTimer[2], -1.0f);
    // The restart sets the previous time to 0 before the step is added, which leaves the current
    // time at -1.
    EXPECT_EQ(physics.m_params.m_launchTimer[1], 0.0f);
}

TEST_F(EntityTest, ModelIsPlacedFacedAndReadBackUnlessItIsABrushModel)
{
    const D3DXVECTOR3 origin(10, 20, 30);
    ProbeEntity placed("guard.x", 5, &origin, float(M_PI / 2));
    auto* model = static_cast<FakeModel*>(placed.GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetId(), 5);
    ExpectNear(*model->GetPosition(), origin, "model position");
    ExpectNear(*model->GetForward(), D3DXVECTOR3(0, 1, 0), "model forward");
    ExpectNear(placed.m_position, origin, "entity position");
    // An entity's angle is measured from +x, so a quarter turn faces +y, whereas Physics::Init
    // above turns from +y.
    ExpectNear(placed.m_forward, D3DXVECTOR3(0, 1, 0), "entity forward");
    // The model offers a left vector while the entity keeps a right one, hence the sign change.
    ExpectNear(placed.m_right, -*model->GetLeft(), "entity right");
    ExpectNear(placed.m_up, *model->GetUp(), "entity up");

    // A name starting with * is a brush model: the given origin is not applied to it, and the
    // entity reads back the position the model already has.
    ProbeEntity brush("*3", 2900, &origin, 1.0f);
    ExpectNear(brush.m_position, D3DXVECTOR3(0, 0, 0), "brush model keeps the engine's place");
    EXPECT_EQ(engine.CountCalls("CreateModel *3 2900"), 1u);
}

TEST_F(EntityTest, SyncToModelAndSetModel)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    ProbeEntity entity("guard.x", 1, &origin, 0);
    entity.m_position = D3DXVECTOR3(5, 6, 7);
    entity.m_forward = D3DXVECTOR3(0, -1, 0);
    entity.SyncToModel();
    ExpectNear(*entity.GetModel()->GetPosition(), entity.m_position, "position");
    ExpectNear(*entity.GetModel()->GetForward(), entity.m_forward, "forward");

    FakeModel other("other.x", 9, &engine);
    // SetModel does not delete the model it replaces, so the old pointer is kept to be put back
    // later.
    Vandrel::IModel* old = entity.GetModel();
    entity.SetModel(&other);
    ExpectNear(*other.GetPosition(), D3DXVECTOR3(5, 6, 7), "the new model is placed");
    entity.SetModel(old);   // the entity deletes its own model
}

TEST_F(EntityTest, DeletingAnEntityDeletesItsModel)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    auto entity = std::make_unique<ProbeEntity>("guard.x", 1, &origin, 0);
    EXPECT_EQ(engine.LiveModels().size(), 1u);
    entity.reset();
    EXPECT_TRUE(engine.LiveModels().empty());
}

TEST_F(EntityTest, AllocatedIdsStayInRangeAvoidTakenIdsAndReportAFullRange)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    std::vector<Entity*> entities;
    std::vector<std::unique_ptr<ProbeEntity>> owned;
    // Ids are drawn with rand, and a fixed seed makes every run draw the same ones.
    std::srand(7);
    // The range is half open, 100 to 105, so six rounds use up every id in it and the next call
    // must report kNone.
    for (int i = 0; i < 6; ++i)
    {
        const int id = AllocateModelId(100, 106, entities);
        ASSERT_GE(id, 100);
        ASSERT_LT(id, 106);
        for (Entity* e : entities)
            ASSERT_NE(e->GetModel()->GetId(), id);
        owned.push_back(std::make_unique<ProbeEntity>("x", id, &origin, 0));
        entities.push_back(owned.back().get());
    }
    EXPECT_EQ(AllocateModelId(100, 106, entities), ModelIds::kNone);
    EXPECT_EQ(AllocateModelId(5, 5, entities), ModelIds::kNone);

    std::set<int> seen;
    // 2000 draws over 255 possible ids are enough to meet both the lowest and the highest one.
    for (int i = 0; i < 2000; ++i)
        seen.insert(AllocateModelId(ModelIds::kTriggerFirst, ModelIds::kTriggerEnd, {}));
    EXPECT_EQ(*seen.begin(), 2048);
    EXPECT_EQ(*seen.rbegin(), 2302) << "the high end is never drawn";
}
}  // namespace
