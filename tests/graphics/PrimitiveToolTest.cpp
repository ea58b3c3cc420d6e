// The debug primitive tool on the recording device: lifetimes, the vertices and calls of each
// draw, the state blocks around it, the single box and the blocks across a reset.
#include "graphics/PrimitiveTool.h"

#include "ResourceFixture.h"
#include "StreamCapture.h"
#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    // Mirrors the bytes handed to DrawPrimitiveUP: three floats and a D3DCOLOR, 16 bytes, which is
    // the stride in the expected calls. Batches copies raw memory into it, so the order and size
    // of the fields must stay those of the drawn format.
    struct Vertex
    {
        float x, y, z;
        D3DCOLOR colour;
        // Exact float comparison works here because the tests give whole-number coordinates and
        // expect them back unchanged.
        bool operator==(const Vertex& o) const { return x == o.x && y == o.y && z == o.z && colour == o.colour; }
    };

    // Lets gtest print a vertex when a comparison fails. The base is set back to decimal because
    // std::hex stays in force on the stream.
    std::ostream& operator<<(std::ostream& os, const Vertex& v)
    {
        return os << "(" << v.x << ", " << v.y << ", " << v.z << " #" << std::hex << v.colour << std::dec << ")";
    }

    // One draw from memory: its primitive type, count and vertices.
    struct DrawnBatch
    {
        std::string call;
        std::vector<Vertex> vertices;
    };

    // Spells a call as the device's log does, with its arguments in decimal. Expected and logged
    // calls are compared as whole strings, so the ", " between arguments matters as well.
    std::string Call(const char* name, long a, long b) { return std::string(name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")"; }
    std::string Call(const char* name, long a, long b, long c)
    {
        return std::string(name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ")";
    }

    // Render states take a DWORD, so a float state is passed as its bit pattern, not converted:
    // 10.0f becomes 0x41200000, not 10.
    DWORD Bits(float f)
    {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    }

    class PrimitiveToolTest : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            // The base comes first: the tool's constructor already records state blocks on the
            // fixture's device.
            ResourceFixture::SetUp();
            tool = std::make_unique<PrimitiveTool>();
        }

        void TearDown() override
        {
            // The tool holds references to the device, so it goes before the base takes the device
            // down.
            tool.reset();
            ResourceFixture::TearDown();
        }

        const std::vector<std::string>& Calls() { return D3D9TestCalls(Device()); }

        // Clears the log, draws, and returns the draws from memory in order.
        std::vector<DrawnBatch> Draw()
        {
            // Batches matches draws to vertex data from index 0, so nothing from an earlier draw
            // may be left over. Tests that draw twice rely on this.
            D3D9TestClearCalls(Device());
            tool->Draw();
            return Batches();
        }

        // Pairs the nth DrawPrimitiveUP in the log with the nth block of recorded vertex bytes.
        // Other calls are skipped without moving the index on.
        std::vector<DrawnBatch> Batches()
        {
            std::vector<DrawnBatch> batches;
            const auto& bytes = D3D9TestUserVertices(Device());
            size_t next = 0;
            for (const std::string& call : Calls())
            {
                // rfind limited to position 0 is a "starts with" test, so the arguments after the
                // name don't matter.
                if (call.rfind("DrawPrimitiveUP", 0) != 0)
                    continue;
                DrawnBatch batch{call, {}};
                // EXPECT and not ASSERT, since ASSERT can only be used in functions returning
                // void. A draw with no recorded data fails the test but is still returned, with no
                // vertices.
                EXPECT_LT(next, bytes.size());
                if (next < bytes.size())
                {
                    // The division below rounds down, so a partial vertex would be dropped
                    // silently: 40 bytes would give two vertices and lose eight bytes.
                    EXPECT_EQ(bytes[next].size() % sizeof(Vertex), 0u);
                    batch.vertices.resize(bytes[next].size() / sizeof(Vertex));
                    std::memcpy(batch.vertices.data(), bytes[next].data(), batch.vertices.size() * sizeof(Vertex));
                }
                ++next;
                batches.push_back(batch);
            }
            return batches;
        }

        D3DXMATRIX World()
        {
            D3DXMATRIX m;
            EXPECT_EQ(Device()->GetTransform(D3DTS_WORLD, &m), D3D_OK);
            return m;
        }

        // COM offers no plain query for the count. AddRef followed by Release leaves it as it was,
        // and Release returns the current value.
        ULONG DeviceReferences()
        {
            Device()->AddRef();
            return Device()->Release();
        }

        std::unique_ptr<PrimitiveTool> tool;
    };

    const D3DXVECTOR3 kUnitAxes[3] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};

    // The states both blocks record, as the device logs them.
    const std::vector<std::string>& RecordedStates()
    {
        // Built on the first call and then shared. TwoRecordings takes begin() and end() from
        // separate calls, which is valid only because both refer to this one vector. The order
        // counts, as the log is compared entry by entry.
        static const std::vector<std::string> states = {
            Call("SetRenderState", D3DRS_ALPHABLENDENABLE, FALSE),
            Call("SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
            Call("SetRenderState", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
            Call("SetRenderState", D3DRS_ALPHATESTENABLE, FALSE),
            Call("SetRenderState", D3DRS_ALPHAREF, 8),
            Call("SetRenderState", D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
            Call("SetRenderState", D3DRS_FILLMODE, D3DFILL_SOLID),
            Call("SetRenderState", D3DRS_CULLMODE, D3DCULL_CCW),
            Call("SetRenderState", D3DRS_STENCILENABLE, FALSE),
            Call("SetRenderState", D3DRS_CLIPPING, TRUE),
            Call("SetRenderState", D3DRS_CLIPPLANEENABLE, 0),
            Call("SetRenderState", D3DRS_VERTEXBLEND, D3DVBF_DISABLE),
            Call("SetRenderState", D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE),
            Call("SetRenderState", D3DRS_FOGENABLE, FALSE),
            Call("SetTextureStageState", 0, D3DTSS_COLOROP, D3DTOP_MODULATE),
            Call("SetTextureStageState", 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE),
            Call("SetTextureStageState", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
            Call("SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
            Call("SetTextureStageState", 0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE),
            Call("SetTextureStageState", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
            Call("SetTextureStageState", 0, D3DTSS_TEXCOORDINDEX, 0),
            Call("SetTextureStageState", 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE),
            Call("SetSamplerState", 0, D3DSAMP_MINFILTER, D3DTEXF_POINT),
            Call("SetSamplerState", 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT),
            Call("SetSamplerState", 0, D3DSAMP_MIPFILTER, D3DTEXF_NONE),
            Call("SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_DISABLE),
            Call("SetTextureStageState", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
            "SetFVF(" + std::to_string(D3DFVF_XYZ | D3DFVF_DIFFUSE) + ")",
            Call("SetRenderState", D3DRS_POINTSIZE_MIN, long(Bits(10.0f))),
            Call("SetRenderState", D3DRS_ZENABLE, D3DZB_TRUE),
            Call("SetRenderState", D3DRS_LIGHTING, FALSE),
        };
        return states;
    }

    // The full log of one construction: two blocks of 31 states, each between its begin and end
    // call, 66 entries in all.
    std::vector<std::string> TwoRecordings()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < 2; ++i)
        {
            calls.push_back("BeginStateBlock()");
            calls.insert(calls.end(), RecordedStates().begin(), RecordedStates().end());
            calls.push_back("EndStateBlock()");
        }
        return calls;
    }
}

TEST_F(PrimitiveToolTest, ConstructionRecordsBothStateBlocksStraightOnTheDevice)
{
    // The fixture's tool is released before the log is cleared, so the log holds the new
    // construction alone.
    tool.reset();
    D3D9TestClearCalls(Device());
    tool = std::make_unique<PrimitiveTool>();
    EXPECT_EQ(Calls(), TwoRecordings());
}

TEST_F(PrimitiveToolTest, LifetimesAgainstFrameTimes)
{
    enum Kind { Line, Point, Box };
    struct Case
    {
        const char* name;
        float lifetime, dt;
        // How many updates of dt the primitive outlives; the one after that must remove it.
        int updatesSurvived;
    };
    // A primitive goes once its remaining time is below zero, not at zero. In the first case 0.5
    // falls to 0.25 and then 0.0, still drawn, and the third update takes it to -0.25. Quarters
    // are exact in binary, so no rounding blurs that boundary. With lifetime 0, one step of 0.016
    // is enough.
    const Case cases[] = {
        {"half a second in quarters: 0.0 left is kept", 0.5f, 0.25f, 2},
        {"lifetime 0 is drawn once", 0.0f, 0.016f, 0},
        {"a frame longer than the lifetime", 1.0f, 2.0f, 0},
        {"frames without a whole step age nothing", 0.0f, 0.0f, 5},
    };
    for (Kind kind : {Line, Point, Box})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            // A new tool for each case, because the case with dt 0 never expires its primitive and
            // would add a draw to the next one.
            tool = std::make_unique<PrimitiveTool>();
            const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
            if (kind == Line)
                tool->AddLine(a, b, 0xFF00FF00, c.lifetime);
            else if (kind == Point)
                tool->AddPoint(a, 0xFF00FF00, c.lifetime);
            else
                tool->AddBox(a, kUnitAxes, b, 0xFF00FF00, c.lifetime);
            // Drawn before any Update, which is what gives a primitive of lifetime 0 its single
            // frame.
            EXPECT_EQ(Draw().size(), 1u) << "drawn in the frame it was added";
            for (int i = 0; i < c.updatesSurvived; ++i)
            {
                tool->Update(c.dt);
                EXPECT_EQ(Draw().size(), 1u) << "after update " << i + 1;
            }
            // With dt 0 no number of updates would remove the primitive, so there is no expiry to
            // check.
            if (c.dt > 0.0f)
            {
                tool->Update(c.dt);
                EXPECT_TRUE(Draw().empty()) << "gone after the next update";
            }
        }
}

// Lines and points are added alternately to show that they are sorted into one batch per type,
// lines drawn first, with the order of adding kept inside each batch.
TEST_F(PrimitiveToolTest, LinesAndPointsInOneDrawEachWithTheirVertices)
{
    tool->AddLine(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6), 0xFFFF0000, 1.0f);
    tool->AddPoint(D3DXVECTOR3(7, 8, 9), 0x80102030, 1.0f);
    tool->AddLine(D3DXVECTOR3(-1, -2, -3), D3DXVECTOR3(-4, -5, -6), 0xFF0000FF, 1.0f);
    tool->AddPoint(D3DXVECTOR3(0, 0, 1), 0xFFFFFFFF, 1.0f);
    const std::vector<DrawnBatch> batches = Draw();
    ASSERT_EQ(batches.size(), 2u);
    // The arguments are primitive type, primitive count and stride: two lines of 16-byte vertices,
    // so four vertices in the batch.
    EXPECT_EQ(batches[0].call, Call("DrawPrimitiveUP", D3DPT_LINELIST, 2, 16));
    // Each line is stored "to" first.
    EXPECT_EQ(batches[0].vertices, (std::vector<Vertex>{{4, 5, 6, 0xFFFF0000},
                                                        {1, 2, 3, 0xFFFF0000},
                                                        {-4, -5, -6, 0xFF0000FF},
                                                        {-1, -2, -3, 0xFF0000FF}}));
    EXPECT_EQ(batches[1].call, Call("DrawPrimitiveUP", D3DPT_POINTLIST, 2, 16));
    EXPECT_EQ(batches[1].vertices, (std::vector<Vertex>{{7, 8, 9, 0x80102030}, {0, 0, 1, 0xFFFFFFFF}}));
}

TEST_F(PrimitiveToolTest, ExpiredLineGoesWithBothVerticesTheOtherStaysIntact)
{
    tool->AddLine(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0), 0xFFFF0000, 0.1f);
    tool->AddLine(D3DXVECTOR3(3, 0, 0), D3DXVECTOR3(4, 0, 0), 0xFF00FF00, 1.0f);
    tool->AddLine(D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(6, 0, 0), 0xFF0000FF, 0.2f);
    // The remaining times become -0.05, 0.85 and 0.05, so only the first line goes. Removing just
    // one of its vertices would shift the pairs and join ends of different lines.
    tool->Update(0.15f);
    std::vector<DrawnBatch> batches = Draw();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].call, Call("DrawPrimitiveUP", D3DPT_LINELIST, 2, 16));
    EXPECT_EQ(batches[0].vertices, (std::vector<Vertex>{{4, 0, 0, 0xFF00FF00},
                                                        {3, 0, 0, 0xFF00FF00},
                                                        {6, 0, 0, 0xFF0000FF},
                                                        {5, 0, 0, 0xFF0000FF}}));
    // Now 0.70 and -0.10 remain: this time the last line goes, leaving the middle one.
    tool->Update(0.15f);
    batches = Draw();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].vertices, (std::vector<Vertex>{{4, 0, 0, 0xFF00FF00}, {3, 0, 0, 0xFF00FF00}}));
}

