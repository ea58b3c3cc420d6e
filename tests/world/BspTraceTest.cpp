#include "Compiler.h"
#include "Levels.h"
#include "MapText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Vandrel;
using namespace WorldTest;

namespace
{
    // The gap a blocked move leaves before the plane. Expected fractions take it off the distance
    // before dividing by the length of the move, so it must equal the level's own value.
    constexpr float E = 1.0f / 32;

    class BspTrace : public ::testing::Test
    {
    protected:
        // gtest makes a new fixture for each test, so no test sees a level that another has
        // loaded.
        void SetUp() override { LoadBytes(m_level, RoomBytes()); }

        // The default range of ignored ids runs from 1 to 0, which is reversed and so ignores
        // nothing, not even a model whose id is left at 0.
        TraceResult Trace(D3DXVECTOR3 start, D3DXVECTOR3 extents, D3DXVECTOR3 move, std::vector<FakeModel*> models = {},
                          unsigned ignoreFirst = 1, unsigned ignoreLast = 0)
        {
            TraceResult tr;
            // An unwritten hits slot would hold a non-null pointer, so the nullptr checks also
            // prove that unused slots are cleared.
            std::memset(&tr, 0xCD, sizeof tr);   // every field must be written
            m_level.Trace(&tr, &start, &extents, &move, ignoreFirst, ignoreLast, models.begin(), models.end());
            return tr;
        }

        // The triggers of brush model *2 moved along x by 50 each.
        std::vector<FakeModel> Triggers(int count)
        {
            // The tests take the addresses of the elements, so the returned vector must not grow
            // afterwards.
            std::vector<FakeModel> triggers;
            for (int i = 0; i < count; ++i)
            {
                triggers.push_back(BrushModel(m_level, 2, 1, 2048 + i));
                // Model *2 spans x from 0 to 32, so the copies cover 0 to 32, 50 to 82, 100 to 132
                // and so on, with 18 units free between neighbours.
                triggers.back().position.x += 50.0f * i;
            }
            return triggers;
        }

        BspLevel m_level;
    };

