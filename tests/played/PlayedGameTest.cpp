// The game started as a player starts it: the title, the main menu, a level opened through the
// console and shown with its HUD, the player walking in it, and the console's quit.
#include "Screens.h"

using namespace Played;

TEST_F(PlayedGame, StartsIntoTheMenuOpensALevelAndWalksInIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const Image title = Picture("menu_title_mainmenu.png");
    ASSERT_EQ(title.width, kMenuWidth);
    const Image menu = WaitForShot([&](const Image& s) { return PageShown(s, title); }, "menu");
    ASSERT_TRUE(PageShown(menu, title)) << Log();
    EXPECT_FALSE(LifeBarShown(menu));

    // The level loads behind the menu; Escape goes over to it.
    Console("map technologymap");
    Tap("Escape");
    const auto levelShown = [&](const Image& s) { return !PageShown(s, title) && LifeBarShown(s); };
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
