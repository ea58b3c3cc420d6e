// technologymap played through its movers: the gate that its trigger shuts behind the player, the
// hall door that opens when walked into, the platform ridden up to the upper ledge and the level's
// end reached from it. The player is put before each of them with the console's "setpos".
#include "Screens.h"

#include <algorithm>

using namespace Played;

namespace
{
    // The main menu is up: its 800 x 600 window with the page's title strip, unscaled.
    bool MenuUp(const Image& shot, const Image& title)
    {
        return shot.width == 800 && shot.height == 600 && TestSupport::Difference(shot, 0, 0, title, 0, 0, 800, 100) < 2.0;
    }

    // The doorway in front of a player put 80 units before a door, above the player's head.
    const Rect kDoorway{200, 110, 400, 170};
    // The mean difference there between a door shut and open.
    constexpr double kDoorChange = 12.0;
}

class LevelTest : public PlayedGame
{
protected:
    // The first of two shots in a row that hardly differ in the rectangle (what moved there has
    // stopped), saved under stage.
    Image Settled(const Rect& area, const std::string& stage)
    {
        Image previous;
        return WaitForShot(
            [&](const Image& s) {
                const bool still = !previous.rgb.empty() && Difference(previous, s, area) < 1.0;
                previous = s;
                return still;
            },
            stage);
    }

    // Puts the player there through the console and waits for the game to say so.
    void Place(const std::string& where, const std::string& said)
    {
        const size_t mark = Mark();
        Console("setpos " + where);
        ASSERT_TRUE(WaitForLog("player at " + said + "\n", mark)) << Log();
        const auto closed = [](const Image& s) { return !ConsoleDown(s); };
        ASSERT_TRUE(closed(WaitForShot(closed))) << "the console stayed down";
    }
};

TEST_F(LevelTest, TheGateItsTriggerTheHallDoorThePlatformAndTheLevelEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start({"/map", "technologymap"}));
    const Image title = Picture("menu_title_mainmenu.png");
    ASSERT_EQ(title.width, 800);
    ASSERT_TRUE(MenuUp(WaitForShot([&](const Image& s) { return MenuUp(s, title); }), title)) << Log();
    // Escape goes over to the level, loaded behind the menu.
    Tap("Escape");
    const auto inLevel = [&](const Image& s) { return s.width == 800 && !MenuUp(s, title); };
    ASSERT_TRUE(inLevel(WaitForShot(inLevel, "level"))) << Log();

    // The gate (x 640 to 656) opens when the level starts; its trigger lies beyond it (x 720 to 784).
    ASSERT_NO_FATAL_FAILURE(Place("560 320 40 0", "560 320 40 yaw 0"));
    const Image open = Settled(kDoorway, "gate-open");
    // Through the gate into its trigger and on: the gate shuts behind, for good.
    Hold("w", 1.3);
    ASSERT_NO_FATAL_FAILURE(Place("560 320 40 0", "560 320 40 yaw 0"));
    const auto shutAgain = [&](const Image& s) { return Moved(open, s, kDoorway, kDoorChange); };
    const Image shut = WaitForShot(shutAgain, "gate-shut");
    EXPECT_TRUE(shutAgain(shut)) << "doorway difference " << Difference(open, shut, kDoorway);
    EXPECT_LT(MeanBrightness(shut, kDoorway), MeanBrightness(open, kDoorway)) << "the dark gate";

    // The hall door (y 640 to 656) slides aside when the player walks into it.
    ASSERT_NO_FATAL_FAILURE(Place("1216 560 40 90", "1216 560 40 yaw 90"));
    const Image hallShut = Settled(kDoorway, "hall-shut");
    Hold("w", 0.4);
    const auto hallOpens = [&](const Image& s) { return Moved(hallShut, s, kDoorway, kDoorChange); };
    const Image hallOpen = WaitForShot(hallOpens, "hall-open");
    EXPECT_TRUE(hallOpens(hallOpen)) << "doorway difference " << Difference(hallShut, hallOpen, kDoorway);
    EXPECT_GT(MeanBrightness(hallOpen, kDoorway), MeanBrightness(hallShut, kDoorway)) << "the room beyond";

    // The platform (top at z 336) rises 256 to the upper ledge (z 592), where the level's end
    // lies (y 2736 on): held forward, the player is carried up against the ledge's face and
    // walks onto it at the top. The ledge cannot be reached otherwise.
    ASSERT_NO_FATAL_FAILURE(Place("576 2640 400 90", "576 2640 400 yaw 90"));
    const Image below = Shot("platform-below");
    EXPECT_FALSE(MessageShown(below));
    const Image end = HoldUntil("w", MessageShown);
    Shot("level-end");
    EXPECT_TRUE(MessageShown(end)) << "strokes in the message band " << ShortWhiteRuns(end, kMessageBand)
                                   << ", above " << ShortWhiteRuns(end, kAboveMessage);
    EXPECT_GT(Difference(below, end, Whole(end)), 10.0) << "the view from the ledge";

    Quit();
}
