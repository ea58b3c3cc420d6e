// The real program on a display of the test's own, driven with xdotool, its window's picture read
// back and compared with the pictures of the data set.
#pragma once

#include "EngineRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace EngineE2e;

namespace MenuWindowTest
{
    using TestSupport::BrightPixels;
    using TestSupport::Difference;
    using TestSupport::HaveProgram;

    // A picture of the data set as RGB pixels (through ImageMagick, which also takes the shots).
    inline TestSupport::Image DataPicture(const std::string& name, const std::string& scratch)
    {
        return TestSupport::ReadPicture(std::string(VANDREL_BIN_DIR) + "/Data/pics/" + name, scratch + "/" + name + ".ppm");
    }

    class MenuWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "this build makes no content";
            if (!HaveProgram("Xvfb") || !HaveProgram("xdotool") || !HaveProgram("import"))
                GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
            // Room for a 1024 x 768 window where the 640 x 480 one it was made as was placed.
            display = std::make_unique<TestSupport::OwnDisplay>("1600x1200x24");
            ASSERT_TRUE(display->Ready());
            box = std::make_unique<ProgramSandbox>();
        }

        // Starts the program and waits for its window.
        void Start(const std::vector<std::string>& args = {})
        {
            run = std::make_unique<ProgramRun>(*box, args);
            ASSERT_TRUE(run->WaitForLog("game loaded")) << box->Log() << run->Output();
            window = FindWindowOf(run->Pid(), "Vandrel");
            ASSERT_FALSE(window.empty()) << box->Log();
            RunCommand("xdotool windowfocus --sync " + window);
        }
        void TearDown() override
        {
            run.reset();
            box.reset();
            display.reset();
        }

        TestSupport::Image Shot() { return TestSupport::ShootWindow(window, box->Bin() + "/shot.ppm"); }
        TestSupport::Image Picture(const std::string& name) { return DataPicture(name, box->Bin()); }

        // Shoots the window until the condition holds on a shot; the last shot. The limit is for a
        // program that never gets there: a loaded machine may take long over a level's loading.
        TestSupport::Image WaitFor(const std::function<bool(const TestSupport::Image&)>& condition)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            TestSupport::Image shot;
            do
            {
                shot = Shot();
                if (condition(shot))
                    break;
            } while (std::chrono::steady_clock::now() < end && !run->Exited());
            return shot;
        }
        // Waits for a page: its title strip (above every control) is its picture's, unscaled.
        TestSupport::Image WaitForPage(const std::string& picture)
        {
            const TestSupport::Image page = Picture(picture + ".png");
            EXPECT_EQ(page.width, 800) << picture;
            const auto shown = [&](const TestSupport::Image& shot) {
                return shot.width == 800 && shot.height == 600 && Difference(shot, 0, 0, page, 0, 0, 800, 100) < 2.0;
            };
            const TestSupport::Image shot = WaitFor(shown);
            EXPECT_TRUE(shown(shot)) << picture << " did not show";
            return shot;
        }
        // A button's inside, where nothing but the button is drawn, is its picture's.
        double ButtonDifference(const TestSupport::Image& shot, const std::string& picture, int x, int y)
        {
            const TestSupport::Image button = Picture(picture);
            return Difference(shot, x + 8, y + 8, button, 8, 8, button.width - 16, button.height - 16);
        }
        // Input as a person gives it: every press held a little before its release.
        static constexpr const char* kHold = " sleep 0.1 ";
        // The xdotool commands of a click at (x, y).
        std::string ClickCommands(int x, int y) const
        {
            return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                   " mousedown 1" + kHold + "mouseup 1";
        }
        void Click(int x, int y) { RunCommand("xdotool " + ClickCommands(x, y)); }
        // Two clicks at (x, y), the presses 0.2 s apart: well inside the double-click time.
        void DoubleClick(int x, int y)
        {
            RunCommand("xdotool " + ClickCommands(x, y) + kHold + "mousedown 1" + kHold + "mouseup 1");
        }
        // Text typed key by key, each key held as long as a click.
        void Type(const std::string& text) { RunCommand("xdotool type --delay 200 '" + text + "'"); }
        // Keys by their X names, separated by blanks, one after the other.
        void Key(const std::string& keys)
        {
            std::string commands;
            size_t start = 0;
            while (start < keys.size())
            {
                size_t end = keys.find(' ', start);
                if (end == std::string::npos)
                    end = keys.size();
                if (end > start)
                {
                    const std::string key = keys.substr(start, end - start);
                    commands += (commands.empty() ? "" : kHold) + std::string("keydown ") + key + kHold + "keyup " + key;
                }
                start = end + 1;
            }
            RunCommand("xdotool " + commands);
        }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        std::unique_ptr<ProgramSandbox> box;
        std::unique_ptr<ProgramRun> run;
        std::string window;
    };
}
