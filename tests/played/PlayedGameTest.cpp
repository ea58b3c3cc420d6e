// The game started as a player starts it: the title, the main menu, a level opened through the
// console and shown with its HUD, the player walking in it, and the console's quit.
#include "PlayedGame.h"

using namespace Played;

namespace
{
    // The main menu is up: its 800 x 600 window with the page's title strip, unscaled.
    bool MainMenuShown(const Image& shot, const Image& title)
    {
        return shot.width == 800 && shot.height == 600 && TestSupport::Difference(shot, 0, 0, title, 0, 0, 800, 100) < 2.0;
    }

    // The life bar at the top left of the HUD: mostly red.
    bool LifeBarShown(const Image& shot)
    {
        if (shot.width < 100 || shot.height < 200)
            return false;
        int red = 0;
        for (int y = 20; y < 170; ++y)
            for (int x = 10; x < 40; ++x)
            {
                const unsigned char* p = shot.At(x, y);
                red += p[0] > 150 && p[1] < 60 && p[2] < 60;
            }
        return red > 30 * 150 / 2;
    }
}

TEST_F(PlayedGame, StartsIntoTheMenuOpensALevelAndWalksInIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const Image title = Picture("menu_title_mainmenu.png");
    ASSERT_EQ(title.width, 800);
    const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s, title); }, "menu");
    ASSERT_TRUE(MainMenuShown(menu, title)) << Log();
    EXPECT_FALSE(LifeBarShown(menu));

    // The level loads behind the menu; Escape goes over to it.
    Console("map technologymap");
    Tap("Escape");
    const auto levelShown = [&](const Image& s) { return !MainMenuShown(s, title) && LifeBarShown(s); };
    const Image level = WaitForShot(levelShown, "level");
    ASSERT_TRUE(levelShown(level)) << Log();
    EXPECT_GT(MeanBrightness(level, Whole(level)), 20.0) << "a black frame";

    // Walking forward changes the view well beyond the player's idle motion.
    const Rect view{100, 150, level.width - 200, level.height - 150};
    const Image idle = Shot();
    const double still = Difference(level, idle, view);
    const Image walked = HoldUntil("w", [&](const Image& s) { return Moved(level, s, view, still + 10.0); });
    Shot("walked");
    EXPECT_TRUE(Moved(level, walked, view, still + 10.0)) << "idle difference " << still;

    Quit();
}
