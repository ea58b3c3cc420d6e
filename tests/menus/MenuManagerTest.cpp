/*
 * Drives the menus through window messages against a fake engine and checks page stack, focus,
 * control values and the engine calls and draws recorded. Construction leaves the focus on the
 * game, so tests that act on the open menu call OpenMenu first. A click goes by coordinates to the
 * page on top of the stack, so the stack decides what it can reach. Sprite sizes feed the
 * controls' rectangles and are set before the controls are built. Tests that compare calls or
 * draws clear the recording just before the step they measure. The last test needs no menu and
 * checks the layout of the help text alone.
 */
#include "MenuManagerInput.h"

#include "menus/ControlsHelpText.h"
#include "menus/controls/Checkbox.h"
#include "menus/controls/Function.h"
#include "menus/controls/FunctionLink.h"
#include "menus/controls/HiddenFunction.h"
#include "menus/controls/Link.h"
#include "menus/controls/SliderBar.h"

#include <algorithm>
#include <sstream>

namespace
{
    // The order matters: a path's index here is also the key its page must carry, so
    // "root->settings->video" at index 4 must be found by key 4 as well as by path.
    const char* const kPaths[] = {"root",
                                  "root->game",
                                  "root->settings",
                                  "root->settings->controls",
                                  "root->settings->video",
                                  "root->settings->audio",
                                  "root->settings->mouse",
                                  "root->change_account"};

    // Splits at newlines and drops them. Blank lines in the middle are kept as empty strings, but
    // a final newline adds no extra element: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
}

// Checks the state before anything is opened: path and key lookups must agree on the same page
// object, failed lookups give null, and the stack already holds the root page while the focus is
// still on the game.
TEST_F(MenuManagerFixture, ConstructionAddsTheEightPagesWithBackButtonsPushesRootAndLoadsTheSounds)
{
    MakeMenus();
    EXPECT_EQ(menus->GetFocus(), FOCUS_Game);
    EXPECT_STREQ(menus->GetName(), "Player");
    // Runs parallel to kPaths, so a new page needs an entry in both, and the loop bound must
    // follow. The true entries are the game, settings and change account pages; the four pages
    // below settings have no Back button in front.
    const bool hasBack[] = {false, true, true, false, false, false, false, true};
    for (int key = 0; key < 8; ++key)
    {
        MenuPage* page = menus->FindPage(kPaths[key]);
        ASSERT_NE(page, nullptr) << kPaths[key];
        EXPECT_EQ(page->m_key, key);
        EXPECT_EQ(menus->FindPageByKey(key), page);
        // A page may have no controls yet, so the first one is read only after the empty check. A
        // first control of another type makes the cast null, and both cases count as having no
        // Back button.
        auto* back = page->m_controls.empty() ? nullptr : dynamic_cast<KR::Function*>(page->m_controls[0]);
        const bool backButton = back && back->m_caption == "Back";
        EXPECT_EQ(backButton, hasBack[key]) << kPaths[key];
        if (backButton)
        {
            EXPECT_EQ(back->m_left, 53);
            EXPECT_EQ(back->m_top, 498);
            EXPECT_EQ(back->m_picture, &engine.Sprite("menu_button_back_inactive"));
            EXPECT_EQ(back->m_mode, KR::FUNCTION_Run);
        }
    }
    EXPECT_EQ(menus->FindPage("root->nowhere"), nullptr);
    // Keys run from 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(menus->FindPageByKey(8), nullptr);
    EXPECT_EQ(menus->FindPage("root")->FindControl("nothing"), nullptr);
    EXPECT_EQ(StackPaths(), (std::vector<std::string>{"root"}));
    EXPECT_EQ(menus->FindPage("root")->m_picture, &engine.Sprite("menu_title_mainmenu"));
    EXPECT_EQ(menus->FindPage("root->settings")->m_picture, &engine.Sprite("menu_title_settings"));
    EXPECT_EQ(menus->FindPage("root->change_account")->m_picture, &engine.Sprite("menu_title_background"));
    // The click sound is loaded twice, and the list is compared in load order. The expected ids
    // equal positions in this list, counted from 0: the click id is 1, from the second load, which
    // moves tone to 2 and thud to 3.
    EXPECT_EQ(engine.sounds, (std::vector<std::string>{"Sounds/menu_click.wav", "Sounds/menu_click.wav",
                                                      "Sounds/menu_Tone.wav", "Sounds/menu_Thud.wav"}));
    EXPECT_EQ(engine.CountCalls("LoadSound Sounds/menu_click.wav keep 2d"), 2u);
    EXPECT_EQ(g_MenuClickSound, 1);
    EXPECT_EQ(g_MenuToneSound, 2);
    EXPECT_EQ(g_MenuThudSound, 3);
}

