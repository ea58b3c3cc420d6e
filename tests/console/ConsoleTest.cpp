/*
 * Drives a Console the way the game does, with window messages, time steps and screen metrics, and
 * checks the state it reports. HandleMessage returns true when the console keeps a message and
 * false when the game should get it, which depends on whether the console is open. Fixture
 * supplies a console that starts closed, so tests of the keys toggle it first. Row expectations
 * also need SetMetrics, since the visible rows follow from line height, screen height and height
 * fraction.
 */
#include "ConsoleCommand.h"
#include "ConsoleTestSupport.h"
#include "console/Console.h"
#include "platform/win32_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Vandrel;
using ConsoleTest::CaptureErr;

namespace
{
    // Keyboard messages carry the scan code in bits 16 to 23 of lParam, hence the shift.
    const LPARAM kToggleKey = LPARAM(0x29) << 16;
    

    ConsoleSettings Settings(int lines = 300, const char* prompt = "}")
    {
        return ConsoleSettings{0.5f, lines, prompt, "pics/conback.bmp", "fonts/cgmono.qjvfont", 0xFFFFFFFF};
    }

    // Member order matters: settings must exist before console receives its address, and err comes
    // first so that it is already there when the console is built.
    struct Fixture
    {
        explicit Fixture(int lines = 300) : settings(Settings(lines)), console(&settings) {}

        // Without the cast a negative char would be sign-extended into a huge WPARAM.
        bool Char(char ch, LPARAM lParam = 0) { return console.HandleMessage(WM_CHAR, static_cast<unsigned char>(ch), lParam); }
        bool Key(WPARAM key) { return console.HandleMessage(WM_KEYDOWN, key, 0); }
        bool Toggle() { return Char('`', kToggleKey); }

        CaptureErr err;
        ConsoleSettings settings;
        Console console;
    };

    TEST(Console, BuiltFromItsSettings)
    {
        CaptureErr err;
        ConsoleSettings settings = Settings(600, "abcde");
        Console console(&settings);
        EXPECT_EQ(console.GetWidth(), 80u);
        EXPECT_EQ(console.GetHeight(), 512u);
        // The edit line starts out holding the prompt, here cut from five characters to four.
        EXPECT_STREQ(console.GetEditLine(), "abcd");
        EXPECT_EQ(err.Text(),
                  "600 is too large for console height. Clamped to 512\n"
                  "Prompt must be <= 4 characters. Truncated to 'abcd'\n");
        EXPECT_TRUE(console.IsClosed());
        EXPECT_TRUE(console.IsCursorVisible());
        EXPECT_EQ(console.GetSlideProgress(), 0.0f);
        // Forty times "^ " makes 80 characters, the full console width.
        std::string marker;
        for (int i = 0; i < 40; ++i)
            marker += "^ ";
        EXPECT_STREQ(console.GetScrollMarker(), marker.c_str());
        console.ExecuteLine("cmdlist");
        EXPECT_EQ(ConsoleTest::NewestRows(console, 1), std::vector<std::string>{"2 functions"});
    }

    TEST(Console, ExistsOnlyWhileAlive)
    {
        ConsoleSettings settings = Settings();
        Console* console = new Console(&settings);
        EXPECT_TRUE(Console::Exists(console));
        EXPECT_FALSE(Console::Exists(nullptr));
        delete console;
        // The pointer now dangles, so the answer must come from its value and not from reading the
        // object.
        EXPECT_FALSE(Console::Exists(console));
    }

    TEST(Console, ToggleKeyOpensAndCloses)
    {
        Fixture f;
        EXPECT_FALSE(f.Char('a'));
        EXPECT_FALSE(f.Key(VK_ESCAPE));
        EXPECT_TRUE(f.Toggle());
        EXPECT_FALSE(f.console.IsClosed());
        // The toggle character is not typed.
        EXPECT_STREQ(f.console.GetEditLine(), "}");
        EXPECT_TRUE(f.Toggle());
        EXPECT_TRUE(f.console.IsClosed());
        // The key-up after closing reaches the game.
        EXPECT_FALSE(f.console.HandleMessage(WM_KEYUP, 0xC0, kToggleKey));
    }

    TEST(Console, OpenConsoleTakesEveryMessage)
    {
        Fixture f;
        f.Toggle();
        EXPECT_TRUE(f.Key(VK_ESCAPE));
        EXPECT_TRUE(f.Char('a'));
        // Windows sends Enter as a '\r' character as well as a key press. The character is kept
        // from the game but not typed; the line runs on VK_RETURN.
        EXPECT_TRUE(f.Char('\r'));
        EXPECT_TRUE(f.console.HandleMessage(WM_MOUSEMOVE, 0, 0x00100010));
        EXPECT_TRUE(f.console.HandleMessage(WM_KEYUP, 'A', 0));
        EXPECT_STREQ(f.console.GetEditLine(), "}a");
        EXPECT_TRUE(f.Key(VK_RETURN));
        EXPECT_EQ(ConsoleTest::NewestRows(f.console, 2), (std::vector<std::string>{"}a", "Unknown command 'a'"}));
    }

    TEST(Console, SlideReversesWhereItStands)
    {
        Fixture f;
        f.console.Show(true);
        // Show only sets the direction; the panel moves in Update.
        EXPECT_EQ(f.console.GetSlideProgress(), 0.0f);
        f.console.Update(0.05f);
        // A full slide takes 0.1 seconds, so 0.05 covers half. Turning round keeps that position,
        // and 0.025 more takes it down to 0.25. Longer steps stop at 0 or 1.
        EXPECT_NEAR(f.console.GetSlideProgress(), 0.5f, 1e-5);
        f.console.Show(false);
        EXPECT_NEAR(f.console.GetSlideProgress(), 0.5f, 1e-5);
        f.console.Update(0.025f);
        EXPECT_NEAR(f.console.GetSlideProgress(), 0.25f, 1e-5);
        f.console.Update(1.0f);
        EXPECT_EQ(f.console.GetSlideProgress(), 0.0f);
        // After a finished slide the next one starts from the other end.
        f.console.Show(true);
        EXPECT_EQ(f.console.GetSlideProgress(), 0.0f);
        f.console.Update(0.2f);
        EXPECT_EQ(f.console.GetSlideProgress(), 1.0f);
    }