TEST_F(PrimitiveToolTest, DrawingNothingStillSavesAppliesAndRestores)
{
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5, 6, 7);
    // The world matrix and both states are set to values unlike those the draw uses (identity, 8
    // and FALSE), so that a reset or a restore can be told from no change.
    Device()->SetTransform(D3DTS_WORLD, &moved);
    Device()->SetRenderState(D3DRS_ALPHAREF, 3);
    Device()->SetRenderState(D3DRS_LIGHTING, TRUE);
    EXPECT_TRUE(Draw().empty());
    // The current states are captured, the recorded ones applied, then the captured ones applied
    // again. The test's own Set calls are absent because Draw clears the log first.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetTransform(" + std::to_string(D3DTS_WORLD) + ")",
                                                 "StateBlock::Capture()", "StateBlock::Apply()",
                                                 "StateBlock::Apply()"}));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXMATRIX world = World();
    // The world transform is not put back: it stays identity after the draw, while the render
    // states below return to the test's values.
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof identity), 0);
    DWORD value = 0;
    Device()->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 3u);
    Device()->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
}

TEST_F(PrimitiveToolTest, RedBoxIsDrawnWhiteBetweenItsCorners)
{
    tool->AddBox(D3DXVECTOR3(10, 0, 0), kUnitAxes, D3DXVECTOR3(1, 2, 3), 0xFFFF0000, 1.0f);
    // Read before the draw, to compare with the device's value after it.
    DWORD colourOp = 0;
    Device()->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
    const std::vector<DrawnBatch> batches = Draw();
    ASSERT_EQ(batches.size(), 1u);
    // A box is twelve edges in a line list, two vertices each, hence 24.
    EXPECT_EQ(batches[0].call, Call("DrawPrimitiveUP", D3DPT_LINELIST, 12, 16));
    ASSERT_EQ(batches[0].vertices.size(), 24u);
    // The vertices are relative to the centre, which the world transform adds.
    const D3DXMATRIX world = World();
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const Vertex& v : batches[0].vertices)
    {
        // The box was added in red, yet its vertices are white.
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        // D3D matrices hold the translation in the fourth row, so adding it gives world positions
        // as long as the rest of the matrix is identity.
        const float p[3] = {v.x + world._41, v.y + world._42, v.z + world._43};
        for (int i = 0; i < 3; ++i)
            low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
    }
    // With unit axes the extents are half sizes: 10 - 1 = 9 to 10 + 1 = 11 along x, and -2 to 2
    // and -3 to 3 along the others.
    EXPECT_EQ((std::vector<float>{low[0], low[1], low[2]}), (std::vector<float>{9, -2, -3}));
    EXPECT_EQ((std::vector<float>{high[0], high[1], high[2]}), (std::vector<float>{11, 2, 3}));
    // The box's states went through the cache, and the saved block put the device's back.
    EXPECT_EQ(m_graphics->GetCachedStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(m_graphics->GetCachedStageState(0, D3DTSS_COLORARG1), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(m_graphics->GetCachedStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_LIGHTING), DWORD(FALSE));
    DWORD after = 0;
    Device()->GetTextureStageState(0, D3DTSS_COLOROP, &after);
    // After the draw the cache and the device disagree: the cache keeps the box's value, while the
    // device has the earlier one again.
    EXPECT_EQ(after, colourOp);
    const auto& calls = Calls();
    const std::string expectedCalls[] = {"SetVertexShader(null)", "SetPixelShader(null)",
                                         "SetFVF(" + std::to_string(ColourVertex::FVF) + ")"};
    // Only the presence of these calls is checked, not their order.
    for (const std::string& expected : expectedCalls)
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
}

