// The real program with "ShowFPS" on shows its frame-rate text in the top right corner of its
// window, drawn with the generated font, and nothing bright elsewhere.
#include "ProgramRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        return text;
    }

    using TestSupport::Image;
    using TestSupport::OwnDisplay;

    TEST(FpsText, ShownInTheTopRightCorner)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        OwnDisplay display;
        ASSERT_TRUE(display.Ready());
        ProgramRun run;
        // A game that draws nothing of its own, so that only the frame rate shows.
        std::filesystem::remove(run.Path("game.so"));
        std::filesystem::create_symlink(std::string(VANDREL_STUB_DIR) + "/stub_game_normal.so", run.Path("game.so"));
        run.Write("vandrel.ini", "[Startup]\nShowFPS=1\n[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
        ASSERT_TRUE(run.Start({}));

        std::string window;
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window.empty() && std::chrono::steady_clock::now() < shown)
        {
            window = Output("xdotool search --onlyvisible --pid " + std::to_string(run.Pid()) + " 2>/dev/null | head -n 1");
            while (!window.empty() && (window.back() == '\n' || window.back() == '\r'))
                window.pop_back();
            if (window.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(window.empty()) << run.Read("vandrel.log");
        // Shots until the text shows (a loaded machine draws its first frames slowly).
        const std::string shot = run.Path("shot.ppm");
        Image image;
        int corner = 0, elsewhere = 0;
        const auto drawn = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (corner <= 20 && std::chrono::steady_clock::now() < drawn)
        {
            image = TestSupport::ShootWindow(window, shot);
            ASSERT_EQ(image.width, 640);
            ASSERT_EQ(image.height, 480);
            ASSERT_EQ(image.rgb.size(), size_t(640 * 480 * 3));
            corner = elsewhere = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if (image.Bright(x, y))
                        ++(x >= image.width - 160 && y < 24 ? corner : elsewhere);
        }
        run.Wait(std::chrono::seconds(0));
        EXPECT_GT(corner, 20);
        EXPECT_EQ(elsewhere, 0);
    }
}
