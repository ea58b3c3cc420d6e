/*
 * Keeps the account slots of the menu: lays them out, tracks which is clicked, and creates,
 * deletes and draws accounts. Two indices are kept apart: the selected slot follows clicks, while
 * the current one is the account chosen for play and changes only through SelectCurrent and Reset.
 * A slot is in use exactly when its level isn't kUnused, and the methods test that rather than the
 * name. Reset must run before clicks can find slots, since it computes their areas.
 */
#include "menus/AccountManager.h"

#include "core/GameGlobals.h"
#include "menus/MenuColours.h"
#include "menus/MenuManager.h"

#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/win32_window.h"

#include <iostream>
#include <string>

const int kStartingMoves[8] = {0, 9, 1, 2, 3, 11, 22, 23};

namespace
{
    constexpr int kSlotSpacing = 100;
    const char* const kDefaultName = "Player";

    String Number(int value) { return String(std::to_string(value)); }

    // Texts drawn outside their slot mean the slot picture is too small for the layout.
    void CheckInside(const AccountRect& slot, float x, float y)
    {
#ifndef NDEBUG
        const char* failed = nullptr;
        // Only the text's starting point is tested, not its width or height. The right and bottom
        // edges count as outside here, though Contains includes them. The first failure is
        // reported and drawing goes on.
        if (!(x >= slot.left))
            failed = "coord[0] >= loc_clickable.left";
        else if (!(x < slot.right))
            failed = "coord[0] < loc_clickable.right";
        else if (!(y >= slot.top))
            failed = "coord[1] >= loc_clickable.top";
        else if (!(y < slot.bottom))
            failed = "coord[1] < loc_clickable.bottom";
        if (failed)
            std::cerr << "Assertion failed: " << failed << " (menu_savebox is too small)\n";
#else
        (void)slot;
        (void)x;
        (void)y;
#endif
    }
}

namespace KR
{
    AccountManager::AccountManager() : m_selected(kNone), m_current(kNone)
    {
        m_name.path = "accountmanager";
        m_caption = "Account Manager";
        SetPicture("menu_savebox");
    }

    void AccountManager::Reset()
    {
        m_selected = kNone;
        m_current = kNone;
        // The areas take the picture's size; without a picture each shrinks to a single point, as
        // borders are included.
        const int width = m_picture ? static_cast<int>(m_picture->GetWidth()) : 0;
        const int height = m_picture ? static_cast<int>(m_picture->GetHeight()) : 0;
        for (int i = 0; i < kSlots; ++i)
        {
            Account& account = m_accounts[i];
            // With m_top at 50, the third slot starts at 250. A picture taller than the spacing
            // makes neighbouring areas overlap.
            const int top = m_top + i * kSlotSpacing;
            account.loc_clickable = AccountRect{m_left, top, m_left + width, top + height};
            account.m_name = String("Empty Slot#") + Number(i + 1);
            account.m_level = Account::kUnused;
            account.m_hitPoints = 1000;
            account.m_energy = 500;
            account.m_xp = 0;
            account.m_moves.clear();
        }
        m_selected = kNone;
        m_top = 0;
    }

    ControlAction AccountManager::HandleEvent(const InputMessage* message)
    {
        const int x = MessageX(message);
        const int y = MessageY(message);
        // Outside the menu the event is left for others; inside, every message is consumed, though
        // only releasing the left button selects.
        if (!Contains(x, y))
            return CA_None;
        if (message->message != WM_LBUTTONUP)
            return CA_Handled;
        // Cleared first, so a click between the slots deselects. Where areas overlap, the upper
        // slot wins.
        m_selected = kNone;
        for (int i = 0; i < kSlots; ++i)
            if (m_accounts[i].loc_clickable.Contains(x, y))
            {
                m_selected = i;
                break;
            }
        return CA_Handled;
    }

    void AccountManager::CreateAccount(const char* name)
    {
        if (!IsSlot(m_selected))
        {
            // With nothing selected, the first unused slot is taken and stays selected; when all
            // are used, nothing happens.
            for (int i = 0; i < kSlots && !IsSlot(m_selected); ++i)
                if (!m_accounts[i].IsUsed())
                    m_selected = i;
            if (!IsSlot(m_selected))
                return;
        }
        Account& account = m_accounts[m_selected];
        // A selected slot in use is never overwritten, even if others are free.
        if (account.IsUsed())
            return;
        account.m_name = name ? name : "";
        account.m_level = 1;
        account.m_hitPoints = 1000;
        account.m_energy = 500;
        account.m_xp = 0;
        account.m_moves.assign(std::begin(kStartingMoves), std::end(kStartingMoves));
        // Covers both a null and an empty name.
        if (account.m_name.IsEmpty())
            account.m_name = kDefaultName;
    }

    void AccountManager::DeleteSelected()
    {
        if (!IsSlot(m_selected))
            return;
        // Only the level marks the slot as free; the old name and values stay in memory until
        // CreateAccount or Reset overwrites them. If this was the current account,
        // GetCurrentAccount gives null from now on.
        m_accounts[m_selected].m_level = Account::kUnused;
        g_Engine->PlaySound(g_MenuThudSound, 0, nullptr);
    }

    bool AccountManager::SelectCurrent()
    {
        if (!IsSlot(m_selected) || !m_accounts[m_selected].IsUsed())
            return false;
        // Copies the index, so later clicks don't change the account in play.
        m_current = m_selected;
        return true;
    }

    Account* AccountManager::GetCurrentAccount()
    {
        // Checked again on each call, because the slot may have been deleted since it was chosen.
        // The pointer leads into the slot itself, so changes made through it are kept there.
        if (!IsSlot(m_current) || !m_accounts[m_current].IsUsed())
            return nullptr;
        return &m_accounts[m_current];
    }

    void AccountManager::Draw()
    {
        Vandrel::IFont* font = g_Engine->GetFont("arial");
        Vandrel::IFont* bold = g_Engine->GetFont("arialbd");
        for (int i = 0; i < kSlots; ++i)
        {
            const Account& account = m_accounts[i];
            const AccountRect& slot = account.loc_clickable;
            // A missing picture only drops the background; the texts are still drawn.
            if (m_picture)
            {
                const D3DXVECTOR2 at(static_cast<float>(slot.left), static_cast<float>(slot.top));
                m_picture->Draw(&at, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
            }
            const D3DCOLOR colour = i == m_selected ? MenuColour::kRed : MenuColour::kWhite;
            const float x = static_cast<float>(slot.left + 30);
            const float y = static_cast<float>(slot.top + 15);
            if (!account.IsUsed())
            {
                CheckInside(slot, x + 200, y + 20);
                bold->Draw(x + 200, y + 20, colour, "Unused Slot");
                continue;
            }
            const String texts[] = {
                String("Player: ") + account.m_name,
                String("Level: ") + Number(account.m_level),
                String("Moves: ") + Number(static_cast<int>(account.m_moves.size()) - 1),
                String("Energy: ") + Number(account.m_energy),
                String("Hit Points: ") + Number(account.m_hitPoints),
                String("XP: ") + Number(account.m_xp),
            };
            for (int t = 0; t < 6; ++t)
            {
                // Fills two columns of three, top to bottom: text 4, the hit points, lands 200 to
                // the right and 25 down. The loop's 6 must match the number of texts.
                const float tx = x + (t < 3 ? 0.0f : 200.0f);
                const float ty = y + static_cast<float>((t % 3) * 25);
                CheckInside(slot, tx, ty);
                font->Draw(tx, ty, colour, texts[t]);
            }
        }
    }
}
