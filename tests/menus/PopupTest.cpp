/*
 * Drives the menu's popups with fake window messages and checks the focus, the count of callback
 * runs, the typed name and the recorded draws. The fixture puts two buttons on one page; a click
 * on either opens its popup, which then takes the input until a key or a button release ends it.
 * The callbacks report through a global counter, which is reset before each test. Menus must be
 * built and opened before a popup can be, and expected positions follow from centring a 600 x 200
 * picture on the display in use.
 */
#include "MenuManagerInput.h"

#include "menus/controls/Function.h"
#include "menus/controls/Link.h"
#include "menus/popups/PopupLayout.h"

#include <cstring>

namespace
{
    int g_accepted = 0;
    ControlAction Accept()
    {
        ++g_accepted;
        return CA_Handled;
    }
    // Moves the focus during the callback, so a test can tell whether closing the popup overwrites
    // that choice with the menu.
    ControlAction AcceptAndLeave()
    {
        ++g_accepted;
        g_MenuManager->SetFocus(FOCUS_Game);
        return CA_Handled;
    }

    class PopupTest : public MenuManagerFixture
    {
    protected:
        // With 600 x 200 pictures on the 800 x 600 menu the popup corner is ((800 - 600) / 2, (600
        // - 200) / 2) = (100, 200), the corner that ReleaseAt adds to its offsets. Other sizes
        // here would shift every release.
        void SetUp() override
        {
            MenuManagerFixture::SetUp();
            g_accepted = 0;
            for (const char* popup : {"menu_confirm", "menu_enter_name", "popup_death"})
                engine.Sprite(popup).SetSize(600, 200);
        }

        // A page with a confirm button "ask" and a name button "name" as the current page.
        void MakeMenusWithButtons(KR::Callback callback = &Accept)
        {
            MakeMenus();
            menus->OpenMenu();
            MenuPage& page = *menus->FindPage("root->change_account");
            // The two buttons share x 50 but lie 84 pixels apart in y. The mode decides which
            // popup a button opens: the confirm question or the name entry.
            for (auto [name, mode] : {std::pair{"ask", KR::FUNCTION_Confirm}, std::pair{"name", KR::FUNCTION_NameFirst}})
            {
                auto* button = new KR::Function(callback, mode);
                button->m_name.path = name;
                button->SetPicture("menu_button_game_new_inactive");
                button->SetPosition(D3DXVECTOR2(50.0f, mode == KR::FUNCTION_Confirm ? 122.0f : 206.0f));
                page.Add(button);
            }
            menus->PushPage(PageLink{"root->change_account", -1});
        }
        void Open(const char* name)
        {
            Click(Control("root->change_account", name));
        }
        // A left-button release on the popup, relative to its corner at (100, 200).
        void ReleaseAt(int dx, int dy) { Send(MouseMessage(WM_LBUTTONUP, 100 + dx, 200 + dy)); }
        void Type(const std::string& text)
        {
            // Going through unsigned char keeps a byte above 127 from being sign-extended into a
            // huge character code.
            for (char ch : text)
                Send(Character(static_cast<unsigned char>(ch)));
        }
    };

// Counted from the whole corner, the left area spans x 75 to 225 and the right one 375 to 525,
// both y 140 to 187, ends included. So x 325 is 100 + 225 and hits, while 326 misses. For the 601
// x 201 picture the corner counts as 99: x 324 still hits and 325 misses, and 174 would miss if
// 99.5 were rounded up.
TEST_F(PopupTest, ButtonAreasIncludeTheirBordersRelativeToTheWholePartOfTheCentredCorner)
{
    struct Case
    {
        unsigned width, height;
        int x, y;
        PopupButton button;
    };
    // A 600 x 200 picture on 800 x 600 sits at (100, 200); a 601 x 201 one at (99.5, 199.5), so its
    // areas count from (99, 199).
    const Case cases[] = {
        {600, 200, 175, 340, POPUP_Left},  {600, 200, 325, 387, POPUP_Left},  {600, 200, 326, 340, POPUP_None},
        {600, 200, 174, 340, POPUP_None},  {600, 200, 175, 339, POPUP_None},  {600, 200, 175, 388, POPUP_None},
        {600, 200, 475, 340, POPUP_Right}, {600, 200, 625, 387, POPUP_Right}, {600, 200, 626, 387, POPUP_None},
        {600, 200, 400, 360, POPUP_None},  {601, 201, 174, 339, POPUP_Left},  {601, 201, 324, 386, POPUP_Left},
        {601, 201, 325, 386, POPUP_None},  {601, 201, 624, 339, POPUP_Right},
    };
    for (const Case& c : cases)
    {
        engine.Sprite("odd").SetSize(c.width, c.height);
        const PopupLayout layout(&engine.Sprite("odd"), 800, 600);
        EXPECT_EQ(layout.ButtonAt(c.x, c.y), c.button) << c.width << " " << c.x << "," << c.y;
    }
    engine.Sprite("odd").SetSize(601, 201);
    // The drawing position keeps its half pixel; only the hit test drops the fraction.
    EXPECT_EQ(PopupLayout(&engine.Sprite("odd"), 800, 600).position, D3DXVECTOR2(99.5f, 199.5f));
}

TEST_F(PopupTest, TheConfirmPopupRunsThePendingCallbackOnYesOrEnterAndReturnsToTheMenu)
{
    struct Case
    {
        const char* how;
        int accepted;
    };
    const Case cases[] = {{"enter", 1}, {"left", 1}, {"escape", 0}, {"right", 0}};
    // Each way of answering gets new menus, and the counter is cleared by hand because SetUp runs
    // once for the whole test, not once per case.
    for (const Case& c : cases)
    {
        MakeMenusWithButtons();
        g_accepted = 0;
        Open("ask");
        ASSERT_EQ(menus->GetFocus(), FOCUS_Popup);
        // Presses, moves and other keys do nothing.
        Send(MouseMessage(WM_LBUTTONDOWN, 200, 350, MK_LBUTTON));
        Send(KeyDown('Y'));
        // This lands at (400, 300), above both button areas, so the popup must stay open.
        ReleaseAt(300, 100);
        EXPECT_EQ(menus->GetFocus(), FOCUS_Popup);
        // The releases use the outermost columns of the areas: 75 is the first of the left one and
        // 525 the last of the right one, both on the top row 140.
        const std::string how = c.how;
        if (how == "enter")
            Send(KeyDown(VK_RETURN));
        else if (how == "escape")
            Send(KeyDown(VK_ESCAPE));
        else
            ReleaseAt(how == "left" ? 75 : 525, 140);
        EXPECT_EQ(g_accepted, c.accepted) << how;
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu) << how;
    }
    // A callback that moved the focus itself keeps it.
    MakeMenusWithButtons(&AcceptAndLeave);
    // The popup may not set the menu focus after the callback has run, or FOCUS_Game would be lost
    // here.
    Open("ask");
    Send(KeyDown(VK_RETURN));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Game);
}