// Pins captions, pictures, positions and link targets by control index. Other tests click controls
// by the same indices, so inserting a button in the middle of a page affects them too.
TEST_F(MenuManagerFixture, TheMainAndSettingsPagesHoldTheirButtonsWhereTheyBelong)
{
    // Must come before MakeMenus, because a control's right and bottom edges are its position plus
    // its picture's size. Here Settings ends at 265 + 170 = 435, which the last check of this test
    // expects.
    engine.Sprite("menu_button_settings_inactive").SetSize(170, 60);
    MakeMenus();
    struct Expected
    {
        const char* page;
        size_t index;
        const char* caption;
        const char* picture;
        int left, top;
        const char* link;   // null: not a link
    };
    const Expected expected[] = {
        {"root", 0, "Play Game", "menu_button_playgame_inactive", 64, 234, "root->game"},
        {"root", 1, "Settings", "menu_button_settings_inactive", 265, 263, "root->settings"},
        {"root", 2, "Change Account", "menu_button_changeaccount_inactive", 395, 378, "root->change_account"},
        {"root", 3, "Quit Game", "menu_button_quit_inactive", 395, 493, nullptr},
        {"root", 4, "Back to Game", "menu_button_backtogame_inactive", 53, 498, nullptr},
        {"root->settings", 1, "Controls", "menu_button_settings_controls_inactive", 50, 122, "root->settings->controls"},
        {"root->settings", 2, "Video", "menu_button_settings_video_inactive", 50, 206, "root->settings->video"},
        {"root->settings", 3, "Audio", "menu_button_settings_sound_inactive", 50, 290, "root->settings->audio"},
        {"root->settings", 4, "Settings", "menu_button_settings_mouse_inactive", 50, 374, "root->settings->mouse"},
    };
    for (const Expected& e : expected)
    {
        const KR::Control& control = ControlAt(e.page, e.index);
        EXPECT_EQ(control.m_caption.ToStd(), e.caption);
        EXPECT_EQ(control.m_picture, &engine.Sprite(e.picture)) << e.caption;
        EXPECT_EQ(control.m_left, e.left) << e.caption;
        EXPECT_EQ(control.m_top, e.top) << e.caption;
        EXPECT_EQ(control.m_right, e.left + static_cast<int>(control.m_picture->GetWidth())) << e.caption;
        EXPECT_EQ(control.m_bottom, e.top + static_cast<int>(control.m_picture->GetHeight())) << e.caption;
        // Two control types can carry a link, each in its own m_link, so both casts are tried. A
        // control that is neither leaves the pointer null and is compared as an empty path,
        // matching the null entries of the table.
        const PageLink* link = nullptr;
        if (auto* plain = dynamic_cast<const KR::Link*>(&control))
            link = &plain->m_link;
        else if (auto* functionLink = dynamic_cast<const KR::FunctionLink*>(&control))
            link = &functionLink->m_link;
        EXPECT_EQ(link ? link->path.ToStd() : std::string(), e.link ? e.link : "") << e.caption;
    }
    EXPECT_EQ(dynamic_cast<KR::Function&>(Control("root", "quit")).m_mode, KR::FUNCTION_Confirm);
    EXPECT_FALSE(dynamic_cast<KR::HiddenFunction&>(Control("root", "backtogame")).m_visible);
    // With no level loaded, Play Game still behaves as a link; opening the menu after a level
    // changes this flag.
    EXPECT_FALSE(dynamic_cast<KR::FunctionLink&>(Control("root", "PlayGame")).m_actsAsFunction);
    EXPECT_EQ(ControlAt("root", 1).m_right, 265 + 170);
}