    TEST(Console, CursorBlinksEveryQuarterSecond)
    {
        Fixture f;
        // The steps are exact binary fractions, so the sums carry no rounding error. After two
        // steps the time is exactly 0.25, which does not toggle yet; the third makes 0.3125,
        // toggles and keeps the 0.0625 left over for the next step.
        const float steps[] = {0.125f, 0.125f, 0.0625f, 0.25f, 0.25f};
        const bool visible[] = {true, true, false, true, false};
        for (int i = 0; i < 5; ++i)
        {
            f.console.Update(steps[i]);
            EXPECT_EQ(f.console.IsCursorVisible(), visible[i]) << i;
        }
        // A long frame toggles as often as the time covers.
        f.console.Update(1.0f);
        // With the remainder the time is 1.0625, enough for four toggles, and an even number
        // leaves the cursor hidden.
        EXPECT_FALSE(f.console.IsCursorVisible());
    }

    TEST(Console, HeightFractionIsClampedToFourLinesAndTheScreen)
    {
        Fixture f;
        f.console.SetMetrics(16, 512);
        EXPECT_EQ(f.console.GetHeightFraction(), 0.5f);
        // Half of 512 pixels holds 16 lines of 16, and one fewer is counted as visible.
        EXPECT_EQ(f.console.GetVisibleRows(), 15);
        std::unique_ptr<IConsoleVar> frac(
            CreateConsoleVar(&f.console, &Console::GetHeightFraction, &Console::SetHeightFraction));
        struct Case
        {
            const char* set;
            const char* get;
            int rows;
        };
        // The lower limit is four lines: 4 * 16 / 512 = 0.125, which leaves 3 rows. Values out of
        // range are clamped without an error. The last row leaves the fraction at 1 for the check
        // after the loop.
        const Case cases[] = {{"2", "1", 31}, {"0", "0.125", 3}, {"-1", "0.125", 3}, {"0.25", "0.25", 7}, {"1", "1", 31}};
        for (const Case& c : cases)
        {
            EXPECT_STREQ(frac->Set(c.set), "") << c.set;
            EXPECT_STREQ(frac->Get(), c.get) << c.set;
            EXPECT_EQ(f.console.GetVisibleRows(), c.rows) << c.set;
        }
        // A new screen height lays the rows out again and shows the newest text.
        f.console.Scroll(-10);
        f.console.SetMetrics(16, 256);
        // The fraction is still 1, so 256 / 16 = 16 lines give 15 rows.
        EXPECT_EQ(f.console.GetVisibleRows(), 15);
        EXPECT_EQ(f.console.GetViewRow(), 299);
    }

    TEST(Console, ScrollKeysMoveTheView)
    {
        Fixture f;
        f.console.SetMetrics(16, 512);
        f.Toggle();
        struct Step
        {
            WPARAM key;
            int viewRow;
        };
        // The view row is the lowest one shown. Page keys move it by 2, and Return jumps to the
        // newest row, 299. Home stops at 14 because the 15 visible rows then cover 0 to 14, and
        // paging up from there changes nothing.
        const Step steps[] = {{VK_PRIOR, 297}, {VK_PRIOR, 295}, {VK_NEXT, 297}, {VK_RETURN, 299}, {VK_NEXT, 299},
                              {VK_HOME, 14}, {VK_PRIOR, 14}, {VK_END, 299}};
        for (const Step& s : steps)
        {
            EXPECT_TRUE(f.Key(s.key));
            EXPECT_EQ(f.console.GetViewRow(), s.viewRow) << s.key;
        }
        // Closed, the keys reach the game and the view stays.
        f.Toggle();
        EXPECT_FALSE(f.Key(VK_PRIOR));
        EXPECT_EQ(f.console.GetViewRow(), 299);
    }

    TEST(Console, ScrollingStaysInsideTheBufferWhateverThePanelHeight)
    {
        struct Case
        {
            int lines, lineHeight, screenHeight;
        };
        // In the first three cases the full-height panel has room for more rows than were asked
        // for: 1600 / 5 gives 320 lines against 25. The last one, with 37 lines against 300, is
        // the ordinary case.
        const Case cases[] = {{25, 1, 1600}, {25, 5, 1600}, {300, 1, 4000}, {300, 16, 600}};
        for (const Case& c : cases)
        {
            Fixture f(c.lines);
            f.console.SetMetrics(c.lineHeight, c.screenHeight);
            f.console.SetHeightFraction(1.0f);
            f.Toggle();
            const int height = static_cast<int>(f.console.GetHeight());
            const WPARAM keys[] = {VK_HOME, VK_PRIOR, VK_NEXT, VK_END, VK_RETURN, VK_HOME, VK_PRIOR};
            for (WPARAM key : keys)
            {
                f.Key(key);
                const int view = f.console.GetViewRow();
                EXPECT_GE(view, 0);
                EXPECT_LT(view, height);
                // The rows the panel shows, as it will draw them.
                const int rows = std::min(f.console.GetVisibleRows() - 1, height);
                // Each row can take 80 characters plus one more, so a longer text would have run
                // past the buffer.
                EXPECT_LE(std::strlen(f.console.GetText(view, rows)), size_t(81 * height));
            }
        }
    }
}
