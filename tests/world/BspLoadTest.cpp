/*
 * Builds level files in memory, some valid and some damaged in one place, and loads them to check
 * three things: records arrive unchanged, the loader appends its own box tree behind them, and a
 * refused file leaves an empty level that still answers queries. Tests start from one of a few
 * fixtures, change its records or its written bytes, then call LoadBytes. In the tables of refused
 * files a good level is loaded first, so that leftovers of it would be noticed. Expected indices
 * and message texts depend on the record counts of these fixtures.
 */
#include "Levels.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace Vandrel;
using namespace WorldTest;

namespace
{
    // One node over two leaves: in front of x = 0 empty, behind it solid.
    TestBsp::Writer TinyLevel()
    {
        TestBsp::Writer w;
        w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        // Planes come in pairs, each followed by its opposite; the type is the axis, plus 3 for
        // the negative direction.
        w.planes = {{{1, 0, 0}, 0, 0}, {{-1, 0, 0}, 0, 3}};
        // A negative child c names leaf -1 - c, so -1 is leaf 0 in front and -2 is leaf 1 behind.
        w.nodes = {{0, {-1, -2}, {-64, -64, -64}, {64, 64, 64}, 0, 0}};
        w.leaves = {TestBsp::Leaf{}, TestBsp::Leaf{}};
        w.leaves[1].contents = 1;
        w.leaves[1].cluster = -1;
        w.models = {TestBsp::Model{{-64, -64, -64}, {64, 64, 64}, {0, 0, 0}, 0, 0, 0}};
        return w;
    }

    // The room with one lit face and a texture, so that every lump holds records.
    TestBsp::Writer DecoratedRoom()
    {
        TestBsp::Writer w = RoomLevel().Build();
        w.entities = "{\n\"classname\" \"worldspawn\"\n\"sky\" \"space\"\n}\n";
        w.vertices = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
        // Edge 0 is a filler, because a face edge's sign gives the direction and zero has none.
        // The -4 below is edge 4 taken backwards.
        w.edges = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
        w.surfEdges = {1, 2, 3, -4};
        w.texInfos = {TestBsp::TexInfo{{1, 0, 0, 0}, {0, 1, 0, 0}, 0x10, 7, "walls/brick", -1}};
        w.lighting = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        w.faces = {TestBsp::Face{2, 1, 0, 4, 0, {0, 255, 255, 255}, 0}};
        w.leafFaces = {0};
        // The counts have to be raised too: leaf 0 and model 0 now own one face each, which also
        // lets the corruption table push those ranges out of bounds.
        w.leaves[0].numLeafFaces = 1;
        w.models[0].numFaces = 1;
        w.visibility = TestBsp::CodeVisibility({{true}}, {{true}});
        return w;
    }
}

