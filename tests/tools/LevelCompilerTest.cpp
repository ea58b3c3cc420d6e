/*
 * Compiles small generated maps in memory, parses the resulting bytes with the test reader, and
 * checks the level through queries: point contents, clusters, sight, traces and stored light. Each
 * test builds its own level through Compile, so no state passes from one to another. The expected
 * numbers come from the fixtures' geometry, so changing a room's dimensions means changing the
 * coordinates and fractions here as well.
 */
#include "BspTestReader.h"
#include "Compiler.h"
#include "MapText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace MapText;
using BspTest::V3;

namespace
{
    // A level that fails to parse is recorded as a failure but still returned, so the calling test
    // goes on with whatever the reader filled in. Pass stats only when the compiler's counts are
    // wanted.
    BspTest::Level Compile(const std::string& map, LevelCompiler::CompileStats* stats = nullptr)
    {
        BspTest::Level level;
        std::vector<uint8_t> bytes = LevelCompiler::CompileMap(map, "test.map", stats);
        EXPECT_TRUE(level.Load(bytes)) << level.error;
        return level;
    }
}

TEST(LevelCompiler, BoxRoomHasEveryLumpAndTheRightContents)
{
    LevelCompiler::CompileStats stats;
    BspTest::Level level = Compile(BoxRoom(), &stats);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_GT(level.lumpLength[i], 0) << "lump " << i;
    EXPECT_EQ(level.numClusters, 1);
    EXPECT_TRUE(level.Visible(0, 0));
    EXPECT_EQ(level.models.size(), 1u);
    EXPECT_EQ(level.ContentsAt({0, 0, 64}), 0);
    // Solid is tested as one bit because other contents bits may be set beside it, whereas open
    // space must have no bit set.
    EXPECT_EQ(level.ContentsAt({0, 0, -8}) & 1, 1);     // in the floor
    EXPECT_EQ(level.ContentsAt({264, 0, 64}) & 1, 1);   // in a wall
    EXPECT_EQ(level.ContentsAt({400, 0, 64}) & 1, 1);   // the void outside is filled
    EXPECT_GE(level.ClusterAt({0, 0, 64}), 0);
    EXPECT_EQ(level.ClusterAt({0, 0, -8}), -1);
    bool emptyLeaf = false;
    for (const auto& l : level.leaves) emptyLeaf |= l.contents == 0;
    EXPECT_TRUE(emptyLeaf);
    // Only the six inner surfaces are drawn: every face lies on the room's inside.
    for (const auto& f : level.faces)
        for (int i = 0; i < f.numEdges; ++i)
        {
            V3 p = level.FaceVertex(f, i);
            EXPECT_LE(std::fabs(p.x), 256.0f);
            EXPECT_LE(std::fabs(p.y), 256.0f);
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LE(p.z, 256.0f);
        }
    EXPECT_GT(level.faces.size(), 6u);
    // Each face is wound clockwise seen from the side it faces, and faces into the room.
    for (const auto& f : level.faces)
    {
        const auto& pl = level.planes[f.plane];
        V3 facing = f.side ? V3{-pl.normal.x, -pl.normal.y, -pl.normal.z} : pl.normal;
        V3 a = level.FaceVertex(f, 0), b = level.FaceVertex(f, 1), c = level.FaceVertex(f, 2);
        V3 e1 = b - a, e2 = c - a;
        // The cross product of clockwise edges points away from the viewer. For a floor wound
        // (0,0), (0,1), (1,1), e1 is (0,1) and e2 is (1,1), so n.z is 0 * 1 - 1 * 1 = -1, against
        // a facing of +1.
        V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        EXPECT_LT(BspTest::Dot(n, facing), 0.0f);
        V3 centre = a + (c - a) * 0.5f;
        EXPECT_EQ(level.ContentsAt(centre + facing * 4.0f), 0);
        EXPECT_EQ(level.ContentsAt(centre - facing * 4.0f) & 1, 1);
        EXPECT_GE(f.lightOffset, 0);
        int mins[2], size[2];
        level.FaceExtents(f, mins, size);
        EXPECT_LT(((size[0] >> 4) + 1) * ((size[1] >> 4) + 1), 128 * 128);
        // The lightmap has one sample per 16 units plus one at the end, three bytes each: a 240 by
        // 240 face takes 16 * 16 * 3 = 768 bytes, which must fit after the offset.
        EXPECT_LE(f.lightOffset + 3 * ((size[0] >> 4) + 1) * ((size[1] >> 4) + 1),
                  static_cast<int>(level.lighting.size()));
    }
    EXPECT_EQ(stats.lights, 1);
}

