// The real program on a display of the test's own: from the title screen into the menu, through
// its pages with the mouse and the keyboard (xdotool), each page checked in the window's picture
// against the pictures it is made of, pixel for pixel where nothing is drawn over them.
#include "MenuWindowFixture.h"

using namespace MenuWindowTest;

TEST_F(MenuWindow, FromTheTitleIntoTheMenuThroughItsPagesAndOutThroughQuit)
{
    // The title first, then the main menu with its buttons, in the menu's own 800 x 600 mode.
    TestSupport::Image shot = WaitForPage("menu_title_mainmenu");
    ASSERT_EQ(shot.width, 800) << box->Log();
    ASSERT_EQ(shot.height, 600);
    EXPECT_LT(Difference(shot, 0, 0, Picture("menu_title_mainmenu.png"), 0, 0, 800, 100), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_playgame_inactive.tga", 64, 234), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_settings_inactive.tga", 265, 263), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_changeaccount_inactive.tga", 395, 378), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_quit_inactive.tga", 395, 493), 2.0);
    EXPECT_NE(box->Log().find("Mode changed to 800x600x32"), std::string::npos) << box->Log();

    // Settings, with the mouse.
    Click(300, 290);
    shot = WaitForPage("menu_title_settings");
    EXPECT_LT(Difference(shot, 0, 0, Picture("menu_title_settings.png"), 0, 0, 800, 100), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_settings_controls_inactive.tga", 50, 122), 2.0);
    EXPECT_LT(ButtonDifference(shot, "menu_button_back_inactive.tga", 53, 498), 2.0);

    // Its Back button, then Change Account with the controls help, then Escape.
    Click(100, 520);
    WaitForPage("menu_title_mainmenu");
    Click(450, 400);
    shot = WaitForPage("menu_title_background");
    EXPECT_GT(BrightPixels(shot, 228, 125, 520, 440), 2000);   // the help text
    EXPECT_EQ(BrightPixels(shot, 228, 110, 520, 14), 0);
    Key("Escape");
    shot = WaitForPage("menu_title_mainmenu");
    EXPECT_EQ(BrightPixels(shot, 560, 125, 200, 200), 0);

    // Quit asks first: "No" keeps the menu, "Yes" (Enter) ends the program.
    const TestSupport::Image confirm = Picture("menu_confirm.png");
    const int px = (800 - confirm.width) / 2, py = (600 - confirm.height) / 2;
    const auto popupShown = [&](const TestSupport::Image& s) {
        return Difference(s, px + 8, py + 8, confirm, 8, 8, confirm.width - 16, 60) < 2.0;
    };
    Click(450, 520);
    shot = WaitFor(popupShown);
    EXPECT_TRUE(popupShown(shot));
    Click(px + 450, py + 160);
    shot = WaitFor([&](const TestSupport::Image& s) { return !popupShown(s); });
    EXPECT_FALSE(popupShown(shot));
    EXPECT_LT(Difference(shot, 0, 0, Picture("menu_title_mainmenu.png"), 0, 0, 800, 100), 2.0);
    Click(450, 520);
    EXPECT_TRUE(popupShown(WaitFor(popupShown)));
    Key("Return");
    EXPECT_EQ(run->WaitExit(), 0) << box->Log();
    // The user's mode, not the menu's, is written back.
    EXPECT_NE(box->Ini().find("Bpp=16\n"), std::string::npos) << box->Ini();
}