// Runs one continuous session: each step starts from the stack the step before it left, so steps
// can't be reordered or removed singly.
TEST_F(MenuManagerFixture, LinksWalkThePagesAndBackOrEscapeReturn)
{
    MakeMenus();
    menus->OpenMenu();
    struct Step
    {
        const char* action;   // "click <page> <index>" or "escape" or "back"
        std::vector<std::string> stack;
        MenuFocus focus;
    };
    const Step steps[] = {
        {"click root 1", {"root", "root->settings"}, FOCUS_Menu},
        {"click root->settings 2", {"root", "root->settings", "root->settings->video"}, FOCUS_Menu},
        {"escape", {"root", "root->settings"}, FOCUS_Menu},
        {"click root->settings 0", {"root"}, FOCUS_Menu},   // its Back button
        {"click root 2", {"root", "root->change_account"}, FOCUS_Menu},
        {"back", {"root"}, FOCUS_Menu},
        // Before the first level the root page stays: the stack is rebuilt.
        {"escape", {"root"}, FOCUS_Menu},
        {"click root 0", {"root", "root->game"}, FOCUS_Menu},   // "Play Game" leads to the game page
    };
    for (const Step& step : steps)
    {
        const std::string action = step.action;
        if (action == "escape")
            Send(KeyDown(VK_ESCAPE));
        else if (action == "back")
            EXPECT_FALSE(menus->Back());
        else
        {
            // Skips the six characters of "click ", leaving the page path and the control index,
            // which are separated by a space. Paths therefore must not contain spaces.
            std::istringstream words(action.substr(6));
            std::string page;
            size_t index;
            words >> page >> index;
            // The click is sent as bare coordinates, so it would land on whatever page is on top.
            // This stops the test when the step names a page that isn't the current one.
            ASSERT_EQ(CurrentPath(), page);
            Click(ControlAt(page.c_str(), index));
        }
        EXPECT_EQ(StackPaths(), step.stack) << action;
        EXPECT_EQ(menus->GetFocus(), step.focus) << action;
    }
}

// With a level loaded, Escape on the last page leaves the menu, where without one the menu would
// stay open on root. The user's display mode has to come back at that moment.
TEST_F(MenuManagerFixture, BackOnTheLastPageClosesTheMenuOnceALevelHasBeenLoaded)
{
    UseGame(true);
    engine.display = Vandrel::DisplaySettings{1024, 768, 85, 16, 1.5f, 2, 4, false, true};
    MakeMenus();
    menus->OpenMenu();
    Click(ControlAt("root", 1));   // Settings
    // Drops the calls made by opening and by the click, so that the empty list below proves that
    // going back one page touches neither display, cursor nor sound.
    engine.ClearCalls();
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(StackPaths(), (std::vector<std::string>{"root"}));
    EXPECT_TRUE(engine.calls.empty());

    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Game);
    // The whole call list is compared, so order and repetition count: the user's mode is applied
    // first, then the cursor is released from its free state by two equal calls.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"ApplyDisplaySettings 1024x768", "SetCursorFree 0",
                                                      "SetCursorFree 0"}));
    EXPECT_EQ(engine.display.refreshRate, 85u);
    EXPECT_EQ(engine.display.bpp, 16u);
    EXPECT_FALSE(engine.display.windowed);
    EXPECT_EQ(StackPaths(), (std::vector<std::string>{"root"}));

    // In the game, Escape opens the menu again.
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    // Reopening switches to the menu's 800 wide mode again, so the switch isn't limited to the
    // first opening.
    EXPECT_EQ(engine.display.width, 800u);
}

// The rate comes from the first mode that matches width, height and colour depth together. In the
// first case 70 is passed over for its 16 bits and 85 because 75 comes earlier; in the second
// nothing matches and 60 is used.
TEST_F(MenuManagerFixture, OpeningSwitchesToTheMenuModeAtTheRateOfTheFirst800x600x32Mode)
{
    struct Case
    {
        std::vector<Vandrel::DisplayMode> modes;
        unsigned refresh;
    };
    const Case cases[] = {
        {{{640, 480, 60, 16}, {800, 600, 70, 16}, {800, 600, 75, 32}, {800, 600, 85, 32}}, 75},
        {{{640, 480, 72, 32}, {800, 600, 70, 16}}, 60},   // no such mode: 60
    };
    for (const Case& c : cases)
    {
        // Each case gets its own engine, installed before the menu is built. The menu is declared
        // later and so is destroyed first, while this engine still exists.
        FakeEngine fresh;
        fresh.Install();
        fresh.modes = c.modes;
        // The values are, in order, width, height, refresh rate, colour depth, gamma, antialiasing
        // quality, anisotropy, windowed and vsync. They differ from the menu's own mode wherever a
        // change is to be seen.
        fresh.display = Vandrel::DisplaySettings{640, 480, 72, 32, 2.25f, 3, 8, true, true};
        MenuManager menu;
        g_MenuManager = &menu;
        fresh.ClearCalls();
        menu.OpenMenu();
        EXPECT_EQ(fresh.CallsStartingWith("ApplyDisplaySettings"), (std::vector<std::string>{"ApplyDisplaySettings 800x600"}));
        EXPECT_EQ(fresh.display.refreshRate, c.refresh);
        EXPECT_EQ(fresh.display.bpp, 32u);
        EXPECT_EQ(fresh.display.aaQuality, 0u);
        EXPECT_EQ(fresh.display.anisotropy, 0u);
        EXPECT_FALSE(fresh.display.vsync);
        EXPECT_TRUE(fresh.display.windowed);   // the user's windowed flag and gamma stay
        EXPECT_EQ(fresh.display.gamma, 2.25f);
        // The settings from before the switch are kept in saved, including those the menu mode
        // turns off, such as the antialiasing quality of 3 that is now 0 in the engine.
        EXPECT_EQ(menu.GetVideoModes().saved.width, 640u);
        EXPECT_EQ(menu.GetVideoModes().saved.aaQuality, 3u);
        EXPECT_EQ(menu.GetFocus(), FOCUS_Menu);
        EXPECT_TRUE(fresh.cursorFree);
        g_MenuManager = nullptr;
    }
    // The engines of the cases are gone after the loop, so the fixture's own engine is put back
    // before teardown.
    engine.Install();
}

