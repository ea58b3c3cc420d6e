// Trails: rows joined by two triangles a segment, the fade after the hold time, finishing, and the
// batches drawn from memory with the states left behind.
#include "particles/Trail.h"

#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    // The row runs along y at a fixed x: point i sits at (x, i, 0). A test that gives each row its
    // own x can tell from any drawn vertex which row and which point it came from.
    std::vector<D3DXVECTOR3> Row(unsigned count, float x)
    {
        std::vector<D3DXVECTOR3> row;
        for (unsigned i = 0; i < count; ++i)
            row.push_back(D3DXVECTOR3(x, float(i), 0.0f));
        return row;
    }

    // A D3DCOLOR keeps alpha in its top byte, so 0xc8102030 gives 0xc8, which is 200.
    BYTE Alpha(const TrailVertex& v) { return BYTE(v.colour >> 24); }

    // The tests that call Render need the device and graphics of ResourceFixture; those that only
    // read rows, vertices and the finished flag run as plain TESTs without one.
    class TrailDrawTest : public ResourceFixture
    {
    };

TEST(TrailTest, EachNewRowAddsTwoTrianglesPerSegment)
{
    struct Case
    {
        unsigned points, rows, triangles;
    };
    // Triangles are (rows - 1) * (points - 1) * 2: three rows of four points have 2 gaps of 3
    // segments, so 12. A single row has nothing to join to, and a single point makes no segment
    // however many rows follow.
    const Case cases[] = {{1, 3, 0}, {2, 1, 0}, {2, 3, 4}, {4, 3, 12}, {5, 4, 24}};
    for (const Case& c : cases)
    {
        Trail trail;
        for (unsigned r = 0; r < c.rows; ++r)
            trail.Update(0.01f, Row(c.points, float(r)).data(), c.points);
        trail.Update(0.01f, nullptr, 0);   // fades only
        std::vector<D3DXVECTOR3> none;
        // A count that comes with the data of an empty vector must add no row either, so the row
        // and triangle counts below are those of the loop alone.
        trail.Update(0.01f, none.data(), c.points);
        EXPECT_EQ(trail.GetRows(), c.rows) << c.points;
        EXPECT_EQ(trail.GetVertices().size(), c.triangles * 3) << c.points << " x " << c.rows;
    }
}

TEST(TrailTest, TrianglesJoinThePreviousRowToTheNewOne)
{
    Trail trail;
    trail.SetColour(0x00102030);
    trail.SetAlpha(200);
    trail.Update(0.1f, Row(3, 0.0f).data(), 3);
    trail.Update(0.1f, Row(3, 1.0f).data(), 3);
    const std::vector<TrailVertex>& v = trail.GetVertices();
    ASSERT_EQ(v.size(), 12u);
    // Previous row at x 0, new row at x 1; per segment j: (p j-1, p j, n j), (n j, n j-1, p j-1).
    const float expected[12][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0},
                                   {0, 1}, {0, 2}, {1, 2}, {1, 2}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < v.size(); ++i)
    {
        // The order of the list matters here as well as its content: the expected table fixes the
        // winding and which corner of each segment comes first.
        EXPECT_EQ(v[i].position, D3DXVECTOR3(expected[i][0], expected[i][1], 0.0f)) << i;
        // SetAlpha fills the top byte and leaves the colour below it: 200 is 0xc8, so 0x00102030
        // becomes 0xc8102030.
        EXPECT_EQ(v[i].colour, 0xc8102030u) << i;
        // A vertex keeps the trail's clock as it stood once its own update was counted: the first
        // row is stamped 0.1, the second 0.2.
        EXPECT_EQ(v[i].time, expected[i][0] == 0 ? 0.1f : 0.2f) << i;
    }
}

TEST(TrailTest, VerticesFadeAfterTheHoldTime)
{
    struct Case
    {
        float age;
        int alpha, slack;
        bool finished;
    };
    // Hold 0.1, fade 0.2: full until 0.1, half at 0.2, nothing from 0.3 on.
    const Case cases[] = {{0.05f, 255, 0, false}, {0.2f, 127, 1, false}, {0.25f, 63, 1, false}, {0.31f, 0, 0, true}, {0.5f, 0, 0, true}};
    for (const Case& c : cases)
    {
        Trail trail;
        trail.SetHoldTime(0.1f);
        trail.SetFadeTime(0.2f);
        // Steps of zero give both rows the same time, so after the single wait every vertex has
        // exactly the case's age and one expected alpha fits them all.
        trail.Update(0.0f, Row(2, 0.0f).data(), 2);
        trail.Update(0.0f, Row(2, 1.0f).data(), 2);
        trail.Update(c.age, nullptr, 0);
        for (const TrailVertex& v : trail.GetVertices())
        {
            EXPECT_NEAR(Alpha(v), c.alpha, c.slack) << c.age;
            // Fading touches the alpha byte alone; the white below it stays even at alpha 0.
            EXPECT_EQ(v.colour & 0xffffffu, 0xffffffu);
        }
        EXPECT_EQ(trail.IsFinished(), c.finished) << c.age;
    }
}