TEST(BspLoad, ReadsEveryLump)
{
    const TestBsp::Writer w = DecoratedRoom();
    BspLevel level;
    EXPECT_FALSE(level.IsLoaded());
    LoadBytes(level, w.Write());
    ASSERT_TRUE(level.IsLoaded());

    EXPECT_STREQ(level.GetEntities(), w.entities.c_str());
    // The loader adds a resizable box behind the file's records: six plane pairs, six nodes, and
    // one leaf, one leaf brush and one brush with six sides.
    EXPECT_EQ(level.GetPlaneCount(), int(w.planes.size()) + 12);
    EXPECT_EQ(level.GetNodeCount(), int(w.nodes.size()) + 6);
    EXPECT_EQ(level.GetLeafCount(), int(w.leaves.size()) + 1);
    EXPECT_EQ(level.GetLeafBrushCount(), int(w.leafBrushes.size()) + 1);
    EXPECT_EQ(level.GetBrushCount(), int(w.brushes.size()) + 1);
    EXPECT_EQ(level.GetBrushSideCount(), int(w.brushSides.size()) + 6);
    EXPECT_EQ(level.GetModelCount(), 4);
    EXPECT_EQ(level.GetVertexCount(), 4);
    EXPECT_EQ(level.GetEdgeCount(), 5);
    EXPECT_EQ(level.GetSurfEdgeCount(), 4);
    EXPECT_EQ(level.GetFaceCount(), 1);
    EXPECT_EQ(level.GetTexInfoCount(), 1);
    EXPECT_EQ(level.GetLeafFaceCount(), 1);
    EXPECT_EQ(level.GetLightingSize(), 12);
    EXPECT_EQ(level.GetClusterStride(), 8);

    // Only the file's own records are compared; they keep their indices because the box is
    // appended after them.
    for (int i = 0; i < int(w.planes.size()); ++i)
    {
        EXPECT_EQ(D3DXVECTOR3(level.GetPlane(i)->normal), D3DXVECTOR3(w.planes[i].normal)) << i;
        EXPECT_EQ(level.GetPlane(i)->dist, w.planes[i].dist) << i;
        EXPECT_EQ(level.GetPlane(i)->type, w.planes[i].type) << i;
    }
    for (int i = 0; i < int(w.nodes.size()); ++i)
    {
        const BspNode* n = level.GetNode(i);
        EXPECT_EQ(n->plane, w.nodes[i].plane);
        EXPECT_EQ(n->children[0], w.nodes[i].children[0]);
        EXPECT_EQ(n->children[1], w.nodes[i].children[1]);
        EXPECT_EQ(n->mins[2], w.nodes[i].mins[2]);
        EXPECT_EQ(n->maxs[0], w.nodes[i].maxs[0]);
    }
    for (int i = 0; i < int(w.leaves.size()); ++i)
    {
        const BspLeaf* l = level.GetLeaf(i);
        EXPECT_EQ(l->contents, w.leaves[i].contents);
        EXPECT_EQ(l->cluster, w.leaves[i].cluster);
        EXPECT_EQ(l->maxs[1], w.leaves[i].maxs[1]);
        EXPECT_EQ(l->firstLeafBrush, w.leaves[i].firstLeafBrush);
        EXPECT_EQ(l->numLeafBrushes, w.leaves[i].numLeafBrushes);
        EXPECT_EQ(l->numLeafFaces, w.leaves[i].numLeafFaces);
    }
    for (int i = 0; i < int(w.brushes.size()); ++i)
    {
        EXPECT_EQ(level.GetBrush(i)->firstSide, w.brushes[i].firstSide);
        EXPECT_EQ(level.GetBrush(i)->numSides, w.brushes[i].numSides);
        EXPECT_EQ(level.GetBrush(i)->contents, w.brushes[i].contents);
    }
    for (int i = 0; i < int(w.brushSides.size()); ++i)
        EXPECT_EQ(level.GetBrushSides()[i].plane, w.brushSides[i].plane);
    for (int i = 0; i < int(w.leafBrushes.size()); ++i)
        EXPECT_EQ(level.GetLeafBrushes()[i], w.leafBrushes[i]);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(level.GetModel(i)->headNode, w.models[i].headNode);
        EXPECT_EQ(D3DXVECTOR3(level.GetModel(i)->mins), D3DXVECTOR3(w.models[i].mins));
        EXPECT_EQ(D3DXVECTOR3(level.GetModel(i)->maxs), D3DXVECTOR3(w.models[i].maxs));
    }
    EXPECT_EQ(level.GetModel(0)->numFaces, 1);

    EXPECT_EQ(level.GetVertices()[2].x, 64.0f);
    EXPECT_EQ(level.GetVertices()[2].y, 64.0f);
    EXPECT_EQ(level.GetEdges()[3].v[0], 2);
    EXPECT_EQ(level.GetEdges()[3].v[1], 3);
    // The sign has to survive loading, since it holds the direction in which the edge is walked.
    EXPECT_EQ(level.GetSurfEdges()[3], -4);
    const BspTexInfo* ti = level.GetTexInfo(0);
    EXPECT_EQ(ti->s[0], 1.0f);
    EXPECT_EQ(ti->t[1], 1.0f);
    EXPECT_EQ(ti->flags, 0x10);
    EXPECT_EQ(ti->value, 7);
    EXPECT_STREQ(ti->texture, "walls/brick");
    EXPECT_EQ(ti->next, -1);
    const BspFace* f = level.GetFace(0);
    EXPECT_EQ(f->plane, 2);
    EXPECT_EQ(f->side, 1);
    EXPECT_EQ(f->numEdges, 4);
    EXPECT_EQ(f->styles[0], 0);
    EXPECT_EQ(f->styles[1], 255);
    EXPECT_EQ(f->lightOffset, 0);
    EXPECT_EQ(level.GetLeafFaces()[0], 0);
    ASSERT_NE(level.GetLighting(), nullptr);
    EXPECT_EQ(level.GetLighting()[11], 120);
}