// Opening must read the current engine state, not rely on what the pages saw when they were built.
// The same pass checks how the two root buttons depend on a loaded level.
TEST_F(MenuManagerFixture, OpeningReadsTheMouseAndAudioSettingsAndShowsBackToGameAfterALevel)
{
    for (bool levelLoaded : {false, true})
    {
        FakeEngine fresh;
        fresh.Install();
        // A new game for each pass keeps the loaded state of one pass from leaking into the other.
        Game local;
        if (levelLoaded)
            local.OnLevelLoaded("");
        g_GameInstance = &local;
        MenuManager menu;
        g_MenuManager = &menu;
        // The settings pages' controls, as their builders made them.
        auto* invert = dynamic_cast<KR::Checkbox*>(menu.FindPage("root->settings->mouse")->FindControl("invert"));
        auto* smoothing =
            dynamic_cast<KR::Checkbox*>(menu.FindPage("root->settings->mouse")->FindControl("smoothing"));
        auto* sensitivity =
            dynamic_cast<KR::SliderBar*>(menu.FindPage("root->settings->mouse")->FindControl("sensitivity"));
        auto* effects =
            dynamic_cast<KR::SliderBar*>(menu.FindPage("root->settings->audio")->FindControl("sound_effects"));
        auto* music = dynamic_cast<KR::SliderBar*>(menu.FindPage("root->settings->audio")->FindControl("music"));
        // The casts give null for a control that is missing or of another type, so this has to
        // come before any of the pointers is used.
        ASSERT_TRUE(invert && smoothing && sensitivity && effects && music);
        // The engine's settings changed after the pages were built.
        fresh.axes[5] = FakeEngine::Axis{true, 23.75f, true};
        fresh.volumes[0] = 255;
        fresh.volumes[1] = 128;

        menu.OpenMenu();
        EXPECT_TRUE(invert->m_checked);
        EXPECT_EQ(invert->m_picture, &fresh.Sprite("menu_control_checkbox_checked"));
        EXPECT_TRUE(smoothing->m_checked);
        // The fraction is cut off, not rounded: 23.75 shows as 23.
        EXPECT_EQ(sensitivity->m_value, 23);
        EXPECT_EQ(effects->m_value, 100);
        // Volumes run up to 255 and the sliders up to 100, so 128 becomes 128 * 100 / 255 = 50.2,
        // shown as 50.
        EXPECT_EQ(music->m_value, 50);
        auto& backToGame = dynamic_cast<KR::HiddenFunction&>(*menu.FindPage("root")->FindControl("backtogame"));
        auto& playGame = dynamic_cast<KR::FunctionLink&>(*menu.FindPage("root")->FindControl("PlayGame"));
        EXPECT_EQ(backToGame.m_visible, levelLoaded);
        EXPECT_EQ(playGame.m_actsAsFunction, levelLoaded);

        // After a level "Play Game" returns to the game; before it, it leads to the game page.
        const InputMessage press = MouseMessage(WM_LBUTTONDOWN, playGame.m_left, playGame.m_top, MK_LBUTTON);
        const InputMessage release = MouseMessage(WM_LBUTTONUP, playGame.m_left, playGame.m_top);
        // The messages go straight to the local menu, since the fixture's Send would use the
        // fixture's own menus, which this test doesn't build.
        menu.OnInputMessage(&press);
        menu.OnInputMessage(&release);
        EXPECT_EQ(menu.GetFocus(), levelLoaded ? FOCUS_Game : FOCUS_Menu);
        EXPECT_EQ(menu.GetCurrentPage()->m_path.ToStd(), levelLoaded ? "root" : "root->game");
        g_MenuManager = nullptr;
        g_GameInstance = nullptr;
    }
    engine.Install();
}

