// A key held in the level and let go while the menu or the purchase screen has the input: once the
// screen is closed again she stands, as nothing is held. Where she is comes from the game's own
// words ("player at ...").
#include "PlayedScreens.h"

#include <cmath>
#include <string>

using namespace Played;

namespace
{
    // At the start of technologymap's first corridor (x 640 to 1280, y 256 to 384), facing east
    // along it: walking on, she goes the corridor's length before its end wall stops her.
    const char* const kCorridorStart = "660 320 33 0";
    const char* const kCorridorStartSaid = "660 320 33 yaw 0";

    struct Screen
    {
        const char* name;
        const char* key;   // opens and closes it
    };

    class HeldKey : public PlayedScreens
    {
    protected:
        void OpenLevel()
        {
            ASSERT_NO_FATAL_FAILURE(Start());
            ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();
            Console("map technologymap");
            Tap("Escape");
            ASSERT_TRUE(WaitForPointer(false)) << "the menu did not close";
        }

        // W held in the level, the screen opened, W let go there, the screen closed: where she is
        // then, and a little later.
        void LetGoOnTheScreen(const Screen& screen, Spot& closed, Spot& later)
        {
            ASSERT_NO_FATAL_FAILURE(Place(kCorridorStart, kCorridorStartSaid));
            KeyDown("w");
            ASSERT_TRUE(WaitForSteps(15)) << Log();
            Tap(screen.key);
            ASSERT_TRUE(WaitForPointer(true)) << screen.name << " did not open";
            Shot(std::string(screen.name) + "-open");
            KeyUp("w");
            Tap(screen.key);
            ASSERT_TRUE(WaitForPointer(false)) << screen.name << " did not close";
            closed = Where();
            ASSERT_TRUE(WaitForSteps(50)) << Log();
            later = Where();
            Shot(std::string(screen.name) + "-closed");
        }
    };

    double Distance(const Spot& a, const Spot& b) { return std::hypot(a.x - b.x, a.y - b.y); }
}

TEST_F(HeldKey, AKeyLetGoWhileTheMenuOrThePurchaseScreenIsUpLeavesHerStandingOnceItCloses)
{
    ASSERT_NO_FATAL_FAILURE(OpenLevel());
    const Screen screens[] = {{"menu", "Escape"}, {"purchase-screen", "p"}};
    for (const Screen& screen : screens)
    {
        Spot closed, later;
        ASSERT_NO_FATAL_FAILURE(LetGoOnTheScreen(screen, closed, later));
        EXPECT_GT(closed.x, 662.0f) << screen.name << ": she did not walk before the screen opened";
        EXPECT_LT(Distance(closed, later), 1.0) << screen.name << ": she walked on from " << closed << " to " << later;
    }
    Quit();
}
