/*
 * Tests the game page as a user meets it, with clicks and keys sent through the menu manager to
 * the slots and the four buttons. The usual path is "New", a typed name, Return, a click on a slot
 * and then a button that starts a level or deletes the account. Buttons in confirm mode first open
 * a popup, and nothing happens until it is answered. Starting a level makes the selected account
 * current, closes the menu and restores the user's display, so a test that goes on afterwards has
 * to reopen the page.
 */
#include "MenuTestSupport.h"

#include "menus/AccountManager.h"
#include "menus/AccountPage.h"
#include "menus/controls/Function.h"

namespace
{
    class AccountPageTest : public MenuFixture
    {
    protected:
        void SetUp() override
        {
            MenuFixture::SetUp();
            UseMenuPictureSizes();
            // The 1024 x 768 given here is what ExpectLevelStart looks for when the menu closes
            // and the display is put back.
            engine.display = {1024, 768, 60, 32, 1.0f, 0, 0, false, false};
            MakeMenus();
            OpenAt(kGamePagePath);
            accounts = FindAccountManager(*menus);
            // A fatal failure in SetUp makes the framework skip the test body, so the tests can
            // use the pointer unchecked.
            ASSERT_NE(accounts, nullptr);
        }

        // The button of that name on the game page.
        void Press(const std::string& name)
        {
            int x, y;
            ClickPoint(Control<KR::Function>(kGamePagePath, name), x, y);
            Click(x, y);
        }
        // Aims 40 below the slot's top, well within its height of 95: slot 3 is clicked at (300,
        // 465).
        void ClickSlot(int slot) { Click(300, 125 + slot * 100 + 40); }
        void Type(const std::string& text)
        {
            for (char c : text)
                Char(c);
        }
        // Makes an account through "New" and the name entry.
        void MakeAccount(const std::string& name)
        {
            Press("New");
            // The keys below go wherever the focus is, so a failed opening must stop the helper
            // here.
            ASSERT_EQ(menus->GetFocus(), FOCUS_EnterName);
            // Empties the entry first, so that the account gets just the typed text. Delete and
            // Return with nothing typed give "Player".
            Key(VK_DELETE);
            Type(name);
            Key(VK_RETURN);
            ASSERT_EQ(menus->GetFocus(), FOCUS_Menu);
        }

        // Makes "Ann", selects her slot and presses a button that should start the given level;
        // confirm tells whether a popup has to be answered first. A failed ASSERT leaves only this
        // helper and not the calling test, so callers should have nothing after it that depends on
        // its success.
        void ExpectLevelStart(const std::string& button, bool confirm, const std::string& level)
        {
            MakeAccount("Ann");
            ClickSlot(0);
            // Drops the calls made so far, so that the display change found below comes from the
            // button.
            engine.ClearCalls();
            Press(button);
            if (confirm)
            {
                ASSERT_EQ(menus->GetFocus(), FOCUS_Popup);
                // While the popup waits, the level must not have begun to load.
                EXPECT_NE(game.GetState(), GS_ShowLoading);
                Key(VK_RETURN);
            }
            EXPECT_EQ(menus->GetFocus(), FOCUS_Game);
            EXPECT_TRUE(game.IsFadingIn());
            EXPECT_EQ(game.GetState(), GS_ShowLoading);
            EXPECT_EQ(game.GetLevelName().ToStd(), level);
            // The menu closed back to the user's display.
            EXPECT_EQ(engine.CallsStartingWith("ApplyDisplaySettings"),
                      (std::vector<std::string>{"ApplyDisplaySettings 1024x768"}));
            ASSERT_NE(accounts->GetCurrentAccount(), nullptr);
            EXPECT_EQ(accounts->GetCurrentAccount()->m_name.ToStd(), "Ann");
        }

        KR::AccountManager* accounts = nullptr;
    };

