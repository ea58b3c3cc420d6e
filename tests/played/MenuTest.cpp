// The menus as a player uses them: an account made by typing its name, Continue into the
// technology map, a move bought on the purchase screen with experience, and the level started
// again, whose player the account gives the move.
#include "PlayedGame.h"

using namespace Played;

namespace
{
    // The menu and the purchase screen are laid out on the menu's 800 x 600 display.
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;

    // Where a picture of that size stands centred on the display.
    Rect Centred(const Image& picture)
    {
        return Rect{(kWidth - picture.width) / 2, (kHeight - picture.height) / 2, picture.width, picture.height};
    }

    // The picture's own rectangle at (x, y) in the shot, as its pixels over black.
    double PictureDifference(const Image& shot, const Image& picture, int x, int y, const Rect& part)
    {
        return TestSupport::Difference(shot, x + part.x, y + part.y, picture, part.x, part.y, part.width, part.height);
    }

    // Pure red text, as the selected account slot is written.
    int RedPixels(const Image& shot, const Rect& area)
    {
        int red = 0;
        for (int y = area.y; y < area.y + area.height && y < shot.height; ++y)
            for (int x = area.x; x < area.x + area.width && x < shot.width; ++x)
            {
                const unsigned char* p = shot.At(x, y);
                red += p[0] > 180 && p[1] < 70 && p[2] < 70;
            }
        return red;
    }

    // The HUD's life bar at the top left: mostly red.
    bool LifeBarShown(const Image& shot) { return RedPixels(shot, Rect{10, 20, 30, 150}) > 30 * 150 / 2; }

    // Places on the account page and the purchase screen (window pixels; the screen's from its origin).
    constexpr int kPlayGame[2] = {64 + 60, 234 + 25};
    constexpr int kNew[2] = {50 + 60, 206 + 25};
    constexpr int kContinue[2] = {50 + 60, 122 + 25};
    const Rect kFirstSlot{228 + 20, 125 + 10, 500, 75};
    constexpr int kKickButton[2] = {35, 4 + 42 + 22};
    constexpr int kPurchaseButton[2] = {75 + 60, 4 + 22};
    // Rows are 39 apart from (83, 109); the available box stands where the next owned row would.
    constexpr int kRowX = 83;
    constexpr int kRowStep = 39;
    // The typed name's place in the name-entry popup.
    const Rect kNameField{170, 84, 200, 26};
    int AvailableBoxY(int ownedRows) { return 70 + kRowStep * (ownedRows + 1); }

    class MenuPlay : public PlayedGame
    {
    protected:
        // A page of the menu is up: its title strip, unscaled.
        bool PageShown(const Image& shot, const Image& page)
        {
            return shot.width == kWidth && shot.height == kHeight &&
                   PictureDifference(shot, page, 0, 0, Rect{0, 0, kWidth, 100}) < 2.0;
        }
        Image WaitForPage(const std::string& picture, const std::string& stage)
        {
            const Image page = Picture(picture);
            EXPECT_EQ(page.width, kWidth) << picture;
            const Image shot = WaitForShot([&](const Image& s) { return PageShown(s, page); }, stage);
            EXPECT_TRUE(PageShown(shot, page)) << picture << " did not show\n" << Log();
            return shot;
        }
        // A popup is up: its title part above the buttons (the name field and the buttons change).
        bool PopupShown(const Image& shot, const Image& popup)
        {
            const Rect at = Centred(popup);
            return PictureDifference(shot, popup, at.x, at.y, Rect{20, 10, popup.width - 40, 60}) < 4.0;
        }
        Image WaitForPopup(const std::string& picture, const std::string& stage, double seconds = kWait)
        {
            const Image popup = Picture(picture);
            const Image shot = WaitForShot([&](const Image& s) { return PopupShown(s, popup); }, stage, seconds);
            EXPECT_TRUE(PopupShown(shot, popup)) << picture << " did not show\n" << Log();
            return shot;
        }
        // Moves the pointer first, so the press and release land on the same spot.
        void ClickOn(int x, int y)
        {
            MoveMouse(x, y);
            Click();
        }