TEST_F(PopupTest, APendingControlThatIsGoneOrNoFunctionRunsNothing)
{
    MakeMenusWithButtons();
    // The first name matches no control; the second finds a control that is a Link and so has no
    // callback to run. The popups are opened directly because the page's own buttons would pass
    // valid names. Either way Enter must still close the popup.
    for (const char* pending : {"nothing by this name", "link"})
    {
        auto* link = new KR::Link();
        link->m_name.path = "link";
        menus->GetCurrentPage()->Add(link);
        menus->OpenPopup(FOCUS_Popup, pending);
        Send(KeyDown(VK_RETURN));
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
        menus->OpenPopup(FOCUS_EnterName, pending);
        Send(KeyDown(VK_RETURN));
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    }
    EXPECT_EQ(g_accepted, 0);
}

TEST_F(PopupTest, NameEntryEditsFifteenAsciiCharactersThatStayForTheNextTime)
{
    MakeMenusWithButtons();
    Open("name");
    ASSERT_EQ(menus->GetFocus(), FOCUS_EnterName);
    EXPECT_STREQ(menus->GetName(), "Player");
    struct Step
    {
        InputMessage message;
        const char* name;
    };
    // The steps build on each other's text. A real Backspace press sends both a key-down and
    // character 8, so only the key-down may delete, or one press would remove two letters.
    // Likewise KeyDown('A') adds nothing, since letters arrive as characters. 0x141 has the low
    // byte 0x41, 'A', and would slip in if the code were narrowed before its range check.
    const Step steps[] = {
        {KeyDown(VK_BACK), "Playe"},
        {Character('r'), "Player"},
        {Character(' '), "Player "},
        {Character('7'), "Player 7"},
        // Punctuation, control characters and anything outside ASCII are refused.
        {Character('!'), "Player 7"},
        {Character('\t'), "Player 7"},
        {Character(0xE9), "Player 7"},
        {Character(0x263A), "Player 7"},
        {Character(0x141), "Player 7"},
        {Character(8), "Player 7"},
        {Character(VK_RETURN), "Player 7"},
        {KeyDown('A'), "Player 7"},
        {KeyDown(VK_DELETE), ""},
        {KeyDown(VK_BACK), ""},
        {Character('Z'), "Z"},
    };
    for (const Step& step : steps)
    {
        Send(step.message);
        EXPECT_STREQ(menus->GetName(), step.name) << step.message.message << " " << step.message.wParam;
        EXPECT_EQ(menus->GetFocus(), FOCUS_EnterName);
    }
    // Of these twenty letters fourteen fit behind the "Z", up to "n", which makes fifteen; the
    // rest are dropped.
    Type("abcdefghijklmnopqrst");
    EXPECT_STREQ(menus->GetName(), "Zabcdefghijklmn");

    // Cancel keeps the text for the next time; OK runs the button's callback.
    ReleaseAt(400, 150);
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    EXPECT_EQ(g_accepted, 0);
    Open("name");
    EXPECT_STREQ(menus->GetName(), "Zabcdefghijklmn");
    // Row 187 is the last one of the OK area.
    ReleaseAt(200, 187);
    EXPECT_EQ(g_accepted, 1);
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
}

