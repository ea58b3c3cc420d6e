// The box world that the game's tests trace against behaves as the engine's traces do.
#include "FakeEngine.h"

#include <gtest/gtest.h>

namespace
{
    // The default range, 1 to 0, is empty, so no model is ignored unless the test passes ids of
    // its own. Both ends of a range count, as the call with 3000 and 3000 shows.
    Vandrel::TraceResult Trace(FakeEngine& engine, const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                               const D3DXVECTOR3& move, unsigned ignoreFirst = 1, unsigned ignoreLast = 0)
    {
        Vandrel::TraceResult result{};
        engine.Trace(&result, &start, &extents, &move, ignoreFirst, ignoreLast);
        return result;
    }
}

TEST(FakeBoxWorld, WorldBoxesStopTheBoxWithTheirMarginAndReportStartingInside)
{
    FakeEngine engine;
    engine.world.AddBox(D3DXVECTOR3(100, -50, -50), D3DXVECTOR3(200, 50, 50));
    const D3DXVECTOR3 box(4, 4, 4);
    // fraction is the share of the move made before the stop. kind is 0 for a start outside, 1 for
    // a start inside that gets out and 3 for a start inside that does not. normalX is compared
    // only for a stop from outside.
    struct Case
    {
        D3DXVECTOR3 start, move;
        float fraction;
        int kind;
        float normalX;
    };
    const float e = FakeBoxWorld::kEpsilon;
    // Along x the near face sits at 100 - 4 - 8 = 88 and the far one at 200 + 4 + 8 = 212: from
    // 150 a move of 100 ends at 250 and is out, a move of 10 ends at 160 and is not. In z the top
    // is 50 + 4 = 54, which leaves 46 of the 100 down from 100.
    const Case cases[] = {
        {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), 1.0f, 0, 0},
        {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(50, 0, 0), 1.0f, 0, 0},
        // The face grows by the box (4) and the world's margin (8).
        {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(176, 0, 0), (88 - e) / 176, 0, -1},
        {D3DXVECTOR3(87.99f, 0, 0), D3DXVECTOR3(10, 0, 0), 0.0f, 0, -1},   // never below 0
        {D3DXVECTOR3(88, 0, 0), D3DXVECTOR3(10, 0, 0), 0.0f, 3, 0},          // on the face counts as inside
        {D3DXVECTOR3(150, 0, 0), D3DXVECTOR3(100, 0, 0), 1.0f, 1, 0},    // starts inside, gets out
        {D3DXVECTOR3(150, 0, 0), D3DXVECTOR3(10, 0, 0), 0.0f, 3, 0},     // inside all along
        {D3DXVECTOR3(150, 0, 100), D3DXVECTOR3(0, 0, -100), (46 - e) / 100, 0, 0},   // no margin in z
    };
    for (const Case& c : cases)
    {
        const Vandrel::TraceResult r = Trace(engine, c.start, box, c.move);
        EXPECT_NEAR(r.fraction, c.fraction, 1e-6f) << c.start.x << " + " << c.move.x;
        EXPECT_EQ(r.kind, c.kind) << c.start.x << " + " << c.move.x;
        if (r.fraction < 1.0f && r.kind == 0)
        {
            EXPECT_EQ(r.normal[0], c.normalX) << c.start.x << " + " << c.move.x;
        }
        EXPECT_EQ(r.hits[0], nullptr);
    }
}

TEST(FakeBoxWorld, ModelsBlockOrAreReportedUnlessTheirIdIsIgnored)
{
    FakeEngine engine;
    Vandrel::IModel* wall = engine.CreateModel("door", 3000);
    wall->SetPosition(D3DXVECTOR3(100, 0, 0));
    wall->SetExtents(D3DXVECTOR3(10, 50, 50));
    Vandrel::IModel* nearTrigger = engine.CreateModel("trigger", 2050);
    // Type 1 is reported but does not stop the box and type 2 does neither, while the door keeps
    // the type it was created with and blocks.
    nearTrigger->SetCollisionType(1);
    nearTrigger->SetPosition(D3DXVECTOR3(50, 0, 0));
    Vandrel::IModel* farTrigger = engine.CreateModel("trigger", 2051);
    farTrigger->SetCollisionType(1);
    farTrigger->SetPosition(D3DXVECTOR3(150, 0, 0));
    Vandrel::IModel* ghost = engine.CreateModel("ghost", 10);
    ghost->SetCollisionType(2);
    ghost->SetPosition(D3DXVECTOR3(30, 0, 0));

    const D3DXVECTOR3 box(4, 4, 4), start(0, 0, 0), move(200, 0, 0);
    Vandrel::TraceResult r = Trace(engine, start, box, move);
    // The door's near face is at 100 - 10 and the box adds 4, which leaves 86 of the 200.
    EXPECT_NEAR(r.fraction, (86 - FakeBoxWorld::kEpsilon) / 200, 1e-6f);   // no world margin for models
    EXPECT_EQ(r.hits[0], wall);
    EXPECT_EQ(r.hits[1], nearTrigger);   // the far one lies beyond the block
    EXPECT_EQ(r.hits[2], nullptr);

    r = Trace(engine, start, box, move, 3000, 3000);
    EXPECT_FLOAT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.hits[0], nearTrigger);
    EXPECT_EQ(r.hits[1], farTrigger);

    r = Trace(engine, start, box, move, 0, 4000);
    EXPECT_FLOAT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.hits[0], nullptr);

    delete wall;   // a deleted model is no longer traced
    r = Trace(engine, start, box, move, 2050, 2051);
    EXPECT_FLOAT_EQ(r.fraction, 1.0f);
    delete nearTrigger;
    delete farTrigger;
    delete ghost;
    // Deleting a model has to take it off the engine's list too, or a later trace would reach a
    // freed one.
    EXPECT_TRUE(engine.LiveModels().empty());
}