    TEST_F(AccountPageTest, ThePageHoldsTheSlotsAndFourButtons)
    {
        struct Expected
        {
            const char* name;
            int left, top;
            int mode;
            KR::Callback callback;
        };
        const Expected buttons[] = {
            {"Continue", 50, 122, KR::FUNCTION_Run, &ContinueGame},
            {"New", 50, 206, KR::FUNCTION_NameFirst, &NewAccount},
            {"Delete", 50, 290, KR::FUNCTION_Confirm, &DeleteAccount},
            {"Stage Select", 50, 374, KR::FUNCTION_Confirm, &StageSelect},
        };
        const MenuPage* page = menus->FindPage(kGamePagePath);
        EXPECT_EQ(page->m_picture, &engine.Sprite("menu_title_game"));
        // The Back button, the account slots, then the four buttons.
        ASSERT_EQ(page->m_controls.size(), 6u);
        EXPECT_EQ(page->m_controls[1], accounts);
        EXPECT_EQ(accounts->m_caption.ToStd(), "Account Manager");
        EXPECT_EQ(accounts->m_left, 228);
        // The control starts at the top of the screen, though its first slot begins at 125.
        EXPECT_EQ(accounts->m_top, 0);
        EXPECT_EQ(accounts->m_right, 799);
        EXPECT_EQ(accounts->m_bottom, 600);
        EXPECT_EQ(accounts->GetSlot(0).loc_clickable.top, 125);
        for (size_t i = 0; i < 4; ++i)
        {
            // Controls 0 and 1 are Back and the slots, so button i sits at i + 2. The cast gives
            // null for another kind of control, which the next check catches.
            const auto* f = dynamic_cast<const KR::Function*>(page->m_controls[i + 2]);
            ASSERT_NE(f, nullptr) << i;
            EXPECT_EQ(f->m_name.path.ToStd(), buttons[i].name);
            EXPECT_EQ(f->m_caption.ToStd(), buttons[i].name);
            EXPECT_EQ(f->m_left, buttons[i].left) << buttons[i].name;
            EXPECT_EQ(f->m_top, buttons[i].top) << buttons[i].name;
            EXPECT_EQ(f->m_mode, buttons[i].mode) << buttons[i].name;
            EXPECT_EQ(f->m_callback, buttons[i].callback) << buttons[i].name;
        }
    }

    TEST_F(AccountPageTest, NewTakesTheTypedNameIntoTheFirstUnusedSlot)
    {
        MakeAccount("Mira 7");
        EXPECT_EQ(accounts->GetSlot(0).m_name.ToStd(), "Mira 7");
        EXPECT_EQ(accounts->GetSelected(), 0);
        // Nothing typed: the default name; a selected used slot is kept.
        Press("New");
        // Slot 0 is still selected from its creation, so this "New" aims at a used slot and must
        // leave "Mira 7" in place.
        Key(VK_DELETE);
        Key(VK_RETURN);
        EXPECT_EQ(accounts->GetSlot(0).m_name.ToStd(), "Mira 7");
        ClickSlot(2);
        Press("New");
        Key(VK_DELETE);
        Key(VK_RETURN);
        EXPECT_EQ(accounts->GetSlot(2).m_name.ToStd(), "Player");
        // The popup's right button creates nothing.
        ClickSlot(1);
        Press("New");
        // Lands at (550, 360), which is 450 right of and 160 below a popup corner at (100, 200).
        Click(400 - 300 + 450, 300 - 100 + 160);
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
        EXPECT_FALSE(accounts->GetSlot(1).IsUsed());
    }

    TEST_F(AccountPageTest, ContinueWithoutAUsedSlotStaysOnThePage)
    {
        // The -1 pass makes no click and so runs with nothing selected. It has to come first,
        // because the click on unused slot 3 leaves a selection behind.
        for (int slot : {-1, 3})
        {
            if (slot >= 0)
                ClickSlot(slot);
            engine.ClearCalls();
            Press("Continue");
            EXPECT_EQ(menus->GetFocus(), FOCUS_Menu) << slot;
            EXPECT_NE(game.GetState(), GS_ShowLoading) << slot;
            EXPECT_FALSE(game.IsFadingIn()) << slot;
            EXPECT_EQ(engine.CountCalls("ApplyDisplaySettings"), 0u) << slot;
            EXPECT_EQ(menus->GetCurrentPage()->m_path.ToStd(), kGamePagePath);
        }
    }

    TEST_F(AccountPageTest, ContinueStartsTheTechnologyMapWithTheSelectedAccount)
    {
        // No popup is expected, since "Continue" is a button that runs at once.
        ExpectLevelStart("Continue", false, "technologymap");
    }

    TEST_F(AccountPageTest, StageSelectStartsTheTutorialAfterItsConfirm)
    {
        ExpectLevelStart("Stage Select", true, "tutorial");
    }

    TEST_F(AccountPageTest, DeletingTheCurrentAccountAfterItsConfirmLeavesNone)
    {
        MakeAccount("Ann");
        ClickSlot(0);
        // Makes "Ann" current by starting a level. That closes the menu, hence the reopening and
        // the new click on her slot before "Delete".
        Press("Continue");
        ASSERT_NE(accounts->GetCurrentAccount(), nullptr);
        OpenAt(kGamePagePath);
        ClickSlot(0);
        Press("Delete");
        ASSERT_EQ(menus->GetFocus(), FOCUS_Popup);
        // The popup alone deletes nothing; the slot is freed by the Return that confirms it.
        EXPECT_TRUE(accounts->GetSlot(0).IsUsed());
        Key(VK_RETURN);
        EXPECT_FALSE(accounts->GetSlot(0).IsUsed());
        EXPECT_EQ(accounts->GetCurrentAccount(), nullptr);
    }
}