TEST(BspLoad, AppendsTheBoxTree)
{
    BspLevel level;
    LoadBytes(level, TinyLevel().Write());
    LoadBytes(level, RoomBytes());   // the second load replaces everything
    const TestBsp::Writer w = RoomLevel().Build();
    // Each letter is the index of the first appended record of its kind, found by taking the
    // appended count from the total.
    const int F = level.GetPlaneCount() - 12, H = level.GetNodeCount() - 6, L = level.GetLeafCount() - 1;
    const int B = level.GetBrushCount() - 1, E = level.GetLeafBrushCount() - 1, S = level.GetBrushSideCount() - 6;
    ASSERT_EQ(H, int(w.nodes.size()));
    ASSERT_EQ(F, int(w.planes.size()));

    int emptyLeaf = 0;
    // The box's outer children lead to the first leaf with no contents; the loop relies on the
    // room having one.
    while (w.leaves[emptyLeaf].contents != 0)
        ++emptyLeaf;
    EXPECT_EQ(level.GetBrush(B)->firstSide, S);
    EXPECT_EQ(level.GetBrush(B)->numSides, 6);
    EXPECT_EQ(level.GetBrush(B)->contents, 1);
    EXPECT_EQ(level.GetLeaf(L)->contents, 1);
    EXPECT_EQ(level.GetLeaf(L)->firstLeafBrush, E);
    EXPECT_EQ(level.GetLeaf(L)->numLeafBrushes, 1);
    EXPECT_EQ(level.GetLeafBrushes()[E], B);
    for (int i = 0; i < 6; ++i)
    {
        // The six nodes form a chain that strips off one side of the box each. For i = 3, side is
        // 1 and axis is 1: the node splits on plane F + 6, its back child is the empty leaf, its
        // front child is node H + 4, and the brush side uses the opposite plane F + 7. Only a
        // point inside all six sides gets past the last node to the solid leaf L.
        const int side = i & 1, axis = i >> 1;
        EXPECT_EQ(level.GetBrushSides()[S + i].plane, F + 2 * i + side);
        const BspNode* n = level.GetNode(H + i);
        EXPECT_EQ(n->plane, F + 2 * i);
        EXPECT_EQ(n->children[side], -1 - emptyLeaf);
        EXPECT_EQ(n->children[side ^ 1], i < 5 ? H + i + 1 : -1 - L);
        const BspPlane* front = level.GetPlane(F + 2 * i);
        const BspPlane* back = level.GetPlane(F + 2 * i + 1);
        EXPECT_EQ(front->type, axis);
        EXPECT_EQ(back->type, 3 + axis);
        D3DXVECTOR3 unit(0, 0, 0);
        unit[axis] = 1;
        EXPECT_EQ(D3DXVECTOR3(front->normal), unit);
        EXPECT_EQ(D3DXVECTOR3(back->normal), -unit);
    }

    level.SetBoxHullExtents(D3DXVECTOR3(1, 2, 3));
    // Each side takes two entries, front then back. For y with extent 2, the upper side has 2 and
    // -2 and the lower side has -2 and 2, because the lower node's front plane still has a
    // positive normal.
    const float dists[12] = {1, -1, -1, 1, 2, -2, -2, 2, 3, -3, -3, 3};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(level.GetPlane(F + i)->dist, dists[i]) << i;
}

TEST(BspLoad, EntityLumpDropsItsLastByte)
{
    // A length of 0 must not be counted down to -1, and a length of 1 leaves no text once the last
    // byte is gone.
    for (int length : {0, 1})
    {
        std::vector<uint8_t> bytes = TinyLevel().Write();
        // Offset 160 is the end of the header, so the shortened lump still starts inside the file.
        TestBsp::SetLump(bytes, 0, 160, length);
        BspLevel level;
        LoadBytes(level, bytes);
        EXPECT_TRUE(level.IsLoaded());
        EXPECT_STREQ(level.GetEntities(), "") << length;
    }
}