    IModel* Hit(FakeModel& m) { return TraceHit(&m); }

// For "floor" the box centre is at z = 100 with half height 32, so its underside has 68 units to
// fall and the fraction is (68 - 1/32) / 200. For "ledge side" the face at x = 128 stops the point
// 8 units earlier, at 120, which is 70 from the start. The point at z = 30 passes only 6 above the
// ledge, so the extra 8 units do not apply upwards.
TEST_F(BspTrace, WorldSweeps)
{
    const D3DXVECTOR3 point(0, 0, 0), character(16, 16, 32);
    struct Case
    {
        const char* what;
        D3DXVECTOR3 start, extents, move;
        float fraction;
        // 0 for a start outside solid, 1 for a start inside that gets out, 3 for a move that stays
        // inside. With 3 the fraction is 0; with 1 the whole move is free.
        int kind;
        D3DXVECTOR3 normal;
        // The plane holds the points where normal dot p + d = 0, so the wall at x = 256 with
        // normal -x has d = 256 and the ledge top at z = 24 has d = -24. It is the real face, not
        // the place where the box stops.
        float d;
        // Set where a world brush blocks; the two starts inside the floor leave it at 0.
        int contents;
    } cases[] = {
        {"free move", {0, 0, 100}, point, {10, 0, 0}, 1, 0, {0, 0, 0}, 0, 0},
        {"no move", {0, 0, 100}, character, {0, 0, 0}, 1, 0, {0, 0, 0}, 0, 0},
        // The world keeps the box 8 units further away horizontally, and 1/32 before the plane.
        {"wall", {0, -100, 100}, point, {300, 0, 0}, (248 - E) / 300, 0, {-1, 0, 0}, 256, 1},
        {"floor", {-100, -150, 100}, character, {0, 0, -200}, (68 - E) / 200, 0, {0, 0, 1}, 0, 1},
        {"start inside, end outside", {0, 0, -8}, point, {0, 0, 100}, 1, 1, {0, 0, 0}, 0, 0},
        {"stay inside", {0, 0, -8}, point, {10, 0, 0}, 0, 3, {0, 0, 0}, 0, 0},
        {"ledge side", {50, -100, 20}, point, {100, 0, 0}, (70 - E) / 100, 0, {-1, 0, 0}, 128, 1},
        {"over the ledge", {50, -100, 30}, point, {100, 0, 0}, 1, 0, {0, 0, 0}, 0, 0},
        {"onto the ledge", {200, -100, 57}, character, {0, 0, -10}, (1 - E) / 10, 0, {0, 0, 1}, -24, 1},
        {"touching the wall", {200, 0, 100}, point, {48 - E, 0, 0}, 1, 0, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const TraceResult tr = Trace(c.start, c.extents, c.move);
        EXPECT_FLOAT_EQ(tr.fraction, c.fraction) << c.what;
        EXPECT_EQ(tr.kind, c.kind) << c.what;
        EXPECT_EQ(D3DXVECTOR3(tr.normal), c.normal) << c.what;
        EXPECT_FLOAT_EQ(tr.d, c.d) << c.what;
        EXPECT_EQ(tr.contents, c.contents) << c.what;
        for (IModel* hit : tr.hits)
            EXPECT_EQ(hit, nullptr) << c.what;
    }
}

TEST_F(BspTrace, SlidesAlongACorner)
{
    // The +x wall is met first: 48 - 1/32 of the 100 units in x is about 0.48 of the move, when y
    // has risen only to about 178.8 of the 248 it may reach.
    const D3DXVECTOR3 point(0, 0, 0), start(200, 150, 100), move(100, 60, 0);
    const TraceResult first = Trace(start, point, move);
    ASSERT_FLOAT_EQ(first.fraction, (48 - E) / 100);
    EXPECT_EQ(D3DXVECTOR3(first.normal), D3DXVECTOR3(-1, 0, 0));

    // The rest of the move along the wall: the box stays clear of it and meets the other wall.
    const D3DXVECTOR3 stop = start + first.fraction * move;
    // This starts exactly where the last trace stopped. If that place counted as inside the wall,
    // kind would not be 0 and no slide would be possible.
    const TraceResult slide = Trace(stop, point, D3DXVECTOR3(0, 100, 0));
    EXPECT_EQ(slide.kind, 0);
    EXPECT_FLOAT_EQ(slide.fraction, (248 - stop.y - E) / 100);
    EXPECT_EQ(D3DXVECTOR3(slide.normal), D3DXVECTOR3(0, -1, 0));

    const D3DXVECTOR3 corner = stop + slide.fraction * D3DXVECTOR3(0, 100, 0);
    const TraceResult stuck = Trace(corner, point, D3DXVECTOR3(10, 10, 0));
    EXPECT_EQ(stuck.kind, 0);
    // The corner is already about 1/32 from both limits, so almost nothing of the move is left. A
    // bound is checked because rounding in the computed corner can leave a tiny fraction.
    EXPECT_LT(stuck.fraction, 0.01f);
}

TEST_F(BspTrace, SolidModelsBlock)
{
    // The door fills y from -200 to -168, so the point at y = -100 has 68 units to go. The 8 units
    // added to world brushes are not added to models.
    FakeModel door = BrushModel(m_level, 1, 0, 3000);
    const D3DXVECTOR3 point(0, 0, 0), start(-184, -100, 32), move(0, -100, 0);
    TraceResult tr = Trace(start, point, move, {&door});
    EXPECT_FLOAT_EQ(tr.fraction, (68 - E) / 100);
    EXPECT_EQ(tr.kind, 0);
    EXPECT_EQ(D3DXVECTOR3(tr.normal), D3DXVECTOR3(0, 1, 0));
    EXPECT_FLOAT_EQ(tr.d, 168);
    EXPECT_EQ(tr.contents, 0);   // only world brushes set it
    EXPECT_EQ(tr.hits[0], Hit(door));
    EXPECT_EQ(tr.hits[1], nullptr);

    door.position.y += 50;   // moved from where the level placed it
    tr = Trace(start, point, move, {&door});
    // The face has moved from y = -168 to -118, 18 units from the start, so fraction and plane
    // follow the model's position and not the place stored in the level.
    EXPECT_FLOAT_EQ(tr.fraction, (18 - E) / 100);
    EXPECT_FLOAT_EQ(tr.d, 118);   // the plane where the door stands now

    // Ignored by its id, at either end of the range; a reversed range ignores nothing.
    EXPECT_EQ(Trace(start, point, move, {&door}, 3000, 3100).fraction, 1.0f);
    EXPECT_EQ(Trace(start, point, move, {&door}, 2000, 3000).fraction, 1.0f);
    EXPECT_LT(Trace(start, point, move, {&door}, 3001, 2999).fraction, 1.0f);

    // Other collision types are never tested.
    door.collisionType = 2;
    EXPECT_EQ(Trace(start, point, move, {&door}).fraction, 1.0f);
}

TEST_F(BspTrace, MeshModelsAreBoxes)
{
    // With brushModel left at -1 the model is tested as the box of its position plus and minus its
    // extents. The near side is at y = 150 - 16 = 134, 84 units from the start at 50.
    FakeModel crate;
    crate.position = D3DXVECTOR3(150, 150, 32);
    crate.extents = D3DXVECTOR3(16, 16, 32);
    crate.id = 5;
    const D3DXVECTOR3 point(0, 0, 0);
    TraceResult tr = Trace(D3DXVECTOR3(150, 50, 32), point, D3DXVECTOR3(0, 100, 0), {&crate});
    EXPECT_FLOAT_EQ(tr.fraction, (84 - E) / 100);
    EXPECT_EQ(D3DXVECTOR3(tr.normal), D3DXVECTOR3(0, -1, 0));
    EXPECT_FLOAT_EQ(tr.d, 134);
    EXPECT_EQ(tr.hits[0], Hit(crate));

    // A box swept beside it misses; the swept box does not reach it.
    EXPECT_EQ(Trace(D3DXVECTOR3(200, 50, 32), D3DXVECTOR3(8, 8, 8), D3DXVECTOR3(0, 100, 0), {&crate}).fraction, 1.0f);

    // Starting and ending inside: kind 3, fraction 0, the model reported.
    tr = Trace(D3DXVECTOR3(150, 150, 32), point, D3DXVECTOR3(1, 0, 0), {&crate});
    EXPECT_EQ(tr.kind, 3);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.hits[0], Hit(crate));
    // Leaving a model is no block.
    tr = Trace(D3DXVECTOR3(150, 150, 32), point, D3DXVECTOR3(0, 40, 0), {&crate});
    // The point ends at y = 190, beyond the side at 166. The world reports kind 1 for such a start
    // inside, a model leaves it at 0.
    EXPECT_EQ(tr.kind, 0);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hits[0], nullptr);
}

