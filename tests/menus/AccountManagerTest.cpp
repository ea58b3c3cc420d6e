/*
 * Drives the account slot control on its own, outside a page: the fixture places and resets it,
 * the tests then pick slots by mouse releases or by Select, and read the outcome through the slot
 * and index getters. Two indices matter. Creating and deleting act on the selected slot, while the
 * current account changes when SelectCurrent takes over the selection. Deleting a slot marks it
 * unused but leaves its fields, so use has to be judged by IsUsed. Sounds and drawing are checked
 * against what the fake engine recorded.
 */
#include "MenuTestSupport.h"

#include "menus/AccountManager.h"

#include "platform/win32_window.h"

namespace
{
    class AccountManagerTest : public MenuFixture
    {
    protected:
        void SetUp() override
        {
            MenuFixture::SetUp();
            // The picture's size gives the slots their extent: 228 + 540 = 768 on the right and
            // 125 + 95 = 220 at the bottom. It has to be known before the slots are laid out.
            engine.Sprite("menu_savebox").SetSize(540, 95);
            MakeMenus();
            accounts = std::make_unique<KR::AccountManager>();
            accounts->SetPosition(D3DXVECTOR2(228.0f, 125.0f));
            // The control's own rectangle is wider than its slots, so a release at x = 769 misses
            // slot 0 (right border 768) but is still handled.
            accounts->m_right = 799;
            accounts->m_bottom = 600;
            accounts->Reset();
        }

        // Sends a release without a press, as the release is what selects. It expects CA_Handled,
        // so it suits only points inside the control's rectangle.
        void Click(int x, int y)
        {
            const InputMessage up = Mouse(WM_LBUTTONUP, x, y);
            EXPECT_EQ(accounts->HandleEvent(&up), CA_Handled) << x << "," << y;
        }

        // The slots in use, as their names ("-" for unused).
        std::vector<std::string> Slots() const
        {
            std::vector<std::string> names;
            for (int i = 0; i < KR::AccountManager::kSlots; ++i)
            {
                const Account& a = accounts->GetSlot(i);
                // The name alone cannot tell the state: an untouched slot is called "Empty Slot#1"
                // and a deleted one keeps its old name.
                names.push_back(a.IsUsed() ? a.m_name.ToStd() : "-");
            }
            return names;
        }

        std::unique_ptr<KR::AccountManager> accounts;
    };

    TEST_F(AccountManagerTest, ResetLaysOutFourEmptySlots)
    {
        EXPECT_EQ(accounts->m_name.path.ToStd(), "accountmanager");
        // The top stays 0 although the position's y is 125, so the strip above the first slot
        // belongs to the control as well.
        EXPECT_EQ(accounts->m_top, 0);
        EXPECT_EQ(accounts->GetSelected(), KR::AccountManager::kNone);
        EXPECT_EQ(accounts->GetCurrentAccount(), nullptr);
        for (int i = 0; i < KR::AccountManager::kSlots; ++i)
        {
            const Account& a = accounts->GetSlot(i);
            EXPECT_EQ(a.loc_clickable.left, 228);
            // Slots lie 100 apart but are 95 high, which leaves a gap: slot 0 covers 125..220 and
            // slot 1 starts at 225.
            EXPECT_EQ(a.loc_clickable.top, 125 + i * 100);
            EXPECT_EQ(a.loc_clickable.right, 768);
            EXPECT_EQ(a.loc_clickable.bottom, 220 + i * 100);
            EXPECT_EQ(a.m_name.ToStd(), "Empty Slot#" + std::to_string(i + 1));
            EXPECT_FALSE(a.IsUsed());
            EXPECT_EQ(a.m_hitPoints, 1000);
            EXPECT_EQ(a.m_energy, 500);
            EXPECT_EQ(a.m_xp, 0);
            EXPECT_TRUE(a.m_moves.empty());
        }
    }

    TEST_F(AccountManagerTest, AReleaseSelectsTheSlotUnderThePointer)
    {
        struct Case
        {
            int x, y;
            int selected;
        };
        const Case cases[] = {
            {228, 125, 0}, {768, 220, 0},   // corners, borders included
            {500, 221, -1},                 // the gap between two slots
            {500, 225, 1}, {300, 425, 3}, {769, 150, -1},
            {500, 50, -1},                  // inside the control, above the first slot
        };
        for (const Case& c : cases)
        {
            // No case expects slot 2, so each release has to change the selection. A miss inside
            // the control must clear it to -1, not leave it alone.
            accounts->Select(2);
            Click(c.x, c.y);
            EXPECT_EQ(accounts->GetSelected(), c.selected) << c.x << "," << c.y;
        }
    }

    TEST_F(AccountManagerTest, OtherMessagesAndPointsOutsideAreNotSelections)
    {
        // The press and the move lie on slot 0, so a selection made by either would turn the 1
        // into 0. The release at x = 100 is left of the control: it is refused and, unlike one in
        // a gap, does not clear the selection.
        accounts->Select(1);
        const InputMessage press = Mouse(WM_LBUTTONDOWN, 300, 130);
        EXPECT_EQ(accounts->HandleEvent(&press), CA_Handled);
        const InputMessage move = Mouse(WM_MOUSEMOVE, 300, 130);
        EXPECT_EQ(accounts->HandleEvent(&move), CA_Handled);
        const InputMessage outside = Mouse(WM_LBUTTONUP, 100, 130);
        EXPECT_EQ(accounts->HandleEvent(&outside), CA_None);
        EXPECT_EQ(accounts->GetSelected(), 1);
    }

