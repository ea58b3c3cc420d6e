// A fight played as a person plays it: in technologymap the player steps into the arena's spawn
// trigger, the group spawns, comes at the player and attacks, and the player punches, kicks,
// chains a combo and enters special moves by their command motions, and they land.
#include "Blows.h"
#include "PlayedGame.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

using namespace Played;

namespace
{
    // The arena's spawn trigger, and its north-west corner facing south: there the fighters can
    // reach only the ring slots east and south of the player, so one attacker comes from the
    // front; the walls behind and to the right stop the steps of the motions.
    const char* const kIntoTrigger = "setpos 1216 960 40 90";
    const char* const kCorner = "setpos 1060 1500 40 270";

    // Rows of the life bar at the top left that are mostly red: its filled height.
    int LifeRows(const Image& shot)
    {
        if (shot.width < 100 || shot.height < 200)
            return -1;
        int rows = 0;
        for (int y = 0; y < 200; ++y)
        {
            int red = 0;
            for (int x = 10; x < 40; ++x)
            {
                const unsigned char* p = shot.At(x, y);
                red += p[0] > 150 && p[1] < 60 && p[2] < 60;
            }
            rows += red > 15;
        }
        return rows;
    }

    // The main menu is up: its window with the page's title strip.
    bool MainMenuShown(const Image& shot, const Image& title)
    {
        return shot.width == 800 && shot.height == 600 &&
               TestSupport::Difference(shot, 0, 0, title, 0, 0, 800, 100) < 2.0;
    }
}

class Fight : public PlayedGame
{
protected:
    // Keys and buttons in one xdotool run.
    void Keys(const std::string& keys) { EngineE2e::RunCommand("xdotool " + keys); }
};

TEST_F(Fight, FightersComeAtThePlayerWhoLandsPunchesKicksAComboAndASpecialMove)
{
    // The fighters' blows land on nothing ("oekfend"), so the player stays where it is put.
    ASSERT_NO_FATAL_FAILURE(Start({"/map", "technologymap", "/oekfend", "1"}));
    const Image title = Picture("menu_title_mainmenu.png");
    ASSERT_EQ(title.width, 800);
    const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s, title); });
    ASSERT_TRUE(MainMenuShown(menu, title)) << Log();
    Tap("Escape");
    // The pointer over the window, where the buttons reach the game.
    MoveMouse(400, 300);
    const Image start = WaitForShot([](const Image& s) { return LifeRows(s) > 100; }, "level");
    ASSERT_GT(LifeRows(start), 100) << Log();

    // Into the trigger: the group spawns, comes at the player and attacks; then into the corner.
    // One console session for both places (each toggle of the console is a key a loaded machine
    // may miss); the level runs on while it is open.
    size_t mark = Mark();
    Tap("grave");
    Type(kIntoTrigger);
    Tap("Return");
    ASSERT_TRUE(WaitForLog("player at 1216 960 40 yaw 90", mark)) << Log();
    ASSERT_TRUE(WaitForLog("StateTransition: Idle     to     ", mark)) << Log();
    EXPECT_EQ(Log().find("Completed: ", mark), std::string::npos) << "the player had not attacked yet";
    EXPECT_EQ(Log().find("Hit: fighter ", mark), std::string::npos) << "the fighters' blows land on nothing";
    Shot("attacked");
    mark = Mark();
    Type(kCorner);
    Tap("Return");
    ASSERT_TRUE(WaitForLog("player at 1060 1500 40 yaw 270", mark)) << Log();
    Tap("grave");
    const size_t fight = mark;

    // Each move in turn until a punch, a kick, a special move and a combo have landed and both
    // special motions and the kick have been entered.
    const auto done = [](const Blows& b) {
        return b.attacks.count("Jab") && (b.attacks.count("Snap Kick") || b.attacks.count("Side Kick")) &&
               (b.attacks.count("Reverse") || b.attacks.count("Side Kick")) && b.longestCombo >= 2 &&
               b.completed.count("Reverse") && b.completed.count("Side Kick") && b.completed.count("Snap Kick");
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(2.0 * kWait);
    size_t round = 0;
    while (!done(PlayersBlows(Log(), fight)) && Running() && std::chrono::steady_clock::now() < end)
    {
        const Move& move = kMoves[round % std::size(kMoves)];
        const size_t before = Mark();
        Keys(move.keys);
        // The move is under way before the next one (a motion a loaded machine lost is not).
        WaitForLog("Completed: ", before, 3.0);
        if (round < 5)
            Shot("strike-" + std::to_string(round));
        ++round;
    }
    const std::string log = Log();
    const Blows blows = PlayersBlows(log, fight);
    EXPECT_TRUE(done(blows)) << round << " rounds\n" << log.substr(fight);
    EXPECT_TRUE(blows.attacks.count("Jab")) << "a punch landed";
    EXPECT_GE(blows.longestCombo, 2) << "a combo";
    EXPECT_NE(log.find("Completed: Reverse", fight), std::string::npos) << "down, down-forward, forward and punch";
    EXPECT_NE(log.find("Completed: Side Kick", fight), std::string::npos) << "down, down-forward, forward and kick";
    EXPECT_NE(log.find("Completed: Snap Kick", fight), std::string::npos) << "the kick button";
    EXPECT_NE(log.find("StateTransition: Jab     to     ", fight), std::string::npos) << "a chain from the jab";
    Shot("fought");

    Quit();
}