TEST(TrailTest, FinishesOnceTheNewestVertexOutlivesHoldAndFade)
{
    struct Case
    {
        float hold, fade;
        unsigned rows;
        float waitBefore, waitAfter;
    };
    // The first wait ends short of hold plus fade and the second goes past it: 0.25 then 0.35
    // against 0.3, or 29.5 then 30.5 against 30 with no fade at all. The last case has a single
    // row, which must finish too although it draws nothing.
    const Case cases[] = {{30.0f, 0.0f, 2, 29.5f, 1.0f}, {0.1f, 0.2f, 3, 0.25f, 0.1f}, {1.0f, 1.0f, 1, 1.5f, 1.0f}};
    for (const Case& c : cases)
    {
        Trail trail;
        trail.SetHoldTime(c.hold);
        trail.SetFadeTime(c.fade);
        for (unsigned r = 0; r < c.rows; ++r)
            trail.Update(0.0f, Row(2, float(r)).data(), 2);
        trail.Update(c.waitBefore, nullptr, 0);
        EXPECT_FALSE(trail.IsFinished()) << c.hold;
        trail.Update(c.waitAfter, nullptr, 0);
        EXPECT_TRUE(trail.IsFinished()) << c.hold;
        // Finishing is final: a fresh row, though of age zero, does not bring the trail back.
        trail.Update(0.0f, Row(2, 9.0f).data(), 2);
        EXPECT_TRUE(trail.IsFinished()) << "stays finished";
    }
}

TEST(TrailTest, ARowOfAnotherCountStartsTheRibbonAfresh)
{
    struct Case
    {
        std::vector<unsigned> counts;
        unsigned rows, triangles;
        float firstX;   // where the drawn ribbon starts
    };
    // Only the rows since the last change of count remain. In {4, 4, 2, 2, 2} three rows of two
    // points give 2 * 1 * 2 = 4 triangles from x 2 on. In {3, 1, 3} the last row does not join the
    // first, although their counts match.
    const Case cases[] = {
        {{2, 2, 4}, 1, 0, 2.0f},
        {{2, 2, 4, 4}, 2, 6, 2.0f},
        {{4, 4, 2, 2, 2}, 3, 4, 2.0f},
        {{3, 1, 3}, 1, 0, 2.0f},
        {{3, 3, 3}, 3, 8, 0.0f},
    };
    for (const Case& c : cases)
    {
        Trail trail;
        for (size_t r = 0; r < c.counts.size(); ++r)
        {
            // The row's index is its x, so the lowest x among the vertices names the oldest row
            // still drawn.
            const std::vector<D3DXVECTOR3> row = Row(c.counts[r], float(r));
            trail.Update(0.01f, row.data(), c.counts[r]);
        }
        EXPECT_EQ(trail.GetRows(), c.rows) << c.counts.size();
        ASSERT_EQ(trail.GetVertices().size(), c.triangles * 3) << c.counts.size();
        float lowest = 1e9f;
        for (const TrailVertex& v : trail.GetVertices())
            lowest = std::min(lowest, v.position.x);
        // Without triangles there are no vertices and lowest keeps its starting value, so firstX
        // means nothing in those cases.
        if (c.triangles > 0)
        {
            EXPECT_EQ(lowest, c.firstX) << "nothing of the rows before the change is drawn";
        }
        EXPECT_FALSE(trail.IsFinished());
    }
}

TEST_F(TrailDrawTest, DrawsBatchesOfThirtyTwoTrianglesFromMemoryAndRestoresTheStates)
{
    struct Case
    {
        unsigned points;
        std::vector<unsigned> batches;
    };
    // Two rows of n points make 2 * (n - 1) triangles, cut into batches of 32: 21 points give 40,
    // so 32 and 8; 34 give 66, so 32, 32 and 2. With 17 points the list is exactly one batch, and
    // no empty draw may follow it.
    const Case cases[] = {{21, {32, 8}}, {17, {32}}, {2, {2}}, {34, {32, 32, 2}}};
    for (const Case& c : cases)
    {
        Trail trail;
        trail.SetColour(0xff336699);
        trail.Update(0.1f, Row(c.points, 0.0f).data(), c.points);
        trail.Update(0.1f, Row(c.points, 1.0f).data(), c.points);
        // Cleared after the updates, so the record holds this case's Render and nothing of the
        // case before.
        D3D9TestClearCalls(Device());
        trail.Render(Device());

        std::vector<std::string> draws;
        for (const std::string& call : D3D9TestCalls(Device()))
            if (call.rfind("DrawPrimitiveUP", 0) == 0)
                draws.push_back(call);
        std::vector<std::string> expected;
        // The last argument is the vertex stride: 12 bytes of position, 4 of colour and 4 of time.
        for (unsigned count : c.batches)
            expected.push_back("DrawPrimitiveUP(" + std::to_string(D3DPT_TRIANGLELIST) + ", " + std::to_string(count) + ", 20)");
        EXPECT_EQ(draws, expected) << c.points;

        // The bytes handed over are the triangle list itself.
        std::vector<uint8_t> sent;
        for (const auto& batch : D3D9TestUserVertices(Device()))
            sent.insert(sent.end(), batch.begin(), batch.end());
        const auto& vertices = trail.GetVertices();
        // The sizes must agree before memcmp reads sent.size() bytes from both. Joined end to end,
        // the batches equal the list only if none skips or repeats a vertex.
        ASSERT_EQ(sent.size(), vertices.size() * sizeof(TrailVertex));
        EXPECT_EQ(std::memcmp(sent.data(), vertices.data(), sent.size()), 0);

        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_LIGHTING), DWORD(TRUE));
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        // Unlike the three states above, this is not Direct3D's default, which is D3DBLEND_ZERO.
        EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    }
}