TEST(LevelCompiler, TracesStopAtTheWalls)
{
    BspTest::Level level = Compile(BoxRoom());
    struct Case { V3 start, end, extents; float fraction; V3 normal; };
    // Extents are half sizes, so a box stops with its centre that far from the surface. In the
    // third case the centre falls from 64 to 24, which is 40 of 128 units. The last move hits
    // nothing, so its normal is not compared.
    const Case cases[] = {
        {{0, 0, 64}, {512, 0, 64}, {0, 0, 0}, 256.0f / 512.0f, {-1, 0, 0}},
        {{0, 0, 64}, {0, -512, 64}, {16, 16, 16}, 240.0f / 512.0f, {0, 1, 0}},
        {{0, 0, 64}, {0, 0, -64}, {16, 16, 24}, 40.0f / 128.0f, {0, 0, 1}},
        {{0, 0, 64}, {100, 50, 80}, {16, 16, 16}, 1.0f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        BspTest::TraceResult r = level.Trace(c.start, c.end, c.extents);
        EXPECT_NEAR(r.fraction, c.fraction, 0.002f) << c.end.x << " " << c.end.y << " " << c.end.z;
        EXPECT_EQ(r.kind, 0);
        if (c.fraction < 1)
        {
            EXPECT_FLOAT_EQ(r.normal.x, c.normal.x);
            EXPECT_FLOAT_EQ(r.normal.y, c.normal.y);
            EXPECT_FLOAT_EQ(r.normal.z, c.normal.z);
        }
    }
    EXPECT_EQ(level.Trace({300, 0, 64}, {300, 10, 64}, {0, 0, 0}).kind, 0);   // filled void has no brush
    EXPECT_EQ(level.Trace({0, 0, -8}, {0, 0, -9}, {1, 1, 1}).kind, 3);       // inside the floor
}

TEST(LevelCompiler, PillarIsSolidCastsAShadowAndHidesTheFloorBeneathIt)
{
    BspTest::Level level = Compile(PillarRoom());
    EXPECT_EQ(level.ContentsAt({0, 0, 100}) & 1, 1);
    BspTest::TraceResult r = level.Trace({-160, 0, 64}, {160, 0, 64}, {0, 0, 0});
    EXPECT_NEAR(r.fraction, 128.0f / 320.0f, 0.002f);
    EXPECT_FLOAT_EQ(r.normal.x, -1);

    // No floor face covers the pillar's foot.
    for (const auto& f : level.faces)
    {
        const auto& pl = level.planes[f.plane];
        if (pl.normal.z != 1 || pl.dist != 0) continue;
        float minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (int i = 0; i < f.numEdges; ++i)
        {
            V3 p = level.FaceVertex(f, i);
            minx = std::fmin(minx, p.x), maxx = std::fmax(maxx, p.x);
            miny = std::fmin(miny, p.y), maxy = std::fmax(maxy, p.y);
        }
        EXPECT_FALSE(minx < -1 && maxx > 1 && miny < -1 && maxy > 1) << "a floor face runs under the pillar";
    }

    // Near the light is brighter than far from it, and the pillar's shadow is darker than open floor
    // at the same distance.
    V3 nearLight, farLit, shadowed;
    ASSERT_TRUE(level.LightBelow({-160, 0, 32}, nearLight));
    ASSERT_TRUE(level.LightBelow({-160, 200, 32}, farLit));
    ASSERT_TRUE(level.LightBelow({160, 0, 32}, shadowed));
    EXPECT_GT(nearLight.x, farLit.x + 0.1f);
    EXPECT_GT(farLit.x, 0.0f);
    V3 openAtSameDistance;
    // The offset follows a 0.6, 0.8 direction of unit length from (-160, 0), so the point is about
    // as far away as the shadowed one, which is 320 units off. The factor 0.99 pulls y from 256 to
    // 253.44, making the distance about 318.
    ASSERT_TRUE(level.LightBelow({-160 + 320 * 0.6f, 320 * 0.8f * 0.99f, 32}, openAtSameDistance));
    EXPECT_GT(openAtSameDistance.x, shadowed.x + 0.05f);
    EXPECT_GT(shadowed.x, 0.0f);   // the ambient term keeps it from black
}

TEST(LevelCompiler, RoomsRoundTheCornerDropOutOfSight)
{
    BspTest::Level level = Compile(LShapedLevel());
    int roomA = level.ClusterAt({-384, 0, 64});
    int corridor = level.ClusterAt({-100, 32, 64});
    int corner = level.ClusterAt({544, 32, 64});
    int leg = level.ClusterAt({544, 600, 64});
    int roomB = level.ClusterAt({600, 1050, 64});
    // ASSERT, because -1 would mean the point has no cluster and the visibility queries below
    // would have nothing to ask about.
    for (int c : {roomA, corridor, corner, leg, roomB}) ASSERT_GE(c, 0);
    EXPECT_TRUE(level.Visible(roomA, corridor));
    EXPECT_TRUE(level.Visible(corridor, roomA));
    EXPECT_TRUE(level.Visible(roomA, corner));
    EXPECT_TRUE(level.Visible(corner, leg));
    EXPECT_FALSE(level.Visible(roomA, roomB));
    EXPECT_FALSE(level.Visible(roomB, roomA));
    // Hearing reaches one step further than sight, never less far.
    for (int a : {roomA, corridor, corner, leg, roomB})
        for (int b : {roomA, corridor, corner, leg, roomB})
        {
            // Only the implication is tested, over 25 ordered pairs that include each point with
            // itself; a pair without sight may be audible or not.
            if (level.Visible(a, b))
            {
                EXPECT_TRUE(level.Audible(a, b));
            }
        }
}