    TEST_F(AccountManagerTest, CreateFillsTheSelectedOrFirstUnusedSlotAndNeverOverwrites)
    {
        struct Step
        {
            int select;   // -1: none
            const char* name;
            std::vector<std::string> slots;
            int selected;
        };
        const Step steps[] = {
            {-1, "Ann", {"Ann", "-", "-", "-"}, 0},
            {2, "Bob", {"Ann", "-", "Bob", "-"}, 2},
            {2, "Cid", {"Ann", "-", "Bob", "-"}, 2},   // used: nothing happens
            {-1, "", {"Ann", "Player", "Bob", "-"}, 1},  // an empty name is "Player"
            {-1, "Dee", {"Ann", "Player", "Bob", "Dee"}, 3},
            {-1, "Eve", {"Ann", "Player", "Bob", "Dee"}, -1},   // all used
            {7, "Fay", {"Ann", "Player", "Bob", "Dee"}, 7},     // outside the slots: as none
        };
        // The steps share one control, so each row's slots build on the rows before it and the
        // order cannot be changed.
        for (const Step& s : steps)
        {
            accounts->Select(s.select);
            accounts->CreateAccount(s.name);
            EXPECT_EQ(Slots(), s.slots) << s.name;
            // A successful creation also selects the slot it filled: with -1 selected, "Ann" goes
            // to slot 0 and the selection becomes 0. When nothing is created the selection stays
            // as it was, even at 7.
            EXPECT_EQ(accounts->GetSelected(), s.selected) << s.name;
        }
        const Account& a = accounts->GetSlot(0);
        EXPECT_EQ(a.m_level, 1);
        EXPECT_EQ(a.m_moves, (std::vector<int>{0, 9, 1, 2, 3, 11, 22, 23}));
    }

    TEST_F(AccountManagerTest, DeleteAndCurrent)
    {
        // Nothing is selected yet, so "Ann" takes slot 0, the first unused one. "Bob" then goes to
        // slot 1 because it is selected. Creating selects a slot but does not make its account
        // current.
        accounts->CreateAccount("Ann");
        accounts->Select(1);
        accounts->CreateAccount("Bob");
        // Nothing current before a selection has been made current.
        EXPECT_EQ(accounts->GetCurrentAccount(), nullptr);
        accounts->Select(3);
        EXPECT_FALSE(accounts->SelectCurrent());   // unused
        accounts->Select(-1);
        EXPECT_FALSE(accounts->SelectCurrent());   // none
        EXPECT_EQ(accounts->GetCurrentAccount(), nullptr);
        accounts->Select(1);
        // Fatal checks, because the pointer is dereferenced just below.
        ASSERT_TRUE(accounts->SelectCurrent());
        ASSERT_NE(accounts->GetCurrentAccount(), nullptr);
        EXPECT_EQ(accounts->GetCurrentAccount()->m_name.ToStd(), "Bob");

        // Deleting another slot keeps the current account; deleting its slot ends it.
        engine.ClearCalls();
        accounts->Select(0);
        accounts->DeleteSelected();
        EXPECT_EQ(Slots(), (std::vector<std::string>{"-", "Bob", "-", "-"}));
        // Comparing the whole list shows that a deletion plays the thud once and asks nothing else
        // of the engine.
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"PlaySound " + std::to_string(g_MenuThudSound) + " 0"}));
        EXPECT_NE(accounts->GetCurrentAccount(), nullptr);
        accounts->Select(1);
        accounts->DeleteSelected();
        // The pointer becomes null although the index below is still 1, so callers have to test
        // GetCurrentAccount and not GetCurrent.
        EXPECT_EQ(accounts->GetCurrentAccount(), nullptr);
        EXPECT_EQ(accounts->GetCurrent(), 1);   // the index stays
        // The deleted slot keeps its other fields.
        EXPECT_EQ(accounts->GetSlot(1).m_name.ToStd(), "Bob");
        // Nothing selected: nothing deleted, no sound.
        engine.ClearCalls();
        accounts->Select(-1);
        accounts->DeleteSelected();
        EXPECT_TRUE(engine.calls.empty());
    }

    TEST_F(AccountManagerTest, DrawShowsEachSlot)
    {
        accounts->Select(1);
        accounts->CreateAccount("Ann");
        engine.draws.clear();
        accounts->Draw();
        std::vector<std::string> seen;
        for (const FakeDraw& d : engine.draws)
        {
            char colour[16];
            // Eight hex digits with alpha first: ffffffff is opaque white and ffff0000 opaque red.
            std::snprintf(colour, sizeof colour, "%08x", static_cast<unsigned>(d.colour));
            seen.push_back(d.source + " " + std::to_string(static_cast<int>(d.position.x)) + "," +
                           std::to_string(static_cast<int>(d.position.y)) + " " + colour +
                           (d.text.empty() ? "" : " " + d.text));
        }
        const std::vector<std::string> expected = {
            "menu_savebox 228,125 ffffffff",
            "arialbd 458,160 ffffffff Unused Slot",
            "menu_savebox 228,225 ffffffff",
            "arial 258,240 ffff0000 Player: Ann",
            "arial 258,265 ffff0000 Level: 1",
            "arial 258,290 ffff0000 Moves: 7",
            "arial 458,240 ffff0000 Energy: 500",
            "arial 458,265 ffff0000 Hit Points: 1000",
            "arial 458,290 ffff0000 XP: 0",
            "menu_savebox 228,325 ffffffff",
            "arialbd 458,360 ffffffff Unused Slot",
            "menu_savebox 228,425 ffffffff",
            "arialbd 458,460 ffffffff Unused Slot",
        };
        EXPECT_EQ(seen, expected);
    }
}
