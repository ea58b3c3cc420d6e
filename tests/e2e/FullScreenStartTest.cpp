// The real program started full screen on displays of several sizes: the window takes the mode's
// size (the display's at most), centred, and what the game draws lands where it was put, the back
// buffer shown whole in its own proportions.
#include "EngineRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

using namespace EngineE2e;

namespace
{
    struct Box
    {
        int x, y, width, height;
    };

    // The window's position and size on its display.
    Box Geometry(const std::string& window)
    {
        Box box{-1, -1, -1, -1};
        std::istringstream lines(RunCommand("xdotool getwindowgeometry --shell " + window));
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                box.x = value;
            else if (key == "Y")
                box.y = value;
            else if (key == "WIDTH")
                box.width = value;
            else if (key == "HEIGHT")
                box.height = value;
        }
        return box;
    }

    bool Red(const unsigned char* p) { return p[0] > 160 && p[1] < 96 && p[2] < 96; }
    bool Blue(const unsigned char* p) { return p[2] > 160 && p[0] < 96 && p[1] < 96; }
    bool Dark(const unsigned char* p) { return p[0] < 48 && p[1] < 48 && p[2] < 48; }
}

TEST(FullScreenStart, TheWindowTakesTheModeAndTheGameDrawsWhereItSaid)
{
    struct Case
    {
        const char* screen;
        int modeWidth, modeHeight;
        Box window;   // on the display
        Box picture;  // the back buffer on the display
    } cases[] = {
        // A mode the display does not offer: a window of its size in the middle.
        {"1280x1024x24", 800, 600, {240, 212, 800, 600}, {240, 212, 800, 600}},
        // The display's own size: the whole display.
        {"640x480x24", 640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
        // Larger than the display: the whole display, the picture scaled down with bars at the sides.
        {"700x500x24", 800, 600, {0, 0, 700, 500}, {17, 0, 666, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.screen) + " mode " + std::to_string(c.modeWidth) + "x" + std::to_string(c.modeHeight));
        TestSupport::OwnDisplay display(c.screen);
        ASSERT_TRUE(display.Ready());
        ProgramSandbox box(std::string(VANDREL_STUB_DIR) + "/stub_game_debugdraw.so");
        box.WriteIni("[Graphics]\nWindowed=0\nWidth=" + std::to_string(c.modeWidth) + "\nHeight=" +
                     std::to_string(c.modeHeight) + "\nBpp=32\n");
        ProgramRun run(box);
        const std::string window = FindWindowOf(run.Pid(), "Vandrel");
        ASSERT_FALSE(window.empty()) << box.Log() << run.Output();
        ASSERT_TRUE(run.WaitForLog("MainWindow activated")) << box.Log();
        const Box at = Geometry(window);
        EXPECT_EQ(at.x, c.window.x);
        EXPECT_EQ(at.y, c.window.y);
        EXPECT_EQ(at.width, c.window.width);
        EXPECT_EQ(at.height, c.window.height);

        // Clip coordinates of the game's primitives on the display.
        const Box& p = c.picture;
        auto column = [&](float x) { return p.x + int((x + 1) / 2 * p.width); };
        auto row = [&](float y) { return p.y + int((1 - y) / 2 * p.height); };
        // The line from (-0.5, -0.5) to (0.5, -0.5); the point at (0.5, 0.5).
        const int lineRow = row(-0.5f), lineLeft = column(-0.5f), lineRight = column(0.5f);
        const int pointX = column(0.5f), pointY = row(0.5f);
        const std::string shot = box.Session() + "/shot.ppm";
        TestSupport::Image image;
        int redOnTheLine = 0;
        // Shots until the first frames are drawn.
        for (int attempt = 0; attempt < 100 && redOnTheLine < (lineRight - lineLeft) * 9 / 10; ++attempt)
        {
            RunCommand("xdotool windowfocus " + window);
            image = TestSupport::ShootWindow("root", shot);
            ASSERT_GT(image.width, 0);
            // Columns of the line with red on them.
            redOnTheLine = 0;
            for (int x = lineLeft; x < lineRight; ++x)
            {
                bool red = false;
                for (int y = lineRow - 2; y <= lineRow + 2; ++y)
                    red = red || Red(image.At(x, y));
                redOnTheLine += red;
            }
        }
        run.Signal(SIGTERM);
        EXPECT_EQ(run.WaitExit(), 0) << box.Log();
        EXPECT_GE(redOnTheLine, (lineRight - lineLeft) * 9 / 10);
        EXPECT_TRUE(Blue(image.At(pointX, pointY))) << pointX << ", " << pointY;

        // Red only near the line, nothing at all outside the picture.
        int strayRed = 0, outside = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const bool inPicture = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                outside += !inPicture && !Dark(image.At(x, y));
                strayRed += Red(image.At(x, y)) && (std::abs(y - lineRow) > 3 || x < lineLeft - 3 || x > lineRight + 3);
            }
        EXPECT_EQ(strayRed, 0);
        EXPECT_EQ(outside, 0);
    }
}
