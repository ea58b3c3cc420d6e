// The console's drawing: its metrics from the font and the back buffer, the background, the text
// and the cursor, and its device objects across a reset.
#include "FontTestSupport.h"

#include "BmpWriter.h"
#include "console/Console.h"

#include <algorithm>
#include <string>

using namespace Vandrel;

namespace
{
    // Puts a font and a one-colour 8 x 8 background in place before each test, so that a Console
    // can be built from the settings alone. The tests then read the device's call log and the
    // quads drawn.
    class ConsoleDraw : public FontTest::Fixture
    {
    protected:
        void SetUp() override
        {
            FontTest::Fixture::SetUp();
            Write("fonts/cgmono.qjvfont", FontTest::FontFile().Bytes());
            const auto bmp = TestSupport::MakeBmp(8, 8, [](int, int) { return 0x204060u; });
            Write("pics/conback.bmp", std::string(bmp.begin(), bmp.end()));
        }

        // Searching backwards from position 0 can match only at the start, so this counts the
        // logged calls that begin with the prefix.
        size_t Count(const std::string& prefix)
        {
            const auto& calls = D3D9TestCalls(Device());
            return size_t(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
        }

        // A test may change a field before it builds its Console, as the one with the missing
        // background does.
        ConsoleSettings settings{0.5f, 300, "}", "pics/conback.bmp", "fonts/cgmono.qjvfont", 0xFFFFFFFF};
    };

TEST_F(ConsoleDraw, MetricsFromTheFontAndTheBackBuffer)
{
    Console console(&settings);
    // 480 x 0.5 / 10 = 24 rows, one of them the edit line.
    EXPECT_EQ(console.GetVisibleRows(), 23);
    console.SetHeightFraction(0.0f);
    // A fraction of 0 is raised to four rows of 10 pixels, 40 / 480. A fraction of 2 is lowered to
    // 1, which gives 48 rows, 47 without the edit line.
    EXPECT_FLOAT_EQ(console.GetHeightFraction(), 10 * 4.0f / 480);
    console.SetHeightFraction(2.0f);
    EXPECT_FLOAT_EQ(console.GetHeightFraction(), 1.0f);
    EXPECT_EQ(console.GetVisibleRows(), 47);
}

TEST_F(ConsoleDraw, BackgroundAndCursorMadeAndRemadeAfterAReset)
{
    D3D9TestClearCalls(Device());
    auto console = std::make_unique<Console>(&settings);
    EXPECT_EQ(Count("CreateOffscreenPlainSurface(320, 240, 22, 0)"), 1u);
    EXPECT_EQ(Count("CreateTexture(6, 10, 1, 0, 21, 1)"), 1u);
    // Only the surface is in the default pool, whose resources Direct3D 9 requires to be released
    // before a reset. The cursor texture is in the managed pool (the last argument, 1) and
    // outlives it.
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 1);
    console->OnLostDevice();
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 0);
    console->OnResetDevice();
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 1);
    console.reset();
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 0);
}

TEST_F(ConsoleDraw, MissingBackgroundEndsTheConstruction)
{
    settings.background = "pics/none.bmp";
    // A constructor that throws never gets its destructor run, so whatever was created before the
    // failure has to be released by other means; the count below checks that.
    EXPECT_ANY_THROW(Console console(&settings));
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 0);
}

TEST_F(ConsoleDraw, RenderDrawsNothingClosedAndThePanelOpen)
{
    Console console(&settings);
    D3D9TestClearCalls(Device());
    console.Render();
    EXPECT_EQ(Count("StretchRect"), 0u);
    EXPECT_TRUE(Quads().empty());

    console.Show(true);
    console.Update(0.2f);   // fully down, the cursor not yet toggled
    ASSERT_TRUE(console.IsCursorVisible());
    D3D9TestClearCalls(Device());
    console.Render();
    // The panel covers 240 of 480 rows, so the lower half of the 320 x 240 surface is stretched
    // over it: the picture's bottom edge stays on the panel's bottom edge.
    EXPECT_EQ(Count("StretchRect(0,120,320,240, 0,0,640,240, 0)"), 1u);
    // The edit line "}" and the cursor after it, on the last row of the panel.
    const auto quads = Quads();
    ASSERT_GE(quads.size(), 2u);
    // The cursor is drawn last and the one-glyph prompt just before it, so both are taken from the
    // end of the list.
    const auto& cursor = quads.back();
    EXPECT_FLOAT_EQ(cursor.x, float(FontTest::Width('}')));
    EXPECT_FLOAT_EQ(cursor.y, 22 * 10.0f);
    EXPECT_FLOAT_EQ(cursor.w, 6.0f);
    EXPECT_FLOAT_EQ(cursor.h, 10.0f);
    const auto& prompt = quads[quads.size() - 2];
    EXPECT_FLOAT_EQ(prompt.x, 0.0f);
    EXPECT_FLOAT_EQ(prompt.y, 22 * 10.0f);
}
}  // namespace