// The rectangle spans 265 to 435 and 263 to 323. The four corners must hit, while a point one
// pixel beyond each side must miss, so changing an inclusive comparison to an exclusive one fails
// here.
TEST_F(MenuManagerFixture, HitTestsIncludeTheBordersAndOnlyControlsThatAnswerClick)
{
    engine.Sprite("menu_button_settings_inactive").SetSize(170, 60);
    MakeMenus();
    menus->OpenMenu();
    const KR::Control& settings = ControlAt("root", 1);
    ASSERT_EQ(settings.m_right, 435);
    ASSERT_EQ(settings.m_bottom, 323);
    struct Case
    {
        int x, y;
        bool follows;
    };
    const Case cases[] = {
        {265, 263, true}, {435, 323, true}, {435, 263, true}, {265, 323, true},
        {264, 300, false}, {436, 300, false}, {300, 262, false}, {300, 324, false},
    };
    for (const Case& c : cases)
    {
        // A hit leaves the settings page on the stack, and the next case would then click on that
        // page instead of root.
        menus->ResetToRoot();
        engine.ClearCalls();
        Click(c.x, c.y);
        EXPECT_EQ(CurrentPath(), c.follows ? "root->settings" : "root") << c.x << "," << c.y;
        // The first number is the sound's id, here 1 for the click sound. A miss must not play
        // anything.
        EXPECT_EQ(engine.CallsStartingWith("PlaySound"),
                  c.follows ? std::vector<std::string>{"PlaySound 1 0"} : std::vector<std::string>{})
            << c.x << "," << c.y;
    }

    // A press outside every control selects nothing; moves with the button up do nothing.
    menus->ResetToRoot();
    engine.ClearCalls();
    Send(MouseMessage(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON));
    Send(MouseMessage(WM_LBUTTONUP, 10, 10));
    // The point lies inside the Settings button, and the message carries no button flag, so this
    // shows that hovering alone neither selects the control nor calls the engine.
    Send(MouseMessage(WM_MOUSEMOVE, 300, 300));
    EXPECT_EQ(menus->GetCurrentPage()->m_selected, -1);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_FALSE(menus->IsDragging());
}

// A press that opens a new page puts other buttons under the same mouse position. The release of a
// following double click must not trigger them.
TEST_F(MenuManagerFixture, AReleaseActsOnlyOnTheControlThePressWentDownOn)
{
    engine.Sprite("menu_button_playgame_inactive").SetSize(170, 60);
    engine.Sprite("menu_button_game_new_inactive").SetSize(170, 60);
    MakeMenus();
    menus->OpenMenu();
    // A button of the game page under "Play Game".
    auto* under = new KR::Function(nullptr, KR::FUNCTION_NameFirst);
    under->SetPicture("menu_button_game_new_inactive");
    under->SetPosition(D3DXVECTOR2(50, 206));
    menus->FindPage("root->game")->Add(under);

    // A double click on "Play Game": down, up, double click, up.
    Click(150, 264);
    ASSERT_EQ(CurrentPath(), "root->game");
    Send(MouseMessage(WM_LBUTTONDBLCLK, 150, 264, MK_LBUTTON));
    Send(MouseMessage(WM_LBUTTONUP, 150, 264));
    // Had the release acted on the new button, the focus would be FOCUS_EnterName, as the plain
    // click at the end of the test shows.
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    EXPECT_EQ(CurrentPath(), "root->game");

    // A press beside the buttons and a release on one: nothing; a press and release on it: it acts.
    Send(MouseMessage(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON));
    Send(MouseMessage(WM_LBUTTONUP, 150, 264));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    Click(150, 264);
    EXPECT_EQ(menus->GetFocus(), FOCUS_EnterName);
}