TEST(BspLoad, IgnoresTheRemainderOfARecordLump)
{
    std::vector<uint8_t> bytes = TinyLevel().Write();
    const auto [offset, length] = TestBsp::GetLump(bytes, 1);
    // Two planes of 20 bytes each. One byte more makes 41, which still holds only two whole
    // records.
    ASSERT_EQ(length, 40);
    TestBsp::SetLump(bytes, 1, offset, 41);
    BspLevel level;
    LoadBytes(level, bytes);
    EXPECT_EQ(level.GetPlaneCount(), 2 + 12);
}

TEST(BspLoad, VisibilityOfTheLevelBeforeIsDropped)
{
    TestBsp::Writer w = TinyLevel();
    // The one cluster does not even see itself, a result that the default of everything visible
    // cannot produce.
    w.visibility = TestBsp::CodeVisibility({{false}}, {{false}});
    BspLevel level;
    LoadBytes(level, w.Write());
    EXPECT_FALSE(level.IsClusterVisible(0, 0));
    LoadBytes(level, TinyLevel().Write());
    EXPECT_TRUE(level.IsClusterVisible(0, 0));
    // With no visibility data the answer is true even for cluster -1.
    EXPECT_TRUE(level.IsClusterAudible(-1, 0));
    EXPECT_EQ(level.GetClusterStride(), 0);
    EXPECT_EQ(level.GetLighting(), nullptr);
}

namespace
{
    struct Corruption
    {
        // Text the message has to contain. Ranges in it run from the first index to one past the
        // last, so first 2 with count 4 reads 2 to 6.
        const char* what;
        std::function<void(TestBsp::Writer&)> edit;           // on the records
        // Used for cut-off files and for changed entries in the lump table, which exist only once
        // the bytes are written.
        std::function<void(std::vector<uint8_t>&)> patch;     // on the written bytes
    };

    // Fills the unused slot, so the test can call both functions without a check; calling an empty
    // std::function would throw.
    void NoPatch(std::vector<uint8_t>&) {}
    void NoEdit(TestBsp::Writer&) {}
}

