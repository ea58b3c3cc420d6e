// The played game with the steps a player takes through its screens: menu pages and popups
// waited for by their pictures, buttons clicked, the purchase screen's kick moves, the player put
// somewhere through the console.
#pragma once

#include "PlayedGame.h"
#include "Screens.h"

#include <ostream>

namespace Played
{
    // Where the player stands and which way she faces, as the game says it.
    struct Spot
    {
        float x = 0, y = 0, z = 0, yaw = 0;
    };
    std::ostream& operator<<(std::ostream& out, const Spot& s);

    class PlayedScreens : public PlayedGame
    {
    protected:
        // The main menu is up (its page picture "menu_title_mainmenu.png").
        bool MainMenuShown(const Image& shot);
        // Waits for the page of the picture; the last shot, saved under stage.
        Image WaitForPage(const std::string& picture, const std::string& stage);
        // A popup is up: its title part above the buttons (the name field and the buttons change).
        bool PopupShown(const Image& shot, const Image& popup);
        Image WaitForPopup(const std::string& picture, const std::string& stage, double seconds = kWait);
        // Moves the pointer first, so the press and release land on the same spot.
        void ClickOn(int x, int y);

        // The purchase screen's pictures and its origin on the menu's display (read by the first
        // OpenKickMoves).
        void LoadScreenPictures();
        // The box of buyable moves stands below the given number of owned rows (its own picture at
        // its place).
        bool AvailableBoxBelow(const Image& shot, int ownedRows);
        // A place on the screen, from its origin.
        void ClickScreen(const int (&at)[2]);
        // The screen's background, below every row.
        bool ScreenShown(const Image& shot);
        // Opens the screen with its key and shows the kick moves, of which ownedKicks are owned.
        Image OpenKickMoves(int ownedKicks, const std::string& stage);
        // Buys the kick move in the given buyable row (0 the first) of the kick page showing
        // ownedKicks owned moves; the shot after, saved under stage.
        Image BuyKickMove(int ownedKicks, int row, const std::string& stage);
        // Closes the screen with Escape and expects it gone.
        void CloseScreen();

        // The second of two shots that hardly differ in the rectangle though the game ran half a
        // second of its own time between them (what moved there has stopped, not just moved little
        // between two quick shots), saved under stage.
        static constexpr unsigned kSettleSteps = TestSupport::GameClock::kStepsPerSecond / 2;
        Image Settled(const Rect& area, const std::string& stage);
        // Runs the console line and waits for the log to say what follows it (when said is not
        // empty) and for the console to be gone, so that the next keys reach the game.
        void Command(const std::string& line, const std::string& said);
        // The same for lines run in one console session.
        void Commands(const std::vector<std::string>& lines, const std::string& said);
        // Puts the player there through the console ("x y z yaw") and waits for the game to say so
        // (said: as the game writes it after "player at").
        void Place(const std::string& where, const std::string& said);
        // Where the player is, as the game says it ("setpos" without arguments).
        Spot Where();

        Image mainMenu, background, available;
        Rect origin;
    };
}