TEST_F(PopupTest, PopupsAreDrawnOverTheMenuAndTheNameOverItsPopup)
{
    MakeMenusWithButtons();
    Open("name");
    // Draws recorded earlier would upset the checks by index, which rely on the order page, popup,
    // name.
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    ASSERT_GE(engine.draws.size(), 3u);
    EXPECT_EQ(engine.draws[0].source, "menu_title_background");   // the page first
    const FakeDraw& name = engine.draws.back();
    const FakeDraw& popup = engine.draws[engine.draws.size() - 2];
    EXPECT_EQ(popup.source, "menu_enter_name");
    EXPECT_EQ(popup.position, D3DXVECTOR2(100, 200));
    EXPECT_EQ(name.source, "arialbd");
    EXPECT_EQ(name.text, "Player");
    EXPECT_EQ(name.position, D3DXVECTOR2(277, 290));
    EXPECT_EQ(menus->GetFocus(), FOCUS_EnterName);

    // The name popup has to close first, because while it is open the click on "ask" would go to
    // it and not to the page.
    Send(KeyDown(VK_ESCAPE));
    Open("ask");
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    EXPECT_EQ(engine.draws.back().source, "menu_confirm");
    EXPECT_EQ(engine.draws.back().position, D3DXVECTOR2(100, 200));
}

TEST_F(PopupTest, TheDeathPopupSitsOnTheUsersDisplayAndRestartsOrReturnsToTheMenu)
{
    UseGame(true);
    // On 1024 x 768 the corner moves to ((1024 - 600) / 2, (768 - 200) / 2) = (212, 284).
    engine.display = Vandrel::DisplaySettings{1024, 768, 60, 32, 1.0f, 0, 0, false, false};
    MakeMenus();
    menus->OpenMenu();
    menus->CloseMenu();
    menus->SetFocus(FOCUS_Death);
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    // Exactly one draw: no menu page lies beneath this popup.
    ASSERT_EQ(engine.draws.size(), 1u);
    EXPECT_EQ(engine.draws[0].source, "popup_death");
    EXPECT_EQ(engine.draws[0].position, D3DXVECTOR2(212, 284));

    // Restart: only the request, however often.
    for (int i = 0; i < 2; ++i)
    {
        Send(KeyDown(VK_RETURN));
        EXPECT_TRUE(game.IsRestartRequested());
        EXPECT_EQ(menus->GetFocus(), FOCUS_Death);
    }
    Send(MouseMessage(WM_LBUTTONUP, 212 + 100, 284 + 150));   // left area: restart again
    EXPECT_EQ(menus->GetFocus(), FOCUS_Death);
    Send(MouseMessage(WM_LBUTTONUP, 112 + 100, 184 + 150));   // where the area would be on 800 x 600
    EXPECT_EQ(menus->GetFocus(), FOCUS_Death);

    // Menu: back to the menu in its own mode.
    engine.ClearCalls();
    // Offset (400, 150) is in the right area. The call list was cleared just before, so the single
    // mode change expected below comes from this release alone.
    Send(MouseMessage(WM_LBUTTONUP, 212 + 400, 284 + 150));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
    EXPECT_EQ(engine.CallsStartingWith("ApplyDisplaySettings"), (std::vector<std::string>{"ApplyDisplaySettings 800x600"}));
    EXPECT_TRUE(engine.cursorFree);
    EXPECT_EQ(StackPaths(), (std::vector<std::string>{"root"}));

    // Escape must lead to the menu just as the right button does.
    menus->CloseMenu();
    menus->SetFocus(FOCUS_Death);
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
}
}  // namespace
