// The settings and account pages in the real program: sliders dragged with the mouse change the
// engine's volume and gamma, which the engine writes back at exit; an account made by typing its
// name starts the tutorial through Stage Select.
#include "MenuWindowFixture.h"

#include <algorithm>
#include <cmath>

using namespace MenuWindowTest;

namespace
{
    // Pixels of a rectangle that differ between two shots of the same size.
    int ChangedPixels(const TestSupport::Image& a, const TestSupport::Image& b, int x, int y, int width, int height)
    {
        if (a.width != b.width || a.height != b.height)
            return -1;
        int changed = 0;
        for (int row = y; row < y + height && row < a.height; ++row)
            for (int column = x; column < x + width && column < a.width; ++column)
                for (int c = 0; c < 3; ++c)
                    if (a.At(column, row)[c] != b.At(column, row)[c])
                    {
                        ++changed;
                        break;
                    }
        return changed;
    }

    // A picture as the screen shows it at a gamma: the engine's ramp on every channel.
    TestSupport::Image AtGamma(TestSupport::Image picture, float gamma)
    {
        for (unsigned char& c : picture.rgb)
            c = static_cast<unsigned char>(
                std::clamp(std::pow((c + 1) / 256.0f, 1.0f / gamma) * 255.0f + 0.5f, 0.0f, 255.0f));
        return picture;
    }

    // Rows of a slider placed at (368, top): its bar spans x 402 to 582.
    constexpr int kBarX = 402;
    constexpr int kBarWidth = 180;

