/*
 * Drives the game's menu pages, popups, purchase screen and console with keys and clicks, and
 * judges the outcome from screenshots and the log. The opening, buying and closing steps wait for
 * a visible effect, then test the returned shot again so that a wait that ended without it is
 * reported. The first OpenKickMoves loads the purchase screen's pictures and origin, which the
 * later checks and clicks share, so BuyKickMove and CloseScreen must come after it. Place and
 * Where go through Commands, which matches only log text written after its lines were typed.
 */
#include "PlayedScreens.h"

#include <chrono>
#include <regex>

namespace Played
{
    namespace
    {
        // Places on the purchase screen, from its origin: the kick page's button, the purchase button.
        constexpr int kKickButton[2] = {35, 4 + 42 + 22};
        // The punch and kick pages' buttons, lit green for the page shown.
        const Rect kPunchTab{5, 10, 60, 32};
        const Rect kKickTab{5, 52, 60, 32};
        constexpr int kPurchaseButton[2] = {75 + 60, 4 + 22};
        // Rows are 39 apart from (83, 109); the available box stands where the next owned row would.
        constexpr int kRowX = 83;
        constexpr int kRowStep = 39;
        // The box's place also tells how many moves are owned: with 2 it stands at 70 + 39 * 3 =
        // 187, with 3 at 226, and with none on the first row, 109.
        int AvailableBoxY(int ownedRows) { return 70 + kRowStep * (ownedRows + 1); }
    }

    bool PlayedScreens::MainMenuShown(const Image& shot)
    {
        // Kept after the first load, since a wait asks this of shot after shot.
        if (mainMenu.rgb.empty())
            mainMenu = Picture("menu_title_mainmenu.png");
        return PageShown(shot, mainMenu);
    }

    // Its failures are not fatal: the caller gets a shot even when the page did not show.
    Image PlayedScreens::WaitForPage(const std::string& picture, const std::string& stage)
    {
        const Image page = Picture(picture);
        EXPECT_EQ(page.width, kMenuWidth) << picture;
        const Image shot = WaitForShot([&](const Image& s) { return PageShown(s, page); }, stage);
        EXPECT_TRUE(PageShown(shot, page)) << picture << " did not show\n" << Log();
        return shot;
    }

    bool PlayedScreens::PopupShown(const Image& shot, const Image& popup)
    {
        const Rect at = Centred(popup);
        // The strip covers y 10 to 70 of the popup, above the name field at 84, so typing a name
        // does not change the match.
        return PictureDifference(shot, popup, at.x, at.y, Rect{20, 10, popup.width - 40, 60}) < 4.0;
    }

    Image PlayedScreens::WaitForPopup(const std::string& picture, const std::string& stage, double seconds)
    {
        const Image popup = Picture(picture);
        const Image shot = WaitForShot([&](const Image& s) { return PopupShown(s, popup); }, stage, seconds);
        EXPECT_TRUE(PopupShown(shot, popup)) << picture << " did not show\n" << Log();
        return shot;
    }

    void PlayedScreens::ClickOn(int x, int y)
    {
        MoveMouse(x, y);
        Click();
    }

    void PlayedScreens::LoadScreenPictures()
    {
        background = Picture("upgrade_background.png");
        available = Picture("upgrade_available.png");
        ASSERT_GT(background.width, 0);
        ASSERT_GT(available.width, 0);
        // Set only once both pictures have loaded, because a failed ASSERT returns first.
        origin = Centred(background);
    }

    bool PlayedScreens::AvailableBoxBelow(const Image& shot, int ownedRows)
    {
        return PictureDifference(shot, available, origin.x + 75, origin.y + AvailableBoxY(ownedRows),
                                 Rect{0, 0, available.width, available.height}) < 6.0;
    }

    void PlayedScreens::ClickScreen(const int (&at)[2]) { ClickOn(origin.x + at[0], origin.y + at[1]); }

    bool PlayedScreens::ScreenShown(const Image& shot)
    {
        return PictureDifference(shot, background, origin.x, origin.y, Rect{80, 480, 600, 70}) < 6.0;
    }

