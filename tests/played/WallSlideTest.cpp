// Walking along a wall as a player does: in technologymap's first corridor she strafes onto its
// left wall, turns the mouse a few pixels into it (or away) and walks on to the corridor's end.
#include "PlayedScreens.h"

#include <string>

using namespace Played;

namespace
{
    // In the corridor (x 640 to 1280, y 256 to 384), two units short of where the world keeps her
    // from its left wall, facing east along it.
    const char* const kBesideTheLeftWall = "700 366 33 0";
    const char* const kBesideTheLeftWallSaid = "700 366 33 yaw 0";

    // The band across the top of the view: the corridor's lit ceiling near its start (a mean of
    // about 80); its far part, with the end wall a few steps ahead, lies unlit (about 20).
    const Rect kTopBand{200, 40, 400, 60};
    bool BeforeTheEndWall(const Image& shot) { return MeanBrightness(shot, kTopBand) < 30.0; }

    class WallSlide : public PlayedScreens
    {
    };
}

TEST_F(WallSlide, AWalkAlongAWallSheTouchesGoesOnToTheCorridorsEndAtShallowAnglesIntoIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();
    Console("map technologymap");
    Tap("Escape");
    const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
    ASSERT_TRUE(levelShown(WaitForShot(levelShown, "level"))) << Log();

    // Pixels of mouse turn to the left (into the wall; a quarter turn is 322), or to the right.
    for (int intoTheWall : {0, 1, 3, 5, 7, 10, -3})
    {
        const std::string name = "turned-" + std::to_string(intoTheWall);
        ASSERT_NO_FATAL_FAILURE(Place(kBesideTheLeftWall, kBesideTheLeftWallSaid));
        Hold("a", 1.0);
        const Image atTheWall = Shot(name + "-at-the-wall");
        EXPECT_FALSE(BeforeTheEndWall(atTheWall)) << name << ": " << MeanBrightness(atTheWall, kTopBand);
        TurnMouse(-intoTheWall, 0);
        const Image walked = HoldUntil("w", BeforeTheEndWall);
        Shot(name + "-walked");
        EXPECT_TRUE(BeforeTheEndWall(walked)) << name << ": stuck, the top of the view "
                                              << MeanBrightness(walked, kTopBand);
    }

    Quit();
}