    class SettingsWindow : public MenuWindow
    {
    protected:
        // Drags a slider's knob: a press on its bar at x, a move and back, the release. Waits until
        // the slider looks different.
        void DragSlider(int top, int x)
        {
            const int y = top + 25;
            const TestSupport::Image before = Shot();
            const auto moveTo = [&](int at) {
                return "mousemove --window " + window + " " + std::to_string(at) + " " + std::to_string(y);
            };
            RunCommand("xdotool " + moveTo(x) + " mousedown 1" + kHold + moveTo(x + 8) + kHold + moveTo(x) + kHold +
                       "mouseup 1");
            const auto moved = [&](const TestSupport::Image& shot) {
                return ChangedPixels(before, shot, kBarX, top, kBarWidth + 130, 53) > 20;
            };
            EXPECT_TRUE(moved(WaitFor(moved))) << "the slider at " << top << " did not move";
        }
        // Waits for a page shown at a gamma (its title strip).
        TestSupport::Image WaitForPageAt(const std::string& picture, float gamma)
        {
            const TestSupport::Image page = AtGamma(Picture(picture + ".png"), gamma);
            const auto shown = [&](const TestSupport::Image& shot) {
                return shot.width == 800 && Difference(shot, 0, 0, page, 0, 0, 800, 100) < 2.0;
            };
            const TestSupport::Image shot = WaitFor(shown);
            EXPECT_TRUE(shown(shot)) << picture << " did not show at gamma " << gamma;
            return shot;
        }
        // The position on a 0..100 slider's bar that a drag turns into value.
        static int BarPointFor(int value) { return kBarX + 10 + value * (kBarWidth - 20) / 100; }
    };

TEST_F(SettingsWindow, VolumeAndGammaSetOnTheirPagesAreKeptAtExit)
{
    Start();
    ASSERT_EQ(WaitForPage("menu_title_mainmenu").width, 800) << box->Log();
    Click(300, 290);
    WaitForPage("menu_title_settings");
    Click(130, 320);
    WaitForPage("menu_title_sound");
    DragSlider(125, BarPointFor(50));   // sound effects: 50, volume 127

    Key("Escape");
    WaitForPage("menu_title_settings");
    Click(130, 236);
    WaitForPage("menu_title_video");
    DragSlider(350, BarPointFor(25));   // gamma 1.25, at once
    // The whole picture follows the gamma at once.
    const TestSupport::Image video = WaitForPageAt("menu_title_video", 1.25f);
    EXPECT_GT(Difference(video, 0, 0, Picture("menu_title_video.png"), 0, 0, 800, 100), 5.0);

    // Back to the main menu without "Apply Changes", and out through Quit.
    Key("Escape");
    WaitForPageAt("menu_title_settings", 1.25f);
    Key("Escape");
    WaitForPageAt("menu_title_mainmenu", 1.25f);
    Click(450, 520);
    const TestSupport::Image confirm = AtGamma(Picture("menu_confirm.png"), 1.25f);
    const int px = (800 - confirm.width) / 2, py = (600 - confirm.height) / 2;
    const auto popupShown = [&](const TestSupport::Image& s) {
        return Difference(s, px + 8, py + 8, confirm, 8, 8, confirm.width - 16, 60) < 2.0;
    };
    EXPECT_TRUE(popupShown(WaitFor(popupShown)));
    Key("Return");
    EXPECT_EQ(run->WaitExit(), 0) << box->Log();
    const std::string ini = box->Ini();
    EXPECT_NE(ini.find("SfxVolume=127\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MusicVolume=255\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Gamma=1.25\n"), std::string::npos) << ini;
}

// Two neighbouring buttons clicked quickly, one after the other: the second is a click of its
// own, not the second half of a double click.
TEST_F(SettingsWindow, NewClickedRightAfterPlayGameOpensTheNameEntry)
{
    Start();
    ASSERT_EQ(WaitForPage("menu_title_mainmenu").width, 800) << box->Log();
    // Play Game, then New on the page it opens, the presses 0.2 s and 28 pixels apart.
    RunCommand("xdotool " + ClickCommands(130, 264) + kHold + ClickCommands(130, 236));
    const TestSupport::Image entry = Picture("menu_enter_name.png");
    const int px = (800 - entry.width) / 2, py = (600 - entry.height) / 2;
    const auto entryShown = [&](const TestSupport::Image& s) {
        return Difference(s, px + 8, py + 8, entry, 8, 8, entry.width - 16, 60) < 2.0;
    };
    EXPECT_TRUE(entryShown(WaitFor(entryShown))) << box->Log();
}

TEST_F(SettingsWindow, ATypedAccountStartsTheTutorialThroughStageSelect)
{
    Start();
    ASSERT_EQ(WaitForPage("menu_title_mainmenu").width, 800) << box->Log();
    Click(130, 264);   // Play Game: before the first level, the game page
    TestSupport::Image shot = WaitForPage("menu_title_game");
    // The first slot: "Unused Slot" alone, in the middle of its frame.
    const int slotX = 228 + 20, slotY = 125 + 10, slotWidth = 500, slotHeight = 75;
    EXPECT_EQ(BrightPixels(shot, slotX, slotY, 180, slotHeight), 0);
    EXPECT_GT(BrightPixels(shot, slotX, slotY, slotWidth, slotHeight), 20);

    // New: the name entry, the name typed over the default, OK with Enter.
    Click(130, 236);
    const TestSupport::Image entry = Picture("menu_enter_name.png");
    const int px = (800 - entry.width) / 2, py = (600 - entry.height) / 2;
    const auto entryShown = [&](const TestSupport::Image& s) {
        return Difference(s, px + 8, py + 8, entry, 8, 8, entry.width - 16, 60) < 2.0;
    };
    EXPECT_TRUE(entryShown(WaitFor(entryShown)));
    Key("Delete");
    Type("Mira 7");
    Key("Return");
    shot = WaitFor([&](const TestSupport::Image& s) { return !entryShown(s); });
    ASSERT_FALSE(entryShown(shot));
    // The new account is selected: its texts in red at the slot's left, no white there.
    shot = WaitFor([&](const TestSupport::Image& s) {
        int red = 0;
        for (int y = slotY; y < slotY + slotHeight; ++y)
            for (int x = slotX; x < slotX + 180; ++x)
                red += s.At(x, y)[0] > 160 && s.At(x, y)[1] < 80 && s.At(x, y)[2] < 80;
        return red > 50;
    });
    EXPECT_EQ(BrightPixels(shot, slotX, slotY, 180, slotHeight), 0);

    // Stage Select asks first; Enter starts the tutorial: the loading picture, then the level.
    Click(130, 404);
    const TestSupport::Image confirm = Picture("menu_confirm.png");
    const int cx = (800 - confirm.width) / 2, cy = (600 - confirm.height) / 2;
    const auto confirmShown = [&](const TestSupport::Image& s) {
        return Difference(s, cx + 8, cy + 8, confirm, 8, 8, confirm.width - 16, 60) < 2.0;
    };
    EXPECT_TRUE(confirmShown(WaitFor(confirmShown)));
    Key("Return");
    // The menu closes; the loading picture shows while the level loads, and goes.
    const TestSupport::Image loading = Picture("loading.png");
    const auto isLoading = [&](const TestSupport::Image& s) { return Difference(s, 0, 0, loading, 0, 0, 800, 600) < 2.0; };
    const auto isMenu = [&](const TestSupport::Image& s) {
        return Difference(s, 0, 0, Picture("menu_title_game.png"), 0, 0, 800, 100) < 2.0;
    };
    shot = WaitFor([&](const TestSupport::Image& s) { return s.width == 800 && !isMenu(s) && !isLoading(s); });
    EXPECT_FALSE(isMenu(shot));
    EXPECT_FALSE(isLoading(shot));
    // Escape in the level: the main menu again, now with "Back to Game", shown after a level.
    Key("Escape");
    shot = WaitForPage("menu_title_mainmenu");
    EXPECT_LT(ButtonDifference(shot, "menu_button_backtogame_inactive.tga", 53, 498), 2.0);
}
}  // namespace