TEST(BspLoad, RefusesCorruptFiles)
{
    // The visibility lump starts with the cluster count in bytes 0 to 3, then cluster 0's visible
    // offset at byte 4 and its hearable offset at byte 8. Setting byte 4 to 200 points past the
    // end, and 0x80 in byte 11 makes the offset negative. A zero as the last byte starts a run
    // whose length would lie behind the lump. INT_MIN as a face edge has no positive counterpart
    // in 32 bits, so negating it would overflow. Even an empty lump is refused when its offset
    // lies past the end of the file.
    const Corruption cases[] = {
        {"has ID 1234, but 1347633737 was expected.", [](auto& w) { w.id = 1234; }, NoPatch},
        {"maps/test.bsp has version 39, but 38 was expected.", [](auto& w) { w.version = 39; }, NoPatch},
        {"is too short for a level header", NoEdit, [](auto& b) { b.resize(100); }},
        {"does not lie inside the file", NoEdit, [](auto& b) { b.resize(b.size() - 3); }},
        {"lump 17 (offset", NoEdit, [](auto& b) { TestBsp::SetLump(b, 17, int32_t(b.size()) + 1, 0); }},
        {"lump 4 (offset -8", NoEdit, [](auto& b) { TestBsp::SetLump(b, 4, -8, 28); }},
        {"lump 6 (offset 160, length -20)", NoEdit, [](auto& b) { TestBsp::SetLump(b, 6, 160, -20); }},
        {"has no nodes.", [](auto& w) { w.nodes.clear(); }, NoPatch},
        {"has no empty leaf.", [](auto& w) { for (auto& l : w.leaves) l.contents = 1; }, NoPatch},
        {"node 0 names plane 99 of", [](auto& w) { w.nodes[0].plane = 99; }, NoPatch},
        {"node 0 names plane -1 of", [](auto& w) { w.nodes[0].plane = -1; }, NoPatch},
        {"node 1 has child 5000", [](auto& w) { w.nodes[1].children[0] = 5000; }, NoPatch},
        {"node 1 has child -5000", [](auto& w) { w.nodes[1].children[1] = -5000; }, NoPatch},
        {"node 0 has child -2147483648", [](auto& w) { w.nodes[0].children[1] = INT_MIN; }, NoPatch},
        {"lies below itself.", [](auto& w) { w.nodes[2].children[0] = 0; }, NoPatch},
        {"node 0 names faces 3 to 5 of 1.", [](auto& w) { w.nodes[0].firstFace = 3; w.nodes[0].numFaces = 2; }, NoPatch},
        {"the texture name of texture info 0 is not terminated.", [](auto& w) { w.texInfos[0].texture = std::string(32, 'a'); }, NoPatch},
        {"face 0 names plane 4000", [](auto& w) { w.faces[0].plane = 4000; }, NoPatch},
        {"face 0 names face edges 2 to 6 of 4.", [](auto& w) { w.faces[0].firstEdge = 2; }, NoPatch},
        {"face 0 names face edges -1 to 3", [](auto& w) { w.faces[0].firstEdge = -1; }, NoPatch},
        {"face 0 names texture info 1 of 1.", [](auto& w) { w.faces[0].texInfo = 1; }, NoPatch},
        {"face 0 names texture info -1 of 1.", [](auto& w) { w.faces[0].texInfo = -1; }, NoPatch},
        {"face 0 has light offset 12 in 12 bytes", [](auto& w) { w.faces[0].lightOffset = 12; }, NoPatch},
        {"face 0 has light offset -2 in", [](auto& w) { w.faces[0].lightOffset = -2; }, NoPatch},
        {"leaf 0 has cluster -2.", [](auto& w) { w.leaves[0].cluster = -2; }, NoPatch},
        {"leaf 0 names leaf faces 1 to 2 of 1.", [](auto& w) { w.leaves[0].firstLeafFace = 1; }, NoPatch},
        {"leaf 3 names leaf brushes", [](auto& w) { w.leaves[3].firstLeafBrush = 60000; }, NoPatch},
        {"leaf face 0 names face 1 of 1.", [](auto& w) { w.leafFaces[0] = 1; }, NoPatch},
        {"leaf brush 0 names brush 700", [](auto& w) { w.leafBrushes[0] = 700; }, NoPatch},
        {"edge 4 names vertices 3 and 9 of 4.", [](auto& w) { w.edges[4][1] = 9; }, NoPatch},
        {"face edge 1 names edge 5 of 5.", [](auto& w) { w.surfEdges[1] = 5; }, NoPatch},
        {"face edge 1 names edge -2147483648", [](auto& w) { w.surfEdges[1] = INT_MIN; }, NoPatch},
        {"model 2 has head node 9999", [](auto& w) { w.models[2].headNode = 9999; }, NoPatch},
        {"model 0 names faces 0 to 2 of 1.", [](auto& w) { w.models[0].numFaces = 2; }, NoPatch},
        {"model 1 names faces -1 to", [](auto& w) { w.models[1].firstFace = -1; }, NoPatch},
        {"brush 0 names sides 1000 to 1006", [](auto& w) { w.brushes[0].firstSide = 1000; }, NoPatch},
        {"brush 1 names sides 6 to 5", [](auto& w) { w.brushes[1].numSides = -1; }, NoPatch},
        {"brush side 5 names plane 3000", [](auto& w) { w.brushSides[5].plane = 3000; }, NoPatch},
        {"leaf 2 has cluster 1 of 1.", [](auto& w) { w.leaves[2].cluster = 1; }, NoPatch},
        {"visibility lump of 3 bytes has no cluster count.", [](auto& w) { w.visibility.resize(3); }, NoPatch},
        {"cannot hold 2 clusters.", [](auto& w) { w.visibility[0] = 2; }, NoPatch},
        {"cannot hold -1 clusters.", [](auto& w) { w.visibility[0] = 0xFF, w.visibility[1] = 0xFF, w.visibility[2] = 0xFF, w.visibility[3] = 0xFF; }, NoPatch},
        {"the visible row of cluster 0 runs outside the visibility lump.", [](auto& w) { w.visibility[4] = 200; }, NoPatch},
        {"the hearable row of cluster 0 runs outside the visibility lump.", [](auto& w) { w.visibility[8] = 0xF0; w.visibility[11] = 0x80; }, NoPatch},
        {"the hearable row of cluster 0 runs outside the visibility lump.", [](auto& w) { w.visibility.back() = 0; }, NoPatch},
    };

    for (const Corruption& c : cases)
    {
        TestBsp::Writer w = DecoratedRoom();
        c.edit(w);
        std::vector<uint8_t> bytes = w.Write();
        c.patch(bytes);

        BspLevel level;
        LoadBytes(level, RoomBytes());
        ASSERT_TRUE(level.IsLoaded());
        try
        {
            LoadBytes(level, bytes);
            ADD_FAILURE() << "accepted a file that " << c.what;
        }
        catch (const Exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("maps/test.bsp", 0), 0u) << e.what();
        }
        // One consistent state: no level, which every query handles.
        EXPECT_FALSE(level.IsLoaded()) << c.what;
        EXPECT_EQ(level.GetNodeCount(), 0);
        EXPECT_EQ(level.GetLeafCount(), 0);
        EXPECT_STREQ(level.GetEntities(), "");
        EXPECT_EQ(level.FindLeaf(D3DXVECTOR3(0, 0, 0)), -1);
        EXPECT_TRUE(level.IsClusterVisible(0, 0));
        TraceResult tr;
        const D3DXVECTOR3 start(0, 0, 0), extents(16, 16, 32), move(0, 0, -1000);
        level.Trace(&tr, &start, &extents, &move, 0, 0);
        EXPECT_EQ(tr.fraction, 1.0f);
        // Starts at 1, 1, 1 so that the zero below proves the call wrote to it.
        D3DXVECTOR3 origin(1, 1, 1), mins, maxs;
        EXPECT_EQ(level.GetBrushModelPlanes(1, nullptr, 0, &origin, &mins, &maxs), 0);
        EXPECT_EQ(origin, D3DXVECTOR3(0, 0, 0));
    }
}

