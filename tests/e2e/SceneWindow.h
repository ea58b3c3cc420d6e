// The real program with a scene test game (one of the stub game libraries) under a display of the
// test's own: started on a level, console lines typed into it, and shots of its window read back
// until they show what the test waits for.
#pragma once

#include "EngineRun.h"
#include "GameClock.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EngineE2e
{
    struct Mean
    {
        double r = 0, g = 0, b = 0;
        double Brightness() const { return (r + g + b) / 3; }
    };

    inline Mean MeanOf(const TestSupport::Image& image, int left, int top, int right, int bottom)
    {
        Mean m;
        const double n = double(right - left) * (bottom - top);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const unsigned char* p = image.At(x, y);
                m.r += p[0] / n, m.g += p[1] / n, m.b += p[2] / n;
            }
        return m;
    }

    // The mean difference of the colour channels of two shots.
    inline double Difference(const TestSupport::Image& a, const TestSupport::Image& b)
    {
        double sum = 0;
        for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
            sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        return sum / double(a.rgb.size());
    }

    class SceneWindowTest : public ::testing::Test
    {
    protected:
        // game: the stub game library's file name, e.g. "stub_game_scene.so".
        explicit SceneWindowTest(std::string game) : m_game(std::move(game)) {}

        void SetUp() override
        {
            REQUIRE_DISPLAY();
            display = std::make_unique<TestSupport::OwnDisplay>();
            ASSERT_TRUE(display->Ready());
            box = std::make_unique<ProgramSandbox>(std::string(VANDREL_STUB_DIR) + "/" + m_game);
            box->WriteIni("[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
        }

        void Start(const std::vector<std::string>& args)
        {
            // The frame times tell the engine's own time.
            clock = std::make_unique<TestSupport::GameClock>(box->Session() + "/frames.txt");
            const std::vector<std::pair<std::string, std::string>> env{{"VANDREL_FRAME_TIMES", clock->Path()}};
            run = std::make_unique<ProgramRun>(*box, args, env);
            window = FindWindowOf(run->Pid(), "Vandrel");
            ASSERT_FALSE(window.empty()) << box->Log() << run->Output();
        }

        void TearDown() override
        {
            if (run)
            {
                run->Signal(SIGTERM);
                EXPECT_EQ(run->WaitExit(), 0) << box->Log();
            }
        }

        // Shots until done says the picture is there (a loaded machine draws slowly, so the limit is
        // a minute); the last. An empty picture once the program has ended (a shot of a window that
        // is gone never returns).
        TestSupport::Image ShootUntil(const std::function<bool(const TestSupport::Image&)>& done)
        {
            TestSupport::Image image;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < end)
            {
                if (run->Exited())
                {
                    ADD_FAILURE() << "the program ended: " << box->Log();
                    return TestSupport::Image();
                }
                RunCommand("xdotool windowfocus " + window);
                // A shot each half second, not one after another.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                image = TestSupport::ShootWindow(window, box->Session() + "/shot.ppm");
                if (image.width == 640 && image.height == 480 && done(image))
                    break;
            }
            return image;
        }

        // Opens the console, types each line with Return, and closes it again.
        void Console(const std::vector<std::string>& lines)
        {
            RunCommand("xdotool windowfocus --sync " + window);
            // Each key held a moment, as a person presses it.
            RunCommand("xdotool keydown grave sleep 0.1 keyup grave");
            for (const std::string& line : lines)
            {
                RunCommand("xdotool type --delay 100 '" + line + "'");
                RunCommand("xdotool keydown Return sleep 0.1 keyup Return");
            }
            RunCommand("xdotool keydown grave sleep 0.1 keyup grave");
        }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        std::unique_ptr<ProgramSandbox> box;
        std::unique_ptr<ProgramRun> run;
        std::unique_ptr<TestSupport::GameClock> clock;
        std::string window;

    private:
        std::string m_game;
    };
}