// A slider holds only a position, and the text is looked up from it. Resolution positions count
// distinct sizes, so the two 800 by 600 modes share position 1 and 1024 by 768 is position 2.
TEST_F(MenuManagerFixture, TheResolutionAndRefreshSlidersShowWhatTheirPositionStandsFor)
{
    engine.modes = {{640, 480, 60, 16}, {800, 600, 60, 16}, {800, 600, 75, 16}, {1024, 768, 70, 16}};
    // No listed mode has 32 bits, so opening the menu runs the display at 60. The 75 expected in
    // the first row is therefore the user's rate, not the menu's.
    engine.display = Vandrel::DisplaySettings{800, 600, 75, 16, 1.0f, 0, 0, true, false};
    MakeMenus();
    MenuPage& page = *menus->FindPage("root->settings->video");
    menus->OpenMenu();
    menus->PushPage(PageLink{"root->settings->video", -1});
    auto& resolution = dynamic_cast<KR::SliderBar&>(*page.FindControl("resolution"));
    auto& refresh = dynamic_cast<KR::SliderBar&>(*page.FindControl("refreshrate"));
    // The other sliders show their values: gamma 1.0 at 17, no antialiasing, no anisotropy.
    struct Case
    {
        int resolution, refresh;   // -1: left where the frame before put it
        std::vector<std::string> texts;
    };
    // The rows build on each other. Choosing 1024 by 768 changes the rate to 70 without the
    // refresh slider being touched, because that size has no other rate.
    const Case cases[] = {
        {-1, -1, {"800 X 600", "75", "17", "0", "0"}},
        {-1, 0, {"800 X 600", "60", "17", "0", "0"}},
        {2, -1, {"1024 X 768", "70", "17", "0", "0"}},   // a new size: its rates
        {0, -1, {"640 X 480", "60", "17", "0", "0"}},
        {7, 9, {"7", "60", "17", "0", "0"}},             // out of range: the value, the current rate
    };
    for (const Case& c : cases)
    {
        if (c.resolution >= 0)
            resolution.m_value = c.resolution;
        if (c.refresh >= 0)
            refresh.m_value = c.refresh;
        engine.draws.clear();
        // The sliders' values are set directly, without a message, so the frame drawn here is what
        // has to bring the texts and the rates up to date.
        menus->Render(&engine.Font("cgmono"));
        std::vector<std::string> texts;
        // The slider texts are drawn in this font, which separates them from pictures and other
        // text. They arrive in draw order: resolution, refresh rate, gamma, antialiasing,
        // anisotropy.
        for (const FakeDraw& draw : DrawsOf("arial"))
            texts.push_back(draw.text);
        EXPECT_EQ(texts, c.texts) << c.resolution << " " << c.refresh;
    }
}

// Sets the selection by hand to test Enter apart from the mouse. A link is followed, while a
// control that asks for confirmation opens no popup.
TEST_F(MenuManagerFixture, EnterActsOnTheSelectedControlOnlyForLinks)
{
    MakeMenus();
    menus->OpenMenu();
    MenuPage& root = *menus->FindPage("root");
    // Enter with nothing selected does nothing.
    Send(KeyDown(VK_RETURN));
    EXPECT_EQ(CurrentPath(), "root");

    root.m_selected = 3;   // "Quit Game": its confirm answer is not acted on for Enter
    engine.ClearCalls();
    Send(KeyDown(VK_RETURN));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    EXPECT_TRUE(engine.executed.empty());

    root.m_selected = 1;   // "Settings"
    Send(KeyDown(VK_RETURN));
    EXPECT_EQ(CurrentPath(), "root->settings");
    // The page just opened starts with no selection, so pressing Enter again would do nothing
    // there.
    EXPECT_EQ(menus->FindPage("root->settings")->m_selected, -1);
}

// Quitting takes two steps: the click only opens the popup and remembers the control by name, and
// Enter then counts as yes and runs the command.
TEST_F(MenuManagerFixture, QuitAsksFirstAndQuitsOnYesInTheUsersDisplayMode)
{
    engine.display = Vandrel::DisplaySettings{1024, 768, 85, 16, 1.5f, 0, 0, false, false};
    MakeMenus();
    menus->OpenMenu();
    // Removes the switch to the menu mode from the record, so the later list of display changes
    // holds only the return to the user's mode.
    engine.ClearCalls();
    Click(Control("root", "quit"));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Popup);
    EXPECT_EQ(menus->GetPendingControl().path.ToStd(), "quit");
    EXPECT_EQ(menus->GetPendingControl().key, -1);
    // Sound 2 is the tone; a control that asks first doesn't play the click sound.
    EXPECT_EQ(engine.CallsStartingWith("PlaySound"), (std::vector<std::string>{"PlaySound 2 0"}));
    EXPECT_TRUE(engine.executed.empty());

    Send(KeyDown(VK_RETURN));
    EXPECT_EQ(engine.executed, (std::vector<std::string>{"quit"}));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    // The settings in force at exit go into the settings file: the user's are back first.
    EXPECT_EQ(engine.CallsStartingWith("ApplyDisplaySettings"),
              (std::vector<std::string>{"ApplyDisplaySettings 1024x768"}));
    // Compares positions in the call record. If the mode was never restored, the first search
    // gives the end and the comparison fails.
    EXPECT_LT(std::find(engine.calls.begin(), engine.calls.end(), "ApplyDisplaySettings 1024x768"),
              std::find(engine.calls.begin(), engine.calls.end(), "ExecuteCommand quit"));
    EXPECT_EQ(engine.display.bpp, 16u);
}