TEST(BspLoad, RefusesATreeTooDeepToWalk)
{
    TestBsp::Writer w = TinyLevel();
    w.nodes.clear();
    // Each front child is the next node, so the depth equals the node count. A depth of 5,000 is
    // refused and 4,000 is accepted, which puts the limit somewhere between.
    for (int i = 0; i < 5000; ++i)
        w.nodes.push_back({0, {i + 1 < 5000 ? i + 1 : -1, -2}, {0, 0, 0}, {0, 0, 0}, 0, 0});
    BspLevel level;
    EXPECT_THROW(LoadBytes(level, w.Write()), Exception);
    EXPECT_FALSE(level.IsLoaded());

    w.nodes.resize(4000);
    // Cutting the list leaves node 3999 naming node 4000, which is gone; it now ends at leaf 0.
    w.nodes.back().children[0] = -1;
    LoadBytes(level, w.Write());
    EXPECT_TRUE(level.IsLoaded());
    EXPECT_EQ(level.FindLeaf(D3DXVECTOR3(1, 0, 0)), 0);
}

namespace
{
    // The tiny level's node replaced by a chain of count nodes on the plane x = 0, each node's
    // front child the next node and its back child the solid leaf, which holds one brush behind
    // x = 0. The last node's front child is the empty leaf.
    TestBsp::Writer Chain(int count)
    {
        TestBsp::Writer w = TinyLevel();
        w.nodes.clear();
        // All nodes split on the same plane, so a point takes the same turn at each: in front it
        // passes the whole chain to leaf 0, behind it enters leaf 1 at the first node.
        for (int i = 0; i < count; ++i)
            w.nodes.push_back({0, {i + 1 < count ? i + 1 : -1, -2}, {0, 0, 0}, {0, 0, 0}, 0, 0});
        // A single side makes this brush the whole half-space behind plane 0.
        w.brushes = {{0, 1, 1}};
        w.brushSides = {{0, 0}};
        w.leafBrushes = {0};
        w.leaves[1].firstLeafBrush = 0;
        w.leaves[1].numLeafBrushes = 1;
        return w;
    }
}

