// The account control of the "root->game" page: four account slots drawn one under the other,
// the slot the player clicked (selected) and the slot the game plays with (current).
#pragma once

#include "menus/Account.h"
#include "menus/controls/Control.h"

namespace KR
{
    class AccountManager : public Control
    {
    public:
        static constexpr int kSlots = 4;
        static constexpr int kNone = -1;

        AccountManager();

        // Lays the slots out under the control's top-left corner (one every 100 pixels) and
        // empties them; then the control's own top becomes 0.
        void Reset();
        // A left-button release selects the slot under the pointer, or none.
        ControlAction HandleEvent(const InputMessage* message) override;
        void Draw();

        // Fills the selected slot, or the first unused one when none is selected; a used slot is
        // never overwritten. An empty name becomes "Player".
        void CreateAccount(const char* name);
        // The selected slot becomes unused.
        void DeleteSelected();
        // The selected slot becomes the current one, when it is in use.
        bool SelectCurrent();
        // None until a slot was made current, and again once that slot is unused.
        Account* GetCurrentAccount();

        int GetSelected() const { return m_selected; }
        int GetCurrent() const { return m_current; }
        void Select(int slot) { m_selected = slot; }
        Account& GetSlot(int slot) { return m_accounts[slot]; }

    private:
        static bool IsSlot(int index) { return index >= 0 && index < kSlots; }

        Account m_accounts[kSlots];
        int m_selected;
        int m_current;
    };
}

// The moves of a new account, in order.
extern const int kStartingMoves[8];
