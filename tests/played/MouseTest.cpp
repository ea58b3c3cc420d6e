// The mouse in a level as a player uses it: the view turns as far as the mouse moves, never stopping
// at the window's edge, and the pointer is free again for the menu and for another window.
#include "PlayedScreens.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

extern char** environ;

using namespace Played;

namespace
{
    // The Settings button of the main menu, in the menu's coordinates.
    constexpr int kSettings[2] = {350, 292};

    // The share of the rectangle's blocks (40 x 45 pixels) whose pixels differ by more than 2 per
    // channel on the mean: a turn changes nearly all of them, the level's own motion (a door, the
    // player's breath) a few.
    double ChangedShare(const Image& a, const Image& b, const Rect& area)
    {
        constexpr int kBlockWidth = 40, kBlockHeight = 45;
        int blocks = 0, changed = 0;
        for (int y = area.y; y + kBlockHeight <= area.y + area.height; y += kBlockHeight)
            for (int x = area.x; x + kBlockWidth <= area.x + area.width; x += kBlockWidth)
            {
                ++blocks;
                changed += Difference(a, b, Rect{x, y, kBlockWidth, kBlockHeight}) > 2.0;
            }
        return blocks ? static_cast<double>(changed) / blocks : 0.0;
    }

    // Another program's window on the display, activated over the game's.
    class OtherWindow
    {
    public:
        OtherWindow()
        {
            const char* argv[] = {"xmessage", "-title", kTitle, "another window", nullptr};
            if (posix_spawnp(&m_pid, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
                m_pid = 0;
        }
        ~OtherWindow()
        {
            if (m_pid > 0)
            {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, nullptr, 0);
            }
        }
        OtherWindow(const OtherWindow&) = delete;
        OtherWindow& operator=(const OtherWindow&) = delete;

        // Gives the window the input focus once it is there.
        bool Focus()
        {
            if (m_pid <= 0)
                return false;
            const std::string id = EngineE2e::RunCommand(std::string("timeout 60 xdotool search --sync --name '^") + kTitle + "$' | head -n 1");
            return !id.empty() && std::system(("xdotool windowfocus --sync " + id).c_str()) == 0;
        }

    private:
        static constexpr const char* kTitle = "vandrel-test-other-window";
        pid_t m_pid = 0;
    };

    // A number of xdotool's shell output ("X=12\nY=34\n..."), -1 when it is missing.
    int ShellValue(const std::string& text, const std::string& name)
    {
        const size_t at = text.find(name + "=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
    }

    class Mouse : public PlayedScreens
    {
    protected:
        // A turn changes more than this share of the view's blocks; the same view, less than kSame.
        static constexpr double kTurned = 0.5;
        static constexpr double kSame = 0.3;

        // The view below the HUD, where turning shows.
        Rect view;

        // The technology map behind the menu, the menu closed with Escape; the view once it stands
        // still.
        Image OpenLevel()
        {
            const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s); }, "menu");
            EXPECT_TRUE(MainMenuShown(menu)) << Log();
            Console("map technologymap");
            Tap("Escape");
            const Image level = WaitForShot([&](const Image& s) { return LevelShown(s); });
            EXPECT_TRUE(LevelShown(level)) << Log();
            view = Rect{100, 150, level.width - 200, level.height - 150};
            return Settled(view, "level");
        }

        bool LevelShown(const Image& shot) { return !MainMenuShown(shot) && LifeBarShown(shot); }

        // The pointer stands in the middle of the game's window (where a freed pointer shows), read
        // without moving it; where it is, for the failure's message.
        bool PointerInTheMiddle(std::string* where)
        {
            const std::string at = EngineE2e::RunCommand("xdotool getmouselocation --shell");
            const std::string box = EngineE2e::RunCommand("xdotool getwindowgeometry --shell " + window);
            const int x = ShellValue(at, "X"), y = ShellValue(at, "Y");
            const int middleX = ShellValue(box, "X") + ShellValue(box, "WIDTH") / 2;
            const int middleY = ShellValue(box, "Y") + ShellValue(box, "HEIGHT") / 2;
            *where = "the pointer at " + std::to_string(x) + "," + std::to_string(y) + ", the window's middle " +
                     std::to_string(middleX) + "," + std::to_string(middleY);
            return std::abs(x - middleX) <= 1 && std::abs(y - middleY) <= 1;
        }

        // Started and in the level, the pointer held there.
        void StartHeldInTheLevel()
        {
            ASSERT_NO_FATAL_FAILURE(Start());
            OpenLevel();
            ASSERT_FALSE(HasFailure());
            ASSERT_TRUE(WaitForPointer(false)) << "the pointer leaves the window in play";
        }

        // The other window takes the focus, and the game says its window is inactive.
        void FocusAway(OtherWindow& other)
        {
            const size_t mark = Mark();
            ASSERT_TRUE(other.Focus()) << "the other window did not take the focus";
            ASSERT_TRUE(WaitForLog("MainWindow deactivated", mark)) << Log();
        }

        // The game's window has the focus again, and the game says so.
        void Refocus()
        {
            const size_t mark = Mark();
            EngineE2e::RunCommand("xdotool windowfocus --sync " + window);
            ASSERT_TRUE(WaitForLog("MainWindow activated", mark)) << Log();
        }

