// Clicks as a touchpad's tap gives them, the press and the release in one burst, to the game at
// its own pace: on a fast machine most of its frames run no fixed step, and each click must still
// start a jab.
#include "PlayedScreens.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Played;

namespace
{
    class QuickClick : public PlayedScreens
    {
    };

    // The game says "StateTransition: <attack>     to     Jab" when the player's jab starts, from
    // standing or (a click that comes soon after the last jab, as on a loaded machine) from a jab.
    bool JabStarted(const std::string& log, size_t from)
    {
        const std::string to = "     to     Jab\n", said = "StateTransition: ";
        for (size_t at = log.find(to, from); at != std::string::npos; at = log.find(to, at + to.size()))
        {
            const size_t line = log.rfind('\n', at);
            const size_t start = line == std::string::npos ? 0 : line + 1;
            if (start >= from && log.compare(start, said.size(), said) == 0)
                return true;
        }
        return false;
    }

    // A jab starts within a few steps of the click; a lost one never does. A second of the game's
    // own time is the bound, however slow the machine.
    constexpr unsigned long long kJabWithinSteps = TestSupport::GameClock::kStepsPerSecond;
    constexpr int kClicks = 30;
    constexpr auto kApart = std::chrono::milliseconds(1500);

    // The pace the game ran at, from its frame times: the frames, their mean length and the share
    // of them that ran no fixed step.
    std::string Pace(const std::string& frames)
    {
        std::ifstream in(frames);
        long long count = 0, stepless = 0, total = 0;
        for (std::string line; std::getline(in, line);)
        {
            std::istringstream fields(line);
            long long since = 0, frame = 0, steps = 0;
            if (!(fields >> since >> frame >> steps))
                continue;
            ++count;
            total += frame;
            stepless += steps == 0;
        }
        std::ostringstream text;
        text << count << " frames, " << (count ? total / 1000.0 / count : 0.0) << " ms a frame, "
             << (count ? 100 * stepless / count : 0) << " % with no step";
        return text.str();
    }
}

TEST_F(QuickClick, EveryInstantClickStartsAJab)
{
    const std::string frames = box->Session() + "/click-frames.txt";
    ASSERT_NO_FATAL_FAILURE(Start({}, {{"VANDREL_FRAME_TIMES", frames}}));
    TestSupport::GameClock clock(frames);
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();
    Console("map technologymap");
    Tap("Escape");
    const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
    const Image level = WaitForShot(levelShown, "level");
    ASSERT_TRUE(levelShown(level)) << Log();
    MoveMouse(level.width / 2, level.height / 2);

    int jabs = 0;
    std::vector<int> lost;
    for (int click = 0; click < kClicks; ++click)
    {
        const auto next = std::chrono::steady_clock::now() + kApart;
        const size_t mark = Mark();
        const unsigned long long before = clock.Steps();
        EngineE2e::RunCommand("xdotool mousedown 1 mouseup 1");
        // The game's own second is the bound; the clock's, for a game that stops stepping.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        bool started = false, stepped = false;
        while (Running())
        {
            if (JabStarted(Log(), mark))
            {
                started = true;
                break;
            }
            if (clock.Steps() >= before + kJabWithinSteps)
            {
                stepped = true;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(started || stepped) << "click " << click + 1 << ": waited " << kWait << " s for a jab or "
                                        << kJabWithinSteps << " steps of the game; it ran "
                                        << clock.Steps() - before << " steps"
                                        << (Running() ? "" : " and ended") << "\n"
                                        << Log();
        if (started)
            ++jabs;
        else
            lost.push_back(click + 1);
        std::this_thread::sleep_until(next);
    }
    std::string lostText;
    for (const int click : lost)
        lostText += " " + std::to_string(click);
    EXPECT_EQ(jabs, kClicks) << "no jab after click" << lostText;
    std::cout << "jabs " << jabs << " of " << kClicks << "; " << Pace(frames) << std::endl;

    Quit();
}
