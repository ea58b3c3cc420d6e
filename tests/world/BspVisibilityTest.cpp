/*
 * Checks how a loaded level answers which clusters see and hear each other, and which clusters a
 * point, box, sphere or object touches. Several tests use the tree of ThreeRooms(), split at z =
 * 0, x = 0 and x = 100; others replace the visibility lump or build a tree of their own to reach
 * row lengths, zero runs and the limit of a cluster list. LinkObjects() leaves its result in the
 * link of each object, where Clusters() reads it back, so a level must be loaded before linking
 * has an effect.
 */
#include "Levels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vandrel;
using namespace WorldTest;

namespace
{
    // The cluster numbers ThreeRooms() gives to leaves 0 to 2, in the direction of rising x.
    enum { A, B, C };

    // A visibility lump with the given rows, each used for both sets.
    std::vector<uint8_t> RawVisibility(int32_t numClusters, const std::vector<std::vector<uint8_t>>& rows)
    {
        // The lump is the cluster count, two offsets for each cluster, then the rows. Offsets
        // count from the start of the lump, so with 8 clusters the first row is at 4 + 8 * 8 = 68.
        TestBsp::Bytes out;
        out.Put(numClusters);
        int32_t offset = 4 + 8 * numClusters;
        std::vector<uint8_t> data;
        for (int c = 0; c < numClusters; ++c)
        {
            // With fewer rows than clusters the rows are used again in turn, so at least one is
            // needed: two rows serve the even and the odd clusters.
            const auto& row = rows[size_t(c) % rows.size()];
            out.Put(offset);
            out.Put(offset);
            data.insert(data.end(), row.begin(), row.end());
            offset += int32_t(row.size());
        }
        out.data.insert(out.data.end(), data.begin(), data.end());
        return out.data;
    }

    std::vector<int> Clusters(const int* list)
    {
        // The list must end with -1, which is not copied; nothing else stops the loop.
        std::vector<int> out;
        while (*list != -1)
            out.push_back(*list++);
        return out;
    }
}

TEST(BspVisibility, ClusterSets)
{
    BspLevel level;
    LoadBytes(level, ThreeRooms().Write());
    const bool visible[3][3] = {{true, true, false}, {true, true, true}, {false, true, true}};
    // The first index is the listener. B does not hear C but C hears B, so a lookup with the two
    // clusters swapped would fail here.
    const bool audible[3][3] = {{true, true, true}, {true, true, false}, {true, true, true}};
    for (int from = 0; from < 3; ++from)
    {
        for (int to = 0; to < 3; ++to)
        {
            EXPECT_EQ(level.IsClusterVisible(from, to), visible[from][to]) << from << " " << to;
            EXPECT_EQ(level.IsClusterAudible(from, to), audible[from][to]) << from << " " << to;
        }
        EXPECT_FALSE(level.IsClusterVisible(from, -1));
        EXPECT_FALSE(level.IsClusterVisible(-1, from));
        EXPECT_FALSE(level.IsClusterAudible(-1, from));
    }
}

TEST(BspVisibility, WithoutVisibilityDataEverythingSeesAndHears)
{
    BspLevel level;
    LoadBytes(level, ThreeRooms(false).Write());
    // Starting at -1 shows that without data even a place without a cluster sees and hears
    // everything, while ClusterSets expects false for it.
    for (int from = -1; from < 3; ++from)
        for (int to = -1; to < 3; ++to)
            EXPECT_TRUE(level.IsClusterVisible(from, to) && level.IsClusterAudible(from, to)) << from << " " << to;
}