TEST_F(BspTrace, NearestModelBlocksFirstInListOrderOnTies)
{
    FakeModel a, b, far;
    for (FakeModel* m : {&a, &b, &far})
    {
        m->position = D3DXVECTOR3(150, 150, 32);
        m->extents = D3DXVECTOR3(16, 16, 32);
    }
    // Its near side is now at y = 184 while the other two are at 134, so it must lose even when it
    // is first in the list.
    far.position.y = 200;
    const D3DXVECTOR3 start(150, 50, 32), point(0, 0, 0), move(0, 100, 0);
    // Between equal distances the earlier entry stays. The two calls put b and a first in turn, so
    // it is the list that decides and not the order of declaration.
    EXPECT_EQ(Trace(start, point, move, {&far, &b, &a}).hits[0], Hit(b));
    EXPECT_EQ(Trace(start, point, move, {&a, &b}).hits[0], Hit(a));
}

TEST_F(BspTrace, TriggersReportedInListOrderUpToFour)
{
    std::vector<FakeModel> t = Triggers(5);
    // At z = 32 the path clears the ledge, which is 24 high, and crosses all five triggers before
    // the wall stops it 348 units from the start.
    const D3DXVECTOR3 start(-100, -150, 32), point(0, 0, 0), move(400, 0, 0);

    testing::internal::CaptureStderr();
    // The list runs from the farthest trigger to the nearest, which tells list order apart from
    // order along the path. t[0] comes fifth and is dropped with the message.
    TraceResult tr = Trace(start, point, move, {&t[4], &t[3], &t[2], &t[1], &t[0]});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Hit more than 4 triggers in a single collision test. Whoopsie\n");
    EXPECT_FLOAT_EQ(tr.fraction, (348 - E) / 400);   // the wall
    EXPECT_EQ(tr.contents, 1);
    const IModel* expected[4] = {Hit(t[4]), Hit(t[3]), Hit(t[2]), Hit(t[1])};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tr.hits[i], expected[i]) << i;

    // A trigger the move does not reach.
    EXPECT_EQ(Trace(start, point, D3DXVECTOR3(50, 0, 0), {&t[2]}).hits[0], nullptr);
    // Standing inside a trigger reports it.
    EXPECT_EQ(Trace(D3DXVECTOR3(16, -150, 32), point, D3DXVECTOR3(1, 0, 0), {&t[0]}).hits[0], Hit(t[0]));
}