// A trail older than its hold and fade time lives on its newest rows; when their count changes,
// the new ribbon's age starts with it.
TEST_F(TrailDrawTest, AnOldTrailThatChangesItsCountKeepsDrawing)
{
    struct Case
    {
        float hold, fade, step;
        unsigned oldRows, oldCount, newCount;
    };
    // Each old ribbon runs well past hold plus fade before the change: 40 steps of 0.05 make 2
    // seconds against 0.3, and 45 of 1 make 45 against 30.
    const Case cases[] = {{0.1f, 0.2f, 0.05f, 40, 2, 3}, {30.0f, 0.0f, 1.0f, 45, 4, 2}, {1.0f, 1.0f, 0.5f, 10, 3, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.oldCount) + " to " + std::to_string(c.newCount));
        Trail trail;
        trail.SetHoldTime(c.hold);
        trail.SetFadeTime(c.fade);
        for (unsigned r = 0; r < c.oldRows; ++r)
            trail.Update(c.step, Row(c.oldCount, float(r)).data(), c.oldCount);
        // Age is counted from the newest row, so a trail fed at every step stays alive however
        // long it has run.
        ASSERT_FALSE(trail.IsFinished());

        trail.Update(c.step, Row(c.newCount, 100.0f).data(), c.newCount);
        EXPECT_FALSE(trail.IsFinished()) << "the first row of the new count";
        trail.Update(c.step, Row(c.newCount, 101.0f).data(), c.newCount);
        EXPECT_FALSE(trail.IsFinished());
        // Two rows of the new count and nothing of the old: 4, 2 and 8 triangles, each under 32
        // and so a single draw.
        const size_t triangles = 2 * (c.newCount - 1);
        ASSERT_EQ(trail.GetVertices().size(), triangles * 3);
        D3D9TestClearCalls(Device());
        trail.Render(Device());
        const std::vector<std::string> expected = {"DrawPrimitiveUP(" + std::to_string(D3DPT_TRIANGLELIST) + ", " +
                                                   std::to_string(triangles) + ", 20)"};
        std::vector<std::string> draws;
        for (const std::string& call : D3D9TestCalls(Device()))
            if (call.rfind("DrawPrimitiveUP", 0) == 0)
                draws.push_back(call);
        EXPECT_EQ(draws, expected);

        // The new rows age as any: past hold and fade the trail is done.
        trail.Update(c.hold + c.fade - c.step / 2, nullptr, 0);
        EXPECT_FALSE(trail.IsFinished());
        // Half a step short of the limit before, half a step past it now: 0.275, then 0.325
        // against 0.3. Staying off the limit itself keeps float rounding from deciding the result.
        trail.Update(c.step, nullptr, 0);
        EXPECT_TRUE(trail.IsFinished());
    }
}

TEST_F(TrailDrawTest, EmptyOrFinishedTrailsDrawNothing)
{
    Trail empty;
    // One row of one point makes no vertices, so Render has nothing to hand over.
    empty.Update(0.1f, Row(1, 0.0f).data(), 1);
    Trail finished;
    finished.SetHoldTime(0.1f);
    finished.Update(0.0f, Row(2, 0.0f).data(), 2);
    finished.Update(0.0f, Row(2, 1.0f).data(), 2);
    finished.Update(0.5f, nullptr, 0);
    ASSERT_TRUE(finished.IsFinished());
    // The finished trail still holds its triangles, so the silence below comes from its being
    // finished and not from an empty list.
    ASSERT_FALSE(finished.GetVertices().empty());
    D3D9TestClearCalls(Device());
    empty.Render(Device());
    finished.Render(Device());
    EXPECT_TRUE(D3D9TestCalls(Device()).empty());
}
}  // namespace