TEST_F(MenuManagerFixture, AHeldButtonRepeatsTheLastMouseMessageAsAPressEveryQuarterSecond)
{
    MakeMenus();
    menus->OpenMenu();
    MenuPage& page = *menus->FindPage("root->settings->audio");
    auto* slider = new KR::SliderBar();
    slider->SetPosition(D3DXVECTOR2(400, 200));
    slider->Setup(0, 100, 1, 50);
    page.Add(slider);
    menus->PushPage(PageLink{"root->settings->audio", -1});

    // Five pixels in from the arrow's left edge, so the press lands on the arrow and steps the
    // value by 1.
    const int rightArrowX = static_cast<int>(slider->m_rightArrowPosition.x) + 5;
    Send(MouseMessage(WM_LBUTTONDOWN, rightArrowX, 210, MK_LBUTTON));
    EXPECT_EQ(slider->m_value, 51);
    struct Tick
    {
        float dt;
        int value;
    };
    // Time adds up until it exceeds 0.25, then starts again from zero. 0.2 + 0.04 = 0.24 is too
    // little and 0.26 steps to 52. The next 0.25 alone is not enough, so the surplus wasn't
    // carried over, and 0.01 more steps to 53.
    const Tick ticks[] = {{0.2f, 51}, {0.04f, 51}, {0.02f, 52}, {0.25f, 52}, {0.01f, 53}};
    for (const Tick& tick : ticks)
    {
        menus->Update(tick.dt);
        menus->Render(&engine.Font("cgmono"));
        EXPECT_EQ(slider->m_value, tick.value) << tick.dt;
    }
    // The release ends the hold: nothing repeats any more.
    Send(MouseMessage(WM_LBUTTONUP, rightArrowX, 210));
    EXPECT_FALSE(menus->IsButtonHeld());
    // A full second is four times the repeat interval, so a hold that was still active would show
    // in the value.
    menus->Update(1.0f);
    menus->Render(&engine.Font("cgmono"));
    EXPECT_EQ(slider->m_value, 53);

    // A key message that leaves the held flag standing (odd key code) is never replayed.
    Send(MouseMessage(WM_LBUTTONDOWN, rightArrowX, 210, MK_LBUTTON));
    EXPECT_EQ(slider->m_value, 54);
    // The code of 'A' is 65, whose lowest bit is set just like MK_LBUTTON in a mouse message. That
    // is why the held flag survives this key.
    Send(InputMessage{WM_KEYDOWN, 'A', 0x001E0001});
    EXPECT_TRUE(menus->IsButtonHeld());
    menus->Update(1.0f);
    menus->Render(&engine.Font("cgmono"));
    EXPECT_EQ(slider->m_value, 54);
}

// A press on the bar starts a drag that owns the mouse until the release, and afterwards the
// arrows must work as single steps again.
TEST_F(MenuManagerFixture, ADragLastsFromThePressToTheReleaseAndArrowsStepAfterIt)
{
    MakeMenus();
    menus->OpenMenu();
    // The sizes must be set before the slider below is built and positioned, since its bar and
    // arrows are laid out from them. The bar then starts at 434, to the right of the 22 pixel
    // arrow.
    engine.Sprite("menu_control_sliderbar_bar").SetSize(200, 32);
    engine.Sprite("menu_control_sliderbar_leftarrow").SetSize(22, 32);
    engine.Sprite("menu_control_sliderbar_rightarrow").SetSize(22, 32);
    MenuPage& page = *menus->FindPage("root->settings->audio");
    auto* slider = new KR::SliderBar();
    slider->SetPosition(D3DXVECTOR2(400, 200));
    slider->Setup(0, 100, 1, 50);
    page.Add(slider);
    menus->PushPage(PageLink{"root->settings->audio", -1});
    const int barX = static_cast<int>(slider->m_barPosition.x);
    ASSERT_EQ(barX, 434);

    Send(MouseMessage(WM_LBUTTONDOWN, barX + 100, 210, MK_LBUTTON));
    EXPECT_TRUE(menus->IsDragging());
    EXPECT_TRUE(slider->m_dragging);
    // The press is at the middle of the bar, which already stands for 50, so starting the drag
    // doesn't move the value.
    EXPECT_EQ(slider->m_value, 50);
    // The drag follows the mouse beyond the control and stops at the range's ends.
    Send(MouseMessage(WM_MOUSEMOVE, barX + 190, 400, MK_LBUTTON));
    EXPECT_EQ(slider->m_value, 100);
    Send(MouseMessage(WM_MOUSEMOVE, barX + 10, 400, MK_LBUTTON));
    EXPECT_EQ(slider->m_value, 0);
    // The numbers fit a travel of 180 pixels, from 10 to 190 within the bar: 55 - 10 = 45 is a
    // quarter of it and gives 25.
    Send(MouseMessage(WM_MOUSEMOVE, barX + 55, 400, MK_LBUTTON));
    EXPECT_EQ(slider->m_value, 25);
    Send(MouseMessage(WM_LBUTTONUP, barX + 55, 400));
    EXPECT_FALSE(menus->IsDragging());
    EXPECT_FALSE(slider->m_dragging);
    EXPECT_EQ(slider->m_value, 25);

    // A click on the left arrow steps once, not a jump to the minimum.
    Click(slider->m_left + 5, 210);
    EXPECT_EQ(slider->m_value, 24);
    Click(slider->m_right - 5, 210);
    EXPECT_EQ(slider->m_value, 25);
    EXPECT_FALSE(menus->IsDragging());
}