        // Moves the mouse count times by (dx, dy), each from the settled view before: each move must
        // turn the view. The settled view after the last move.
        Image Turn(int count, int dx, int dy, Image before, const std::string& name)
        {
            for (int i = 1; i <= count; ++i)
            {
                TurnMouse(dx, dy);
                const auto turned = [&](const Image& s) { return ChangedShare(before, s, view) > kTurned; };
                if (!turned(WaitForShot(turned)))
                {
                    ADD_FAILURE() << name << ": move " << i << " of " << count << " left the view as it was";
                    break;
                }
                before = Settled(view, name + "-" + std::to_string(i));
            }
            return before;
        }

        // count moves of 80 pixels to the right, each turning the view, and as many back to the
        // left, which leave it as it was; the view after.
        Image TurnOutAndBack(int count, const Image& start, const std::string& name)
        {
            Image now = Turn(count, 80, 0, start, name + "-right");
            if (!HasFailure())
                now = Turn(count, -80, 0, now, name + "-left");
            if (!HasFailure())
            {
                EXPECT_LT(ChangedShare(start, now, view), kSame) << name << ": the turns back did not undo the turns";
            }
            return now;
        }
    };
}

TEST_F(Mouse, TurningGoesOnPastTheWindowsEdgeAndBack)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const Image start = OpenLevel();
    ASSERT_FALSE(HasFailure());

    // 20 moves of 80 pixels are twice the window's width: each turns the view, and as many back
    // leave it where it began.
    Image now = TurnOutAndBack(20, start, "turn");
    ASSERT_FALSE(HasFailure());

    // The view tilts both ways within the camera's limits, and back.
    now = Turn(4, 0, 40, now, "down");
    now = Turn(8, 0, -40, now, "up");
    now = Turn(4, 0, 40, now, "back");
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(ChangedShare(start, now, view), kSame) << "the tilts back did not undo the tilts";
    Quit();
}

TEST_F(Mouse, ThePointerIsFreeForTheMenuAndForAnotherWindow)
{
    if (!TestSupport::HaveProgram("xmessage"))
        GTEST_SKIP() << "xmessage is needed for another window";
    // In play the pointer is held inside the window. The probe's own move turns the view, so the
    // turn is measured from the view after it.
    ASSERT_NO_FATAL_FAILURE(StartHeldInTheLevel());
    const Image probed = Settled(view, "probed");
    Turn(1, 400, 0, probed, "turned");

    // Escape: the freed pointer shows in the middle of the window (read before any probe moves
    // it); the menu's pointer goes where it is put, and clicks the buttons as before the level ran.
    Tap("Escape");
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }, "menu-again"))) << Log();
    std::string where;
    EXPECT_TRUE(PointerInTheMiddle(&where)) << where;
    EXPECT_TRUE(WaitForPointer(true)) << "the menu's pointer is held in the window";
    ClickOn(kSettings[0], kSettings[1]);
    WaitForPage("menu_title_settings.png", "settings");
    ASSERT_FALSE(HasFailure());
    Tap("Escape");
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();

    // Back in the level the pointer is held again; a window activated over the game's frees it.
    Tap("Escape");
    ASSERT_TRUE(LevelShown(WaitForShot([&](const Image& s) { return LevelShown(s); }, "level-again"))) << Log();
    ASSERT_TRUE(WaitForPointer(false)) << "the pointer is not held in play again";
    {
        OtherWindow other;
        ASSERT_NO_FATAL_FAILURE(FocusAway(other));
        EXPECT_TRUE(WaitForPointer(true)) << "the pointer stays held with another window active";

        // The focus given back holds the pointer again: the view turns on past the window's edge
        // (the probe leaves the hidden pointer at the window's right edge) and back.
        ASSERT_NO_FATAL_FAILURE(Refocus());
    }
    ASSERT_TRUE(WaitForPointer(false)) << "the pointer is not held in play after the focus came back";
    TurnOutAndBack(12, Settled(view, "focused-again"), "again");
    Quit();
}

// A second copy of the program brings the running one forward while another window has the focus:
// the game calls its window active and holds the pointer before the window system's focus comes.
// Once it comes, the pointer is the mouse itself again: the view turns on past the window's edge.
TEST_F(Mouse, HeldBeforeTheFocusComesThePointerTurnsPastTheEdgeOnceItComes)
{
    if (!TestSupport::HaveProgram("xmessage"))
        GTEST_SKIP() << "xmessage is needed for another window";
    ASSERT_NO_FATAL_FAILURE(StartHeldInTheLevel());
    {
        OtherWindow other;
        ASSERT_NO_FATAL_FAILURE(FocusAway(other));

        const size_t mark = Mark();
        EngineE2e::ProgramRun second(*box);
        EXPECT_EQ(second.WaitExit(kWait), 0) << second.Output();
        ASSERT_TRUE(WaitForLog("MainWindow activated", mark)) << Log();

        // The window system's focus follows, as a window manager gives it to a raised window.
        EngineE2e::RunCommand("xdotool windowfocus --sync " + window);
    }
    // The probe leaves the hidden pointer at the window's right edge.
    ASSERT_TRUE(WaitForPointer(false)) << "the pointer is not held once the focus came";
    TurnOutAndBack(12, Settled(view, "focused"), "held");
    Quit();
}