    Image PlayedScreens::OpenKickMoves(int ownedKicks, const std::string& stage)
    {
        if (background.rgb.empty())
            LoadScreenPictures();
        Tap("p");
        const Image shown = WaitForShot([&](const Image& s) { return ScreenShown(s); });
        EXPECT_TRUE(ScreenShown(shown)) << "the purchase screen did not open";
        ClickScreen(kKickButton);
        // The punch page, shown first, may own as many moves: the kick page is told by its button.
        const auto at = [&](const Rect& r) { return Rect{origin.x + r.x, origin.y + r.y, r.width, r.height}; };
        // Each button has 60 * 32 = 1920 pixels; asking for one lit and the other unlit rules out
        // a shot from before the switch.
        const auto kickPage = [&](const Image& s) {
            return GreenPixels(s, at(kKickTab)) > 500 && GreenPixels(s, at(kPunchTab)) < 50;
        };
        const Image kicks =
            WaitForShot([&](const Image& s) { return kickPage(s) && AvailableBoxBelow(s, ownedKicks); }, stage);
        EXPECT_TRUE(kickPage(kicks)) << "the kick page did not show";
        EXPECT_TRUE(AvailableBoxBelow(kicks, ownedKicks)) << ownedKicks << " owned kick moves expected";
        return kicks;
    }

    Image PlayedScreens::BuyKickMove(int ownedKicks, int row, const std::string& stage)
    {
        // Rows count from 0 and start one step below the box's top: with 2 owned, row 1 is clicked
        // at 187 + 39 * 2 + 10 = 275 below the origin.
        ClickOn(origin.x + kRowX + 20, origin.y + AvailableBoxY(ownedKicks) + kRowStep * (row + 1) + 10);
        ClickScreen(kPurchaseButton);
        const Image bought = WaitForShot([&](const Image& s) { return AvailableBoxBelow(s, ownedKicks + 1); }, stage);
        EXPECT_TRUE(AvailableBoxBelow(bought, ownedKicks + 1)) << "the bought move is not among the owned ones";
        return bought;
    }

    void PlayedScreens::CloseScreen()
    {
        Tap("Escape");
        EXPECT_FALSE(ScreenShown(WaitForShot([&](const Image& s) { return !ScreenShown(s); })));
    }

    // Compares each shot with the one before it, not with the first, until two in a row differ by
    // less than 1.0 within the area. On a failure it still returns the newest shot.
    Image PlayedScreens::Settled(const Rect& area, const std::string& stage)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        Image before = Shot();
        for (;;)
        {
            // Waits for steps of the game rather than for time, so two shots of the same frame are
            // not taken for a view at rest.
            if (!WaitForSteps(kSettleSteps))
            {
                ADD_FAILURE() << "the game ran no frames for " << stage << "\n" << Log();
                break;
            }
            const Image after = Shot();
            const bool still = !before.rgb.empty() && !after.rgb.empty() && Difference(before, after, area) < 1.0;
            before = after;
            if (still)
                break;
            if (std::chrono::steady_clock::now() > end)
            {
                ADD_FAILURE() << "the view did not settle for " << stage;
                break;
            }
        }
        if (!before.rgb.empty())
            SaveLastShot(stage);
        return before;
    }

    void PlayedScreens::Command(const std::string& line, const std::string& said) { Commands({line}, said); }

    void PlayedScreens::Commands(const std::vector<std::string>& lines, const std::string& said)
    {
        // Taken before typing: a repeated setpos logs the same line again, and the earlier one
        // must not count as the answer.
        const size_t mark = Mark();
        Console(lines);
        if (!said.empty())
        {
            ASSERT_TRUE(WaitForLog(said, mark)) << Log();
        }
        // A console still down would cover part of the next shot.
        const auto closed = [](const Image& s) { return !ConsoleDown(s); };
        ASSERT_TRUE(closed(WaitForShot(closed))) << "the console stayed down";
    }

    void PlayedScreens::Place(const std::string& where, const std::string& said)
    {
        // The line's end keeps a longer number from matching, as yaw 31 would match the start of
        // yaw 315.
        Command("setpos " + where, "player at " + said + "\n");
    }

    std::ostream& operator<<(std::ostream& out, const Spot& s)
    {
        return out << "(" << s.x << ", " << s.y << ", " << s.z << ") yaw " << s.yaw;
    }

    Spot PlayedScreens::Where()
    {
        static const std::regex said("player at (\\S+) (\\S+) (\\S+) yaw (\\S+)\n");
        const size_t mark = Mark();
        Command("setpos", "player at ");
        Spot spot;
        std::smatch m;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        std::string log;
        // The line is written whole; its end may reach the log a moment after its start.
        while (!std::regex_search(log = Log().substr(mark), m, said) && Running() &&
               std::chrono::steady_clock::now() < end)
            WaitForLog("\n", mark + log.size());
        EXPECT_TRUE(std::regex_search(log, m, said)) << log;
        // The whole match and its four groups make 5; without a match the spot keeps its initial
        // values.
        if (m.size() == 5)
            spot = {std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[4])};
        return spot;
    }
}