// Compares whole frames in draw order: the page's picture comes first and the controls follow in
// the order the page holds them.
TEST_F(MenuManagerFixture, TheMenuDrawsItsPageItsControlsAndTheHelpText)
{
    MakeMenus();
    menus->OpenMenu();
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    std::vector<std::string> sources;
    for (const FakeDraw& draw : engine.draws)
        sources.push_back(draw.source);
    // The hidden "Back to Game" is not drawn before a level has been loaded.
    EXPECT_EQ(sources, (std::vector<std::string>{"menu_title_mainmenu", "menu_button_playgame_inactive",
                                                 "menu_button_settings_inactive", "menu_button_changeaccount_inactive",
                                                 "menu_button_quit_inactive"}));
    EXPECT_EQ(engine.draws[0].position, D3DXVECTOR2(0, 0));
    EXPECT_FALSE(engine.draws[0].hasScale);
    EXPECT_EQ(engine.draws[0].colour, 0xFFFFFFFFu);
    // Entry 0 is the page's picture, so entry 2 is the page's second control, Settings.
    EXPECT_EQ(engine.draws[2].position, D3DXVECTOR2(265, 263));

    Click(ControlAt("root", 2));
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    // The help text uses the font passed to Render. It appears on the change account page, while
    // the exact list for the root page above leaves no room for it.
    const std::vector<FakeDraw> help = DrawsOf("cgmono");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].position, D3DXVECTOR2(228, 125));
    EXPECT_EQ(help[0].text, g_ControlsHelpText);

    // In the game nothing of the menu is drawn.
    menus->SetFocus(FOCUS_Game);
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    EXPECT_TRUE(engine.draws.empty());
}

// The text is laid out with spaces for a fixed width font, so its columns, rules and blank lines
// are checked by position. Editing a line in it can shift the indices used here.
TEST(ControlsHelpText, HasThirtyTwoLinesWithAlignedKeysAndRules)
{
    const std::string text = g_ControlsHelpText;
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    // The final newline adds no line of its own, so 32 is also the number of newlines in the text.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], "Default Control");
    for (int rule : {1, 12, 16, 22})
        EXPECT_EQ(lines[rule], std::string(75, '-')) << rule;
    for (int line = 2; line <= 9; ++line)
    {
        EXPECT_NE(lines[line][37], ' ') << line;
        // The first double space marks the end of the action's name, so names may contain single
        // spaces. After it the next character must be at column 37: "Jump" ends at 4 and is
        // followed by 33 spaces.
        EXPECT_EQ(lines[line].find_first_not_of(' ', lines[line].find("  ")), 37u) << line;
    }
    EXPECT_EQ(lines[6], "Jump                                 Space");
    // These lines end in a space that is part of the expected text, so trimming trailing blanks
    // from it breaks the test.
    for (int line = 23; line <= 26; ++line)
        EXPECT_EQ(lines[line].back(), ' ') << line;
    for (int empty : {10, 14, 20, 27})
        EXPECT_TRUE(lines[empty].empty()) << empty;
    EXPECT_EQ(lines[31], "- Jab, Snap Kick, Short Uppercut, Reverse Punch");
}