        // The purchase screen's origin and whether its box of buyable moves stands below the given
        // number of owned rows (the box's own picture at its place).
        void LoadScreenPictures()
        {
            background = Picture("upgrade_background.png");
            available = Picture("upgrade_available.png");
            ASSERT_GT(background.width, 0);
            ASSERT_GT(available.width, 0);
            origin = Centred(background);
        }
        bool AvailableBoxBelow(const Image& shot, int ownedRows)
        {
            return PictureDifference(shot, available, origin.x + 75, origin.y + AvailableBoxY(ownedRows),
                                     Rect{0, 0, available.width, available.height}) < 6.0;
        }
        void ClickScreen(const int (&at)[2]) { ClickOn(origin.x + at[0], origin.y + at[1]); }
        // The screen's background, below every row.
        bool ScreenShown(const Image& shot)
        {
            return PictureDifference(shot, background, origin.x, origin.y, Rect{80, 480, 600, 70}) < 6.0;
        }
        // Opens the screen with its key and shows the kick moves.
        Image OpenKickMoves(int ownedKicks, const std::string& stage)
        {
            Tap("p");
            const Image shown = WaitForShot([&](const Image& s) { return ScreenShown(s); });
            EXPECT_TRUE(ScreenShown(shown)) << "the purchase screen did not open";
            ClickScreen(kKickButton);
            const Image kicks = WaitForShot([&](const Image& s) { return AvailableBoxBelow(s, ownedKicks); }, stage);
            EXPECT_TRUE(AvailableBoxBelow(kicks, ownedKicks)) << ownedKicks << " owned kick moves expected";
            return kicks;
        }

        Image background, available;
        Rect origin;
    };
}

TEST_F(MenuPlay, ATypedAccountBuysAMoveThatItsNextPlayerOwns)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadScreenPictures());
    WaitForPage("menu_title_mainmenu.png", "menu");

    // Play Game, New, a typed name, Enter: the first slot shows the account, selected in red.
    ClickOn(kPlayGame[0], kPlayGame[1]);
    const Image accounts = WaitForPage("menu_title_game.png", "accounts");
    EXPECT_LT(RedPixels(accounts, kFirstSlot), 20) << "no slot is selected yet";
    ClickOn(kNew[0], kNew[1]);
    const Image namePopup = Picture("menu_enter_name.png");
    const Rect at = Centred(namePopup);
    const Rect field{at.x + kNameField.x, at.y + kNameField.y, kNameField.width, kNameField.height};
    const auto nameWritten = [&](const Image& s) {
        return TestSupport::BrightPixels(s, field.x, field.y, field.width, field.height);
    };
    EXPECT_GT(nameWritten(WaitForPopup("menu_enter_name.png", "name-popup")), 20) << "\"Player\" is not offered";
    // Backspace empties the offered "Player"; the typed name shows in its place.
    for (int i = 0; i < 6; ++i)
        Tap("BackSpace");
    EXPECT_EQ(nameWritten(WaitForShot([&](const Image& s) { return nameWritten(s) == 0; })), 0);
    Type("Rin 42");
    EXPECT_GT(nameWritten(WaitForShot([&](const Image& s) { return nameWritten(s) > 20; }, "name-typed")), 20);
    Tap("Return");
    const auto accountShown = [&](const Image& s) {
        return !PopupShown(s, namePopup) && RedPixels(s, kFirstSlot) > 200;
    };
    const Image made = WaitForShot(accountShown, "account");
    ASSERT_TRUE(accountShown(made)) << "the new account is not shown in the first slot";

    // Continue closes the menu back to the user's display and starts the technology map with the
    // account: the HUD over the level.
    size_t mark = Mark();
    ClickOn(kContinue[0], kContinue[1]);
    ASSERT_TRUE(WaitForLog("Applying changes to the graphics device", mark)) << Log();
    const Image level = WaitForShot(LifeBarShown, "level");
    ASSERT_TRUE(LifeBarShown(level)) << Log();

    // Experience to spend; Roundhouse (500) costs all of it. Two kick moves are owned at the start.
    mark = Mark();
    Console("addxp 500");
    ASSERT_TRUE(WaitForLog("player xp 500, 500 unspent", mark)) << Log();
    OpenKickMoves(2, "kick-moves");
    // The second buyable kick row, then the purchase button.
    const int roundhouseY = AvailableBoxY(2) + kRowStep * 2 + 10;
    ClickOn(origin.x + kRowX + 20, origin.y + roundhouseY);
    ClickScreen(kPurchaseButton);
    const Image bought = WaitForShot([&](const Image& s) { return AvailableBoxBelow(s, 3); }, "bought");
    EXPECT_TRUE(AvailableBoxBelow(bought, 3)) << "the bought move is not among the owned ones";
    Tap("Escape");
    EXPECT_FALSE(ScreenShown(WaitForShot([&](const Image& s) { return !ScreenShown(s); })));

    // The level started again: the account's new player owns the move without paying again.
    mark = Mark();
    Console("map technologymap");
    Console("setpos 200 320 40");
    ASSERT_TRUE(WaitForLog("player at 200 320 40", mark)) << Log();
    OpenKickMoves(3, "kept");
    Tap("Escape");
    EXPECT_FALSE(ScreenShown(WaitForShot([&](const Image& s) { return !ScreenShown(s); })));

    Quit();
}