TEST_F(BspTrace, BlockerComesBeforeTheTriggersItLetsThrough)
{
    std::vector<FakeModel> t = Triggers(4);
    FakeModel wall;
    // The near side is at x = 236, 336 units from the start. The last trigger ends at 182, so all
    // four are crossed before the block.
    wall.position = D3DXVECTOR3(240, -150, 32);
    wall.extents = D3DXVECTOR3(4, 4, 32);
    const D3DXVECTOR3 start(-100, -150, 32), point(0, 0, 0), move(400, 0, 0);

    testing::internal::CaptureStderr();
    TraceResult tr = Trace(start, point, move, {&t[0], &t[1], &wall, &t[2], &t[3]});
    // The blocker takes the first of the four slots, so t[3] is left out although it was reached.
    // This does not count as more than four triggers, and no message is expected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(tr.fraction, (336 - E) / 400);
    EXPECT_EQ(D3DXVECTOR3(tr.normal), D3DXVECTOR3(-1, 0, 0));
    const IModel* expected[4] = {Hit(wall), Hit(t[0]), Hit(t[1]), Hit(t[2])};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tr.hits[i], expected[i]) << i;

    // A trigger beyond the block is not reported; one before it is.
    wall.position.x = 120;
    // The block is now at x = 116, between t[0], which ends at 32, and t[3], which starts at 150.
    // t[3] is listed before the wall, so triggers can be judged only once the nearest block is
    // known.
    tr = Trace(start, point, move, {&t[3], &wall, &t[0]});
    EXPECT_EQ(tr.hits[0], Hit(wall));
    EXPECT_EQ(tr.hits[1], Hit(t[0]));
    EXPECT_EQ(tr.hits[2], nullptr);
}

