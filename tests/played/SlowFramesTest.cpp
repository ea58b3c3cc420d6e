// Quick input on a slow machine: with every frame lasting 150 ms, a click shorter than a frame
// still punches.
#include "PlayedScreens.h"

using namespace Played;

namespace
{
    class SlowFrames : public PlayedScreens
    {
    };
}

TEST_F(SlowFrames, AClickQuickerThanAFramePunches)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, {{"VANDREL_MIN_FRAME_MS", "150"}}));
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();
    Console("map technologymap");
    Tap("Escape");
    const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
    const Image level = WaitForShot(levelShown, "level");
    ASSERT_TRUE(levelShown(level)) << Log();
    MoveMouse(level.width / 2, level.height / 2);

    // The press and the release of one xdotool click come within a frame.
    const size_t mark = Mark();
    EngineE2e::RunCommand("xdotool click 1");
    EXPECT_TRUE(WaitForLog("Completed: Jab", mark)) << Log().substr(mark);

    Quit();
}