TEST_F(PrimitiveToolTest, DrawBoxEdgesTable)
{
    struct Case
    {
        const char* name;
        D3DXVECTOR3 centre;
        D3DXVECTOR3 axes[3];
        D3DXVECTOR3 extents;
        D3DXVECTOR3 halfSize;   // the corners relative to the centre are +-x, +-y, +-z
    };
    // Each axis is multiplied by its extent. For the quarter turn, (0, 1, 0) * 1 and (-1, 0, 0) *
    // 2 give half sizes of 2 along x and 1 along y. In the last case 1 * 2 = 2 and 2 * 0.5 = 1.
    const Case cases[] = {
        {"unit axes", D3DXVECTOR3(10, 0, 0), {kUnitAxes[0], kUnitAxes[1], kUnitAxes[2]}, D3DXVECTOR3(1, 2, 3),
         D3DXVECTOR3(1, 2, 3)},
        {"turned a quarter about z", D3DXVECTOR3(0, -4, 2), {D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(-1, 0, 0), kUnitAxes[2]},
         D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(2, 1, 3)},
        {"axes of other lengths scale the extents", D3DXVECTOR3(1, 1, 1),
         {D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(0, 0.5f, 0), kUnitAxes[2]}, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(2, 1, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9TestClearCalls(Device());
        // DrawBox is static and bypasses the tool's Draw, so the log is cleared by hand and read
        // through Batches.
        PrimitiveTool::DrawBox(&c.centre, c.axes, &c.extents);
        const std::vector<DrawnBatch> batches = Batches();
        ASSERT_EQ(batches.size(), 1u);
        ASSERT_EQ(batches[0].vertices.size(), 24u);
        const D3DXMATRIX world = World();
        EXPECT_EQ((std::vector<float>{world._41, world._42, world._43}), (std::vector<float>{c.centre.x, c.centre.y, c.centre.z}));
        // Twelve different edges, each between corners that differ along one direction only.
        std::set<std::vector<float>> edges;
        // In a line list, vertices i and i + 1 form one edge.
        for (size_t i = 0; i < 24; i += 2)
        {
            const Vertex& p = batches[0].vertices[i];
            const Vertex& q = batches[0].vertices[i + 1];
            const float half[3] = {c.halfSize.x, c.halfSize.y, c.halfSize.z};
            const float pv[3] = {p.x, p.y, p.z}, qv[3] = {q.x, q.y, q.z};
            int differing = 0;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_FLOAT_EQ(std::abs(pv[k]), half[k]);
                EXPECT_FLOAT_EQ(std::abs(qv[k]), half[k]);
                differing += pv[k] != qv[k];
            }
            EXPECT_EQ(differing, 1);
            std::vector<float> edge = {p.x, p.y, p.z, q.x, q.y, q.z};
            // Puts the smaller end first, so an edge drawn in either direction gives the same key:
            // (1, 2, 3) to (-1, 2, 3) is stored as (-1, 2, 3) to (1, 2, 3).
            if (std::vector<float>(edge.begin() + 3, edge.end()) < std::vector<float>(edge.begin(), edge.begin() + 3))
                std::rotate(edge.begin(), edge.begin() + 3, edge.end());
            edges.insert(edge);
        }
        // A box has four edges along each of three directions. Twelve different keys from twelve
        // pairs therefore mean that none is missing or drawn twice.
        EXPECT_EQ(edges.size(), 12u);
    }
}

TEST_F(PrimitiveToolTest, StateBlocksReleasedOnLossAndRecordedAgainOnReset)
{
    tool.reset();
    // The baseline without a tool; the counts below are measured against it.
    const ULONG without = DeviceReferences();
    tool = std::make_unique<PrimitiveTool>();
    // The tool's own reference and one per block.
    EXPECT_EQ(DeviceReferences(), without + 3);
    tool->OnLostDevice();
    // Both blocks are gone, as Direct3D 9 requires before a Reset, and the tool's own reference
    // remains.
    EXPECT_EQ(DeviceReferences(), without + 1);
    tool->OnResetDevice();
    EXPECT_EQ(DeviceReferences(), without + 3);

    // Through the device owner's reset: both blocks recorded again after the device's reset.
    D3D9TestClearCalls(Device());
    {
        TestSupport::StreamCapture out(std::cout);
        m_graphics->ApplyChanges();
    }
    const auto& calls = Calls();
    const auto reset = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Reset(", 0) == 0; });
    ASSERT_NE(reset, calls.end());
    std::vector<std::string> recorded;
    // Looks only from the reset onwards; the count below checks that no recording began before it.
    for (auto i = reset; i != calls.end(); ++i)
        if (*i == "BeginStateBlock()" || *i == "EndStateBlock()")
            recorded.push_back(*i);
    EXPECT_EQ(recorded, (std::vector<std::string>{"BeginStateBlock()", "EndStateBlock()", "BeginStateBlock()", "EndStateBlock()"}));
    EXPECT_EQ(std::count(calls.begin(), reset, std::string("BeginStateBlock()")), 0);
    // The same count as before the reset: the new blocks replaced the old ones and did not add to
    // them.
    EXPECT_EQ(DeviceReferences(), without + 3);
    tool.reset();
    EXPECT_EQ(DeviceReferences(), without);
}

TEST_F(PrimitiveToolTest, DrawsNothingWhileTheDeviceWaitsForItsReset)
{
    const D3DXVECTOR3 from(0, 0, 0), to(1, 0, 0);
    tool->AddLine(from, to, 0xFFFF0000, 1.0f);
    tool->OnLostDevice();
    D3D9TestClearCalls(Device());
    tool->Draw();
    // The whole log is empty, so not even the world transform is set while the blocks are gone.
    EXPECT_TRUE(Calls().empty());
    tool->OnResetDevice();
    // The line added before the loss is still there: a reset costs the tool its blocks, not its
    // primitives.
    EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(PrimitiveToolTest, FailedRecordingRaisesAndKeepsNothing)
{
    tool.reset();
    const ULONG without = DeviceReferences();
    // A block already being recorded makes the tool's own recording fail.
    ASSERT_EQ(Device()->BeginStateBlock(), D3D_OK);
    std::string errors;
    {
        TestSupport::CerrCapture err;
        // The constructor throws before the assignment, so the tool stays null.
        EXPECT_THROW(tool = std::make_unique<PrimitiveTool>(), DirectXException);
        errors = err.Text();
    }
    IDirect3DStateBlock9* block = nullptr;
    // The test closes its own recording. Success shows that the failed constructor left it open.
    // The block is released before counting because it would hold a reference to the device.
    ASSERT_EQ(Device()->EndStateBlock(&block), D3D_OK);
    block->Release();
    // Back at the baseline: the failed constructor kept no reference.
    EXPECT_EQ(DeviceReferences(), without);
    EXPECT_NE(errors.find("DirectX method failed in "), std::string::npos) << errors;
}
