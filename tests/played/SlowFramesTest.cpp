// Quick input on a slow machine: with every frame lasting 150 ms, a click shorter than a frame
// still punches and a tap of the jump key shorter than a frame still jumps.
#include "PlayedScreens.h"

using namespace Played;

namespace
{
    class SlowFrames : public PlayedScreens
    {
    protected:
        // Into technologymap with frames of 150 ms; the level's first shot.
        Image StartSlowLevel()
        {
            Start({}, {{"VANDREL_MIN_FRAME_MS", "150"}});
            const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s); });
            EXPECT_TRUE(MainMenuShown(menu)) << Log();
            Console("map technologymap");
            Tap("Escape");
            const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
            const Image level = WaitForShot(levelShown, "level");
            EXPECT_TRUE(levelShown(level)) << Log();
            return level;
        }
    };

    // Before the crate in the arena's north-east corner (x 1600 to 1664, y 1472 to 1536, 96 high),
    // facing it: too high to walk onto, low enough to jump onto.
    const char* const kBeforeTheCrate = "1570 1504 40 0";
    const char* const kBeforeTheCrateSaid = "1570 1504 40 yaw 0";
}

TEST_F(SlowFrames, AClickQuickerThanAFramePunches)
{
    const Image level = StartSlowLevel();
    ASSERT_FALSE(HasFailure());
    MoveMouse(level.width / 2, level.height / 2);

    // The press and the release of one xdotool click come within a frame.
    const size_t mark = Mark();
    EngineE2e::RunCommand("xdotool click 1");
    EXPECT_TRUE(WaitForLog("Completed: Jab", mark)) << Log().substr(mark);

    Quit();
}

TEST_F(SlowFrames, ATapOfTheJumpKeyQuickerThanAFrameJumpsOntoACrate)
{
    const Image level = StartSlowLevel();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(Place(kBeforeTheCrate, kBeforeTheCrateSaid));
    // Walking into the crate's face until the view rests: she stays below it.
    KeyDown("w");
    const Rect view{0, 150, level.width, level.height - 150};
    const Image below = Settled(view, "below-the-crate");

    // The press and the release of one xdotool key come within a frame. On the crate, the view
    // rests again, from higher up (a mean difference of about 6 from the view below; a resting
    // view differs from itself by less than 1).
    EngineE2e::RunCommand("xdotool key --delay 0 space");
    const auto moved = [&](const Image& s) { return Moved(below, s, view, 3.0); };
    ASSERT_TRUE(moved(WaitForShot(moved))) << "no jump";
    const Image onTop = Settled(view, "on-the-crate");
    KeyUp("w");
    EXPECT_TRUE(moved(onTop)) << "back below the crate: " << Difference(below, onTop, view);

    Quit();
}
