// The real program with a game library that adds a debug line, point and box through the engine
// interface: each shows in the window where the game put it, and nothing else is drawn.
#include "EngineRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace EngineE2e;

namespace
{
    struct Region
    {
        const char* what;
        int left, top, right, bottom;   // right and bottom exclusive
        std::function<bool(const unsigned char*)> colour;
        int atLeast;                    // pixels of its colour inside

        bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    };

    bool Red(const unsigned char* p) { return p[0] > 160 && p[1] < 96 && p[2] < 96; }
    bool Blue(const unsigned char* p) { return p[2] > 160 && p[0] < 96 && p[1] < 96; }
    bool White(const unsigned char* p) { return p[0] > 160 && p[1] > 160 && p[2] > 160; }
    bool Dark(const unsigned char* p) { return p[0] < 48 && p[1] < 48 && p[2] < 48; }

    int Count(const TestSupport::Image& image, const Region& r)
    {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += r.colour(image.At(x, y));
        return count;
    }
}

TEST(DebugDraw, GameAddsPrimitivesThatShowWhereItPutThem)
{
    REQUIRE_DISPLAY();
    TestSupport::OwnDisplay display;
    ASSERT_TRUE(display.Ready());
    ProgramSandbox box(std::string(VANDREL_STUB_DIR) + "/stub_game_debugdraw.so");
    box.WriteIni("[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
    ProgramRun run(box);
    const std::string window = FindWindowOf(run.Pid(), "Vandrel");
    ASSERT_FALSE(window.empty()) << box.Log() << run.Output();

    // 640 x 480 pixels over clip coordinates -1 .. 1, y up.
    const Region regions[] = {
        // The line from (-0.5, -0.5) to (0.5, -0.5): row 360, columns 160 to 479.
        {"line", 155, 356, 486, 365, Red, 310},
        // The point at (0.5, 0.5), ten pixels wide: around (480, 120).
        {"point", 472, 112, 489, 129, Blue, 80},
        // The box around (-0.5, 0.5): first axis 0.2 wide (64 pixels), second (0.1, 0.2) (32 to
        // the right, 48 up): top edge on row 72 from 128 to 256, bottom edge on row 168 from 64
        // to 192, the sides slanting between them.
        {"box top edge", 134, 70, 250, 75, White, 110},
        {"box bottom edge", 70, 166, 186, 171, White, 110},
        {"box", 60, 68, 262, 174, White, 400},
    };
    const std::string shot = box.Session() + "/shot.ppm";
    TestSupport::Image image;
    bool shown = false;
    // Shots until the first frames are drawn (a loaded machine draws them slowly).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < end)
    {
        RunCommand("xdotool windowfocus " + window);
        image = TestSupport::ShootWindow(window, shot);
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        shown = Count(image, regions[0]) >= regions[0].atLeast;
    }
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitExit(), 0) << box.Log();
    ASSERT_TRUE(shown) << box.Log();

    for (const Region& r : regions)
        EXPECT_GE(Count(image, r), r.atLeast) << r.what;
    int stray = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            bool inside = false;
            for (const Region& r : regions)
                inside = inside || r.Contains(x, y);
            stray += !inside && !Dark(image.At(x, y));
        }
    EXPECT_EQ(stray, 0);
    // The middle of the box stays empty.
    EXPECT_TRUE(Dark(image.At(160, 120)));
}
