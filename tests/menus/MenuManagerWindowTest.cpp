// The real program on a display of the test's own: from the title screen into the menu, through
// its pages with the mouse and the keyboard (xdotool), each page checked in the window's picture
// against the pictures it is made of, pixel for pixel where nothing is drawn over them.
#include "MenuWindowFixture.h"

#include "menus/MenuLayout.h"

using namespace MenuWindowTest;

TEST_F(MenuWindow, FromTheTitleIntoTheMenuThroughItsPagesAndOutThroughQuit)
{
    Start();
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

namespace
{
    // Pixels of the red the selected account slot is written in.
    int RedPixels(const TestSupport::Image& shot, int x, int y, int width, int height)
    {
        int red = 0;
        for (int row = y; row < y + height && row < shot.height; ++row)
            for (int column = x; column < x + width && column < shot.width; ++column)
            {
                const unsigned char* p = shot.At(column, row);
                red += p[0] > 150 && p[1] < 80 && p[2] < 80;
            }
        return red;
    }
}

TEST_F(MenuWindow, TheKeyBinderCapturesAKeyAndANameIsTypedIntoANewAccount)
{
    Start();
    WaitForPage("menu_title_mainmenu");
    Click(300, 290);
    WaitForPage("menu_title_settings");
    Click(100, 150);
    TestSupport::Image shot = WaitForPage("menu_title_controls");

    // Jump's second binding (row 4, from x 603) is empty; a double click waits for a key.
    const TestSupport::Image pressAnyKey = Picture("menu_press_any_key.png");
    const auto waiting = [&](const TestSupport::Image& s) {
        return Difference(s, 250 + 8, 8, pressAnyKey, 8, 8, pressAnyKey.width - 16, pressAnyKey.height - 16) < 2.0;
    };
    EXPECT_FALSE(waiting(shot));
    EXPECT_EQ(BrightPixels(shot, 610, 332, 90, 28), 0);
    DoubleClick(650, 345);
    shot = WaitFor(waiting);
    ASSERT_TRUE(waiting(shot)) << box->Log();
    Key("j");
    shot = WaitFor([&](const TestSupport::Image& s) { return !waiting(s) && BrightPixels(s, 610, 332, 90, 28) > 0; });
    EXPECT_FALSE(waiting(shot));
    EXPECT_GT(BrightPixels(shot, 610, 332, 90, 28), 0);   // the key's name

    // The whole drawn box takes the double click: Jump's first, near its right edge.
    const int firstBoxRight = 228 + MenuLayout::kBinderColumnX[0] + MenuLayout::kBindingBoxWidth;
    DoubleClick(firstBoxRight - 3, 345);
    ASSERT_TRUE(waiting(WaitFor(waiting))) << box->Log();
    Key("Escape");
    EXPECT_FALSE(waiting(WaitFor([&](const TestSupport::Image& s) { return !waiting(s); })));

    // Escape while waiting refuses the key and stays on the page; the next Escape goes back.
    DoubleClick(650, 345);
    ASSERT_TRUE(waiting(WaitFor(waiting)));
    Key("Escape");
    shot = WaitFor([&](const TestSupport::Image& s) { return !waiting(s); });
    EXPECT_FALSE(waiting(shot));
    EXPECT_LT(Difference(shot, 0, 0, Picture("menu_title_controls.png"), 0, 0, 800, 100), 2.0);
    Key("Escape");
    WaitForPage("menu_title_settings");
    Key("Escape");
    WaitForPage("menu_title_mainmenu");

    // Play Game, New: the name typed over the default one becomes the first slot's account.
    Click(150, 264);
    shot = WaitForPage("menu_title_game");
    EXPECT_EQ(RedPixels(shot, 228, 125, 572, 100), 0);
    const TestSupport::Image popup = Picture("menu_enter_name.png");
    const int px = (800 - popup.width) / 2, py = (600 - popup.height) / 2;
    const auto asking = [&](const TestSupport::Image& s) {
        return Difference(s, px + 8, py + 8, popup, 8, 8, popup.width - 16, 60) < 2.0;
    };
    Click(100, 236);
    ASSERT_TRUE(asking(WaitFor(asking)));
    const TestSupport::Image before = Shot();
    Key("BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    Type("Ann 7!");
    shot = WaitFor([&](const TestSupport::Image& s) {
        return Difference(s, px + 170, py + 80, before, px + 170, py + 80, 200, 30) > 1.0;
    });
    EXPECT_GT(Difference(shot, px + 170, py + 80, before, px + 170, py + 80, 200, 30), 1.0);   // the name changed
    Key("Return");
    shot = WaitFor([&](const TestSupport::Image& s) { return !asking(s) && RedPixels(s, 228, 125, 572, 100) > 30; });
    EXPECT_FALSE(asking(shot));
    EXPECT_GT(RedPixels(shot, 228, 125, 572, 100), 30) << "the new account in the first slot";
    EXPECT_EQ(RedPixels(shot, 228, 225, 572, 300), 0);
}

TEST_F(MenuWindow, EscapeSwitchesBetweenTheLevelInTheUsersModeAndTheMenuInItsOwn)
{
    box->WriteIni("[Graphics]\nWindowed=1\nWidth=1024\nHeight=768\nBpp=32\n");
    Start({"/map", "tutorial"});
    TestSupport::Image shot = WaitForPage("menu_title_mainmenu");
    ASSERT_EQ(shot.width, 800);
    EXPECT_NE(box->Log().find("game loaded"), std::string::npos);

    // With a level loaded, Escape on the main page returns to it in the user's 1024 x 768.
    Key("Escape");
    shot = WaitFor([](const TestSupport::Image& s) { return s.width == 1024 && s.height == 768; });
    ASSERT_EQ(shot.width, 1024) << box->Log();
    ASSERT_EQ(shot.height, 768);

    // Escape in the game opens the menu again, now with "Back to Game", which returns.
    Key("Escape");
    shot = WaitForPage("menu_title_mainmenu");
    EXPECT_LT(ButtonDifference(shot, "menu_button_backtogame_inactive.tga", 53, 498), 2.0);
    Click(100, 520);
    shot = WaitFor([](const TestSupport::Image& s) { return s.width == 1024 && s.height == 768; });
    EXPECT_EQ(shot.width, 1024);
    run->Signal(SIGTERM);
    EXPECT_EQ(run->WaitExit(), 0);
    EXPECT_NE(box->Ini().find("Width=1024\nHeight=768\n"), std::string::npos) << box->Ini();
}