TEST(BspVisibility, RowStrideIsAWholeNumberOfBytes)
{
    // The stride is in clusters, one bit each, rounded up to whole bytes: 9 clusters need two
    // bytes and give 16. The last cluster is then the first bit of the second byte.
    for (auto [clusters, stride] : {std::pair{5, 8}, {8, 8}, {9, 16}})
    {
        TestBsp::Writer w = ThreeRooms(false);
        std::vector<std::vector<bool>> all(size_t(clusters), std::vector<bool>(size_t(clusters), true));
        w.visibility = TestBsp::CodeVisibility(all, all);
        BspLevel level;
        LoadBytes(level, w.Write());
        EXPECT_EQ(level.GetClusterStride(), stride) << clusters;
        EXPECT_TRUE(level.IsClusterVisible(clusters - 1, clusters - 1));
    }
}

TEST(BspVisibility, ZeroRunsClearWholeBytes)
{
    TestBsp::Writer w = ThreeRooms(false);
    // A zero byte and 3 clear 24 clusters, then 0xFF sets 24 to 31.
    w.visibility = RawVisibility(32, {{0, 3, 0xFF}});
    BspLevel level;
    LoadBytes(level, w.Write());
    for (int to = 0; to < 32; ++to)
        EXPECT_EQ(level.IsClusterVisible(5, to), to >= 24) << to;

    // A run longer than the row stops at the row's end and leaves the next row alone.
    w.visibility = RawVisibility(8, {{0, 255}, {0x81}});
    LoadBytes(level, w.Write());
    // The run asks for 255 zero bytes where a row has one. 0x81 sets the first and last bit of its
    // byte, so a run spilling into row 1 or a shifted row would show.
    for (int to = 0; to < 8; ++to)
    {
        EXPECT_FALSE(level.IsClusterVisible(0, to));
        EXPECT_EQ(level.IsClusterVisible(1, to), to == 0 || to == 7) << to;
    }
}

