// The real program played as a person plays it: started in a sandbox on a display of the test's
// own, driven with the keyboard and the mouse (xdotool), its window's picture read back and saved
// as test output (test-output/played/<test>/<stage>.png in the build tree, with the program's
// vandrel.log).
//
//   TEST_F(PlayedGame, Something)
//   {
//       ASSERT_NO_FATAL_FAILURE(Start({"/map", "tutorial"}));
//       Console("map technologymap");                 // the console line, without the grave key
//       Hold("w", 1.0);
//       const Image shot = Shot("walked");            // saved as walked.png
//       EXPECT_GT(MeanBrightness(shot, Whole(shot)), 20.0);
//   }
#pragma once

#include "EngineRun.h"
#include "GameClock.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Played
{
    using TestSupport::Image;

    struct Rect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The whole picture as a rectangle.
    Rect Whole(const Image& shot);
    // The mean of the channels over the rectangle (0 to 255); -1 when it is not inside the picture.
    double MeanBrightness(const Image& shot, const Rect& area);
    // The mean difference per channel of the same rectangle in two shots; 1e9 when the shots'
    // sizes differ or the rectangle is not inside them.
    double Difference(const Image& a, const Image& b, const Rect& area);
    // Something moved in the rectangle between two shots: their mean difference exceeds threshold.
    bool Moved(const Image& a, const Image& b, const Rect& area, double threshold = 2.0);

    class PlayedGame : public ::testing::Test
    {
    protected:
        // Seconds a wait for the program (a log line, a picture) may take on a loaded machine.
        static constexpr double kWait = 60.0;

        void SetUp() override;
        // A program still running is asked to end and must end cleanly.
        void TearDown() override;

        // vandrel.ini of the sandbox, written before Start.
        void WriteIni(const std::string& text);
        // Starts the program with the arguments (and environment variables, e.g. another sound
        // output) and waits for its game and its window.
        void Start(const std::vector<std::string>& args = {},
                   const std::vector<std::pair<std::string, std::string>>& env = {});
        // Ends the program through the console's quit; expects a clean exit.
        void Quit();
        bool Running();

        // The log so far; Mark() is its length now, for waiting on text written after it.
        std::string Log() const;
        size_t Mark() const;
        // True once the log holds text at or after from; false after seconds or when the program ended.
        bool WaitForLog(const std::string& text, size_t from = 0, double seconds = kWait);
        // Waits until the game has run that many more fixed steps (a hundredth of a second of its
        // own time each) and drawn them; false when it ended or ran no frames for kWait.
        bool WaitForSteps(unsigned steps);

        // Opens the console (grave key) once the game has read the keys given before, types the
        // line, runs it (Return) and closes the console.
        void Console(const std::string& line);
        // The lines in one console session (the level runs on while the console is open).
        void Console(const std::vector<std::string>& lines);

        // Keys by their X names ("w", "space", "Escape", "Up"): a tap is a short hold.
        void Tap(const std::string& key);
        void Hold(const std::string& key, double seconds);
        void KeyDown(const std::string& key);
        void KeyUp(const std::string& key);
        // Holds the key until a shot meets the condition (at most kWait); the last shot.
        Image HoldUntil(const std::string& key, const std::function<bool(const Image&)>& condition);
        // Types text as key presses (names, the console's edit line).
        void Type(const std::string& text);

        // Mouse, in window coordinates for the position; buttons 1 left, 2 middle, 3 right.
        void MoveMouse(int x, int y);
        // Moves the pointer by dx, dy from where it is (turns the view).
        void TurnMouse(int dx, int dy);
        void Click(int button = 1);
        void ClickAt(int x, int y, int button = 1);
        void MouseDown(int button = 1);
        void MouseUp(int button = 1);
        void HoldMouse(int button, double seconds);
        // The pointer can be put in the display's far corner, outside the game's window: it is free
        // (the menu, a popup, another window active), not held in the window as in play. (In play
        // the move turns the view.)
        bool PointerFree();
        // Waits until the pointer is free, or until it is held; false after kWait.
        bool WaitForPointer(bool free);

        // A shot of the window read back; with a stage name it is also saved as <stage>.png.
        Image Shot(const std::string& stage = std::string());
        // Shoots until a shot meets the condition (at most seconds); the last shot, saved under
        // stage when one is given. The condition failing is the caller's to check.
        Image WaitForShot(const std::function<bool(const Image&)>& condition, const std::string& stage = std::string(),
                          double seconds = kWait);
        // Saves the shot last taken as <stage>.png.
        void SaveLastShot(const std::string& stage);
        // A picture of the data set (Data/pics/<name>) as RGB pixels.
        Image Picture(const std::string& name);
        // The folder this test's shots are saved in.
        const std::string& OutputDir() const { return m_output; }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        std::unique_ptr<EngineE2e::ProgramSandbox> box;
        std::unique_ptr<EngineE2e::ProgramRun> run;
        std::string window;

    private:
        void Xdotool(const std::string& arguments);
        std::string ShotFile() const;
        std::unique_ptr<TestSupport::GameClock> m_clock;
        std::string m_output;
        int m_pictures = 0;
    };
}