TEST(BspLoad, RefusesANodeReachedAlongTwoPaths)
{
    // In the second case node 1 skips node 2, which no other node then refers to, yet the expected
    // message still names node 2 as a parent. Sharing is therefore detected from the node records,
    // not just along paths from node 0.
    struct Case
    {
        const char* what;
        std::function<void(TestBsp::Writer&)> edit;
    } cases[] = {
        {"node 1 is both children of node 0;", [](auto& w) { w.nodes[0].children[1] = 1; }},
        {"node 3 lies below node 1 and node 2;", [](auto& w) { w.nodes[1].children[0] = 3; w.nodes[2].children[1] = 3; }},
        // Every node's two children the next node: 2^40 paths to the last one.
        {"node 1 is both children of node 0;",
         [](auto& w) {
             // The last node keeps its leaf children, so no index runs past the end. A check that
             // followed each path separately would not finish here.
             for (int i = 0; i + 1 < int(w.nodes.size()); ++i)
                 w.nodes[i].children[0] = w.nodes[i].children[1] = i + 1;
         }},
    };
    for (const Case& c : cases)
    {
        TestBsp::Writer w = Chain(40);
        c.edit(w);
        BspLevel level;
        LoadBytes(level, RoomBytes());
        try
        {
            LoadBytes(level, w.Write());
            ADD_FAILURE() << "accepted a level where " << c.what;
        }
        catch (const Exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        EXPECT_FALSE(level.IsLoaded()) << c.what;
        EXPECT_EQ(level.GetNodeCount(), 0) << c.what;
        TraceResult tr;
        // The move crosses x = 0, so a brush left over from the refused chain would stop it.
        const D3DXVECTOR3 start(10, 0, 0), extents(0, 0, 0), move(-20, 0, 0);
        level.Trace(&tr, &start, &extents, &move, 1, 0);
        EXPECT_EQ(tr.fraction, 1.0f) << c.what;
    }
}

TEST(BspLoad, ADeepTreeLoadsAndIsWalked)
{
    // Within the depth limit; every walk below passes each of the 4,000 nodes once.
    BspLevel level;
    LoadBytes(level, Chain(4000).Write());
    ASSERT_TRUE(level.IsLoaded());
    EXPECT_EQ(level.FindLeaf(D3DXVECTOR3(1, 0, 0)), 0);
    EXPECT_EQ(level.FindLeaf(D3DXVECTOR3(-1, 0, 0)), 1);

    // A point swept from x = 10 across the plane stops where the world's margin of 8 meets the brush.
    TraceResult tr;
    const D3DXVECTOR3 start(10, 0, 0), extents(0, 0, 0), move(-20, 0, 0);
    level.Trace(&tr, &start, &extents, &move, 1, 0);
    // With the margin the point may go from x = 10 to 8, and it stops 1/32 short of that: 1.96875
    // / 20 = 0.0984375.
    EXPECT_FLOAT_EQ(tr.fraction, (2 - 1.0f / 32) / 20);
    EXPECT_EQ(tr.kind, 0);
    EXPECT_EQ(D3DXVECTOR3(tr.normal), D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(tr.contents, 1);

    // A box over the plane touches both leaves at every node: the empty leaf's cluster once at the
    // bottom, the solid leaf (no cluster) 4,000 times.
    WorldTest::FakeModel box;
    box.extents = D3DXVECTOR3(4, 4, 4);
    FakeParticles sphere;
    sphere.radius = 4;
    std::vector<WorldTest::FakeModel*> models = {&box};
    std::vector<FakeParticles*> systems = {&sphere};
    level.LinkObjects(models.begin(), models.end(), systems.begin(), systems.end());
    // The list ends at -1, which is also the solid leaf's cluster, so storing that leaf before the
    // empty one would end the list too early. The same result is expected for the box and the
    // sphere.
    for (const int* clusters : {box.GetClusters(), sphere.GetClusters()})
    {
        EXPECT_EQ(clusters[0], 0);
        EXPECT_EQ(clusters[1], -1);
    }
}