TEST_F(BspTrace, BrushModelPlanes)
{
    D3DXVECTOR3 origin(9, 9, 9), mins, maxs;
    // Null planes with capacity 0 ask for the count alone, and the origin and bounds are still
    // filled in. The origin starts at 9 so that the zero checked below must have been written.
    EXPECT_EQ(m_level.GetBrushModelPlanes(1, nullptr, 0, &origin, &mins, &maxs), 6);
    EXPECT_EQ(origin, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(mins, D3DXVECTOR3(-200, -200, 0));
    EXPECT_EQ(maxs, D3DXVECTOR3(-168, -168, 64));

    D3DXPLANE planes[6];
    ASSERT_EQ(m_level.GetBrushModelPlanes(1, planes, 6, &origin, &mins, &maxs), 6);
    // Normals point outwards: {1, 0, 0, 168} is the side at x = -168 and {-1, 0, 0, -200} the one
    // at x = -200. The order is +x, -x, +y, -y, +z, -z.
    const D3DXPLANE expected[6] = {{1, 0, 0, 168}, {-1, 0, 0, -200}, {0, 1, 0, 168}, {0, -1, 0, -200}, {0, 0, 1, -64}, {0, 0, -1, 0}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(planes[i], expected[i]) << i;

    // Never past the capacity.
    D3DXPLANE guarded[4];
    const D3DXPLANE guard(7, 7, 7, 7);
    std::fill(guarded, guarded + 4, guard);
    // The result is 6 although only two planes are stored, so a caller must not take it for the
    // number written. Model 3 is made of two boxes, yet six planes are counted.
    EXPECT_EQ(m_level.GetBrushModelPlanes(3, guarded, 2, &origin, &mins, &maxs), 6);
    EXPECT_NE(guarded[0], guard);
    EXPECT_NE(guarded[1], guard);
    EXPECT_EQ(guarded[2], guard);
    EXPECT_EQ(guarded[3], guard);

    // RoomLevel() adds brush models 1 to 3, so 4 is the first number past the end.
    for (int model : {-1, 4, 99})
    {
        origin = D3DXVECTOR3(9, 9, 9);
        EXPECT_EQ(m_level.GetBrushModelPlanes(model, planes, 6, &origin, &mins, &maxs), 0) << model;
        EXPECT_EQ(origin, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(maxs, D3DXVECTOR3(0, 0, 0));
    }
}

TEST_F(BspTrace, UnknownBrushModelBlocksNothing)
{
    // The same sweep is stopped by the door in SolidModelsBlock, so a free move here shows that
    // the unknown number was skipped and not that the path was clear.
    FakeModel ghost = BrushModel(m_level, 1, 0, 1);
    ghost.brushModel = 42;
    EXPECT_EQ(Trace(D3DXVECTOR3(-184, -100, 32), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, -100, 0), {&ghost}).fraction, 1.0f);
}

TEST(BspTraceVerdict, StuckInOneOfTwoOverlappingBrushesIsStuck)
{
    // The box starts inside both; the move leaves the narrow brush and stays in the wide one.
    const Box wide{{-200, -200, -200}, {200, 200, 200}}, narrow{{-20, -200, -200}, {20, 200, 200}};
    const D3DXVECTOR3 start(0, 0, 0), point(0, 0, 0), move(50, 0, 0);
    // Both orders are tried because a verdict overwritten by the brush tested last would still
    // pass in one of them.
    for (const bool wideFirst : {true, false})
    {
        TestBsp::BoxLevel room;
        room.AddWorldBrush({{-300, -300, -300}, {300, 300, -250}});   // an empty leaf for the box tree
        room.AddWorldBrush(wideFirst ? wide : narrow);
        room.AddWorldBrush(wideFirst ? narrow : wide);
        BspLevel level;
        LoadBytes(level, room.Build().Write());
        TraceResult tr;
        level.Trace(&tr, &start, &point, &move, 1, 0);
        EXPECT_EQ(tr.kind, TRACE_ALLSOLID) << (wideFirst ? "wide brush first" : "narrow brush first");
        EXPECT_EQ(tr.fraction, 0.0f) << (wideFirst ? "wide brush first" : "narrow brush first");

        // Leaving both is started-solid with the whole move free.
        const D3DXVECTOR3 out(400, 0, 0);
        level.Trace(&tr, &start, &point, &out, 1, 0);
        EXPECT_EQ(tr.kind, TRACE_STARTSOLID);
        EXPECT_EQ(tr.fraction, 1.0f);
    }
}

TEST(BspTraceNearAWall, ABoxNearerAWallThanTheEpsilonThatMovesTowardsItStaysOut)
{
    // The room's +x wall (six sides on the axes) and the sloped room's pillar turned 30 degrees.
    BspLevel room, sloped;
    LoadBytes(room, RoomBytes());
    const std::vector<uint8_t> slopedBytes = LevelCompiler::CompileMap(MapText::SlopedRoom(), "sloped.map", nullptr);
    LoadBytes(sloped, slopedBytes);
    const D3DXVECTOR3 point(0, 0, 0), character(8, 8, 32), up(0, 0, 1);
    const D3DXVECTOR3 pillarFace(0.8660254f, 0.5f, 0.0f);
    struct Wall
    {
        const char* what;
        BspLevel* level;
        D3DXVECTOR3 before, normal;   // a start in front of it, its face's normal
    } walls[] = {
        {"axis wall", &room, {200, -100, 100}, {-1, 0, 0}},
        {"turned pillar", &sloped, D3DXVECTOR3(96, 96, 100) + pillarFace * 80.0f, pillarFace},
    };
    struct Case
    {
        // In each case approach is larger than gap but smaller than 1/32, so the move would cross
        // the limit from a start already nearer than the epsilon. With gap 0.01 and approach 0.015
        // the box would end 0.005 too deep.
        D3DXVECTOR3 extents;
        float gap;        // from where a move into the wall stops, itself 1/32 before the face
        float approach;   // of the move, into the wall
        float along;      // of the move, along the wall
    } cases[] = {
        {point, 0.01f, 0.015f, 0.0f}, {character, 0.01f, 0.012f, 3.33f}, {character, 0.005f, 0.02f, 0.5f},
        {character, 0.015f, 0.0155f, 3.33f}, {point, 0.001f, 0.02f, 1.0f},
    };
    // The cosine between the blocking plane's normal and the wall's.
    const auto facing = [](const TraceResult& tr, const Wall& w) {
        const D3DXVECTOR3 normal(tr.normal);
        return D3DXVec3Dot(&w.normal, &normal);
    };
    for (const Wall& w : walls)
        for (const Case& c : cases)
        {
            const std::string what = std::string(w.what) + ", gap " + std::to_string(c.gap) + ", approach " +
                                     std::to_string(c.approach);
            TraceResult tr;
            const D3DXVECTOR3 in = -w.normal * 100.0f;
            w.level->Trace(&tr, &w.before, &c.extents, &in, 1, 0);
            // The next start is computed from this stop, so the test cannot go on if nothing
            // blocked.
            ASSERT_LT(tr.fraction, 1.0f) << what;
            ASSERT_NEAR(facing(tr, w), 1.0f, 1e-5f) << what;
            // The stop is 1/32 before the limit, and going in by 1/32 - gap leaves exactly gap.
            // For gap 0.01 that is another 0.02125 units.
            const D3DXVECTOR3 touching = w.before + in * tr.fraction - w.normal * (E - c.gap);

            D3DXVECTOR3 side;
            // The two vectors are perpendicular and of unit length, so side is a unit vector lying
            // in the face: moving along it does not change the distance to the wall.
            D3DXVec3Cross(&side, &w.normal, &up);
            const D3DXVECTOR3 move = -w.normal * c.approach + side * c.along;
            w.level->Trace(&tr, &touching, &c.extents, &move, 1, 0);
            EXPECT_EQ(tr.kind, 0) << what;
            // The distance less the epsilon is negative, for example 0.01 - 0.03125. The fraction
            // has to stay at 0, as a negative one would move the box backwards.
            EXPECT_EQ(tr.fraction, 0.0f) << what;
            EXPECT_NEAR(facing(tr, w), 1.0f, 1e-5f) << what;

            // Where it ended the box is out of the wall.
            const D3DXVECTOR3 end = touching + move * tr.fraction, none(0, 0, 0);
            // A trace without a move tells whether the box stands in solid.
            w.level->Trace(&tr, &end, &c.extents, &none, 1, 0);
            EXPECT_EQ(tr.kind, 0) << what;
        }
}

}  // namespace
