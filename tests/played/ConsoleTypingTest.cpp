// Console lines typed quicker than a frame, the console opened and closed with them, in the
// tutorial with the player standing: the console takes the line's keys and the game none of them
// (the purchase key opens no screen, the walking key walks her nowhere); she stands where the line
// says.
#include "PlayedScreens.h"

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>

using namespace Played;

namespace
{
    // The middle of the view, clear of the HUD.
    const Rect kTypingView{150, 150, 500, 450};

    class ConsoleTyping : public PlayedScreens
    {
    protected:
        void StartTutorial()
        {
            Start();
            const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s); });
            ASSERT_TRUE(MainMenuShown(menu)) << Log();
            Console("map tutorial");
            Tap("Escape");
            const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
            ASSERT_TRUE(levelShown(WaitForShot(levelShown, "level"))) << Log();
            LoadScreenPictures();
        }

        // The xdotool key names of the console opened, the line typed, run and the console closed.
        static std::string Keys(const std::string& line)
        {
            std::string keys = "grave";
            for (char ch : line)
            {
                keys += ' ';
                if (ch == ' ')
                    keys += "space";
                else if (ch == '-')
                    keys += "minus";
                else if (ch == '.')
                    keys += "period";
                else
                    keys += ch;
            }
            return keys + " Return grave";
        }

        // Types the line's keys in one go, with no delay between them, and returns where the game
        // says the line put her. Then half a second of the game's own time: the purchase screen
        // is not up, nor the console.
        Spot TypeQuickly(const std::string& line, const std::string& stage)
        {
            EngineE2e::RunCommand("xdotool windowfocus --sync " + window);
            const size_t mark = Mark();
            EngineE2e::RunCommand("xdotool key --delay 0 " + Keys(line));
            static const std::regex said("player at (\\S+) (\\S+) (\\S+)[^\n]*\n");
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
            std::string log;
            std::smatch m;
            while (!std::regex_search(log = Log().substr(mark), m, said) && Running() &&
                   std::chrono::steady_clock::now() < end)
                WaitForLog("\n", mark + log.size());
            Spot spot;
            EXPECT_TRUE(std::regex_search(log, m, said)) << "the line did not run: " << log;
            if (m.size() == 4)
                spot = {std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), 0.0f};

            EXPECT_TRUE(WaitForSteps(kSettleSteps)) << Log();
            const Image after = Shot(stage);
            EXPECT_FALSE(ScreenShown(after)) << stage << ": the purchase screen opened";
            if (ScreenShown(after))
                CloseScreen();
            const auto closed = [](const Image& s) { return !ConsoleDown(s); };
            EXPECT_TRUE(closed(WaitForShot(closed))) << stage << ": the console stayed down";
            return spot;
        }

        static bool Near(float a, float b, float within) { return std::fabs(a - b) <= within; }
    };
}

// "setpos" alone, then "setpos" with the numbers of where she stands, each typed within a frame:
// she is still where she stood, neither walked off by the "s"s nor turned to the purchase screen by
// the "p".
TEST_F(ConsoleTyping, ALineTypedWithinAFrameReachesTheConsoleAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorial());
    Settled(kTypingView, "standing");
    const Spot start = Where();
    ASSERT_FALSE(HasFailure());
    Spot here = start;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string at = "round" + std::to_string(round);

        const Spot said = TypeQuickly("setpos", at + "-asked");
        EXPECT_TRUE(Near(said.x, here.x, 0.5f) && Near(said.y, here.y, 0.5f) && Near(said.z, here.z, 0.5f))
            << "she stood at " << here << ", the game says " << said;
        const Spot stands = Where();
        EXPECT_TRUE(Near(stands.x, here.x, 0.5f) && Near(stands.y, here.y, 0.5f))
            << "she moved from " << here << " to " << stands;

        // A whole-number place beside where she first stood, a little above the floor.
        std::ostringstream line;
        line << "setpos " << std::lround(start.x) + 2 * (round % 2) << ' ' << std::lround(start.y) << ' '
             << std::lround(std::ceil(start.z)) + 1;
        const Spot placed = TypeQuickly(line.str(), at + "-placed");
        const Spot there = Where();
        EXPECT_TRUE(Near(there.x, placed.x, 0.5f) && Near(there.y, placed.y, 0.5f) && Near(there.z, start.z, 0.5f))
            << "\"" << line.str() << "\" put her at " << placed << ", she stands at " << there;
        here = there;
        if (HasFailure())
            break;
    }
    Quit();
}