TEST(BspVisibility, FindLeaf)
{
    BspLevel level;
    EXPECT_EQ(level.FindLeaf(D3DXVECTOR3(0, 0, 0)), -1);   // no level
    LoadBytes(level, ThreeRooms().Write());
    // A negative child stands for leaf -1 - child. For (0, 0, 10) the root leads to node 1, x = 0
    // counts as its front and leads to node 2, and x below 100 takes the back child -2, which is
    // leaf 1.
    struct Case { D3DXVECTOR3 p; int leaf; } cases[] = {
        {{-5, 0, 10}, 0},
        {{50, 0, 10}, 1},
        {{0, 0, 10}, 1},     // on the plane x = 0: its front
        {{100, 0, 10}, 2},
        {{200, 0, 0}, 2},    // on z = 0
        {{0, 0, -5}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level.FindLeaf(c.p), c.leaf) << c.p.x << " " << c.p.z;
}

TEST(BspVisibility, BoxAndSphereLeafs)
{
    BspLevel level;
    LoadBytes(level, ThreeRooms().Write());
    // e is half the size. At x = 4 with half size 4 the box spans 0 to 8 and touches the plane; at
    // 4.5 it begins at 0.5 and stays in B.
    struct Case { D3DXVECTOR3 centre; D3DXVECTOR3 e; std::vector<int> clusters; } cases[] = {
        {{50, 0, 50}, {10, 10, 10}, {B}},
        {{4, 0, 50}, {4, 4, 4}, {B, A}},          // touching x = 0 exactly: both sides
        {{4.5f, 0, 50}, {4, 4, 4}, {B}},
        {{50, 0, 4}, {4, 4, 4}, {B}},             // the solid leaf below has no cluster
        {{50, 0, -50}, {4, 4, 4}, {}},
        {{50, 0, 50}, {100, 4, 4}, {C, B, A}},    // front children first
    };
    for (const Case& c : cases)
    {
        int clusters[32];
        int count = 0;
        level.BoxLeafs(c.centre, c.e, clusters, &count, 0);
        EXPECT_EQ(std::vector<int>(clusters, clusters + count), c.clusters) << c.centre.x << " " << c.e.x;
    }
    int clusters[32];
    int count = 0;
    // 95 + 5 just reaches the plane x = 100, which counts as both sides, as it does for boxes.
    level.SphereLeafs(D3DXVECTOR3(95, 0, 50), 5, clusters, &count, 0);
    EXPECT_EQ(std::vector<int>(clusters, clusters + count), (std::vector<int>{C, B}));
}

TEST(BspVisibility, AtMost31Clusters)
{
    // Node i splits at x = 10 i; leaf i lies behind it with cluster i, leaf 40 in front of the last.
    TestBsp::Writer w;
    for (int i = 0; i < 40; ++i)
    {
        w.planes.push_back({{1, 0, 0}, 10.0f * i, 0});
        // In front of each node is the next one, except for the last, whose front child -41 is
        // leaf 40.
        w.nodes.push_back({i, {i + 1 < 40 ? i + 1 : -41, -1 - i}, {}, {}, 0, 0});
    }
    w.leaves.resize(41);
    for (int i = 0; i <= 40; ++i)
        w.leaves[i].cluster = int16_t(i);
    std::vector<std::vector<bool>> all(41, std::vector<bool>(41, true));
    w.visibility = TestBsp::CodeVisibility(all, all);
    BspLevel level;
    LoadBytes(level, w.Write());

    FakeModel wide;
    wide.position = D3DXVECTOR3(250, 0, 0);
    // The box spans x from -10 to 510, beyond the planes at 0 to 390, so it touches all 41 leaves.
    wide.extents = D3DXVECTOR3(260, 1, 1);
    std::vector<FakeModel*> models{&wide};
    std::vector<FakeParticles*> none;
    level.LinkObjects(models.begin(), models.end(), none.begin(), none.end());
    std::vector<int> expected;
    // Front children come first, so the list runs down from 40. The 31st entry is cluster 10, and
    // the ten after it are dropped.
    for (int c = 40; c >= 10; --c)
        expected.push_back(c);
    EXPECT_EQ(Clusters(wide.GetClusters()), expected);
}

TEST(BspVisibility, LinkObjects)
{
    FakeModel inB, across, inSolid;
    inB.position = D3DXVECTOR3(50, 0, 50);
    inB.extents = D3DXVECTOR3(8, 8, 32);
    across.position = D3DXVECTOR3(0, 0, 50);
    across.extents = D3DXVECTOR3(8, 8, 32);
    inSolid.position = D3DXVECTOR3(50, 0, -100);
    inSolid.extents = D3DXVECTOR3(8, 8, 32);
    FakeParticles sparks;
    sparks.position = D3DXVECTOR3(150, 0, 50);
    // The sphere spans x from 90 to 210, across the plane at 100 but clear of the one at 0.
    sparks.radius = 60;
    std::vector<FakeModel*> models{&inB, &across, &inSolid};
    std::vector<FakeParticles*> systems{&sparks};

    BspLevel level;
    EXPECT_EQ(Clusters(inB.GetClusters()), std::vector<int>{});   // touches nothing until linked
    level.LinkObjects(models.begin(), models.end(), systems.begin(), systems.end());
    EXPECT_EQ(Clusters(inB.GetClusters()), std::vector<int>{});   // no level: left as they are

    LoadBytes(level, ThreeRooms().Write());
    level.LinkObjects(models.begin(), models.end(), systems.begin(), systems.end());
    EXPECT_EQ(Clusters(inB.GetClusters()), std::vector<int>{B});
    EXPECT_EQ(Clusters(across.GetClusters()), (std::vector<int>{B, A}));
    EXPECT_EQ(Clusters(inSolid.GetClusters()), std::vector<int>{});
    EXPECT_EQ(Clusters(sparks.GetClusters()), (std::vector<int>{C, B}));

    // The model now spans x from -58 to -42. Linking again must replace the old list, as B would
    // remain if it were added to.
    inB.position = D3DXVECTOR3(-50, 0, 50);
    level.LinkObjects(models.begin(), models.end(), systems.begin(), systems.end());
    EXPECT_EQ(Clusters(inB.GetClusters()), std::vector<int>{A});
}
