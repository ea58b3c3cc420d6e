/*
 * Fills the game page and carries out its four buttons. Building puts the account control on the
 * page first and then one button for each table row. The button callbacks find that control again
 * through the global menu manager, so no pointer to it is kept here. Continue and Stage Select
 * share one path that differs only in the level name; New and Delete change the slots and leave
 * the menu open.
 */
#include "menus/AccountPage.h"

#include "core/Game.h"
#include "core/GameGlobals.h"
#include "menus/AccountManager.h"
#include "menus/MenuManager.h"
#include "menus/MenuPage.h"
#include "menus/controls/Function.h"

#include <string>

const char* const kGamePagePath = "root->game";

namespace
{
    struct GameButton
    {
        const char* name;
        const char* picture;
        float y;
        int mode;
        KR::Callback callback;
    };

    // The rows stand 84 pixels apart, and their order also numbers the tooltips, from 2 for
    // Continue to 5 for Stage Select.
    const GameButton kButtons[] = {
        {"Continue", "menu_button_game_continue_inactive", 122.0f, KR::FUNCTION_Run, &ContinueGame},
        {"New", "menu_button_game_new_inactive", 206.0f, KR::FUNCTION_NameFirst, &NewAccount},
        {"Delete", "menu_button_game_delete_inactive", 290.0f, KR::FUNCTION_Confirm, &DeleteAccount},
        {"Stage Select", "menu_button_game_stage_inactive", 374.0f, KR::FUNCTION_Confirm, &StageSelect},
    };

    // Makes the selected account current and starts the level with it; nothing without one.
    ControlAction StartWithSelected(const char* level)
    {
        KR::AccountManager* accounts = FindAccountManager(*g_MenuManager);
        // The slot must become current before the level starts. When that fails the press still
        // counts as handled and the menu stays open.
        if (!accounts || !accounts->SelectCurrent())
            return CA_Handled;
        g_GameInstance->SetFadeIn(true);
        g_GameInstance->StartLevel(level);
        g_MenuManager->CloseMenu();
        return CA_Handled;
    }
}

void BuildGamePage(MenuManager& menus)
{
    // The page must already be in the menu manager, whose constructor adds all pages before it
    // calls this.
    MenuPage* page = menus.FindPage(kGamePagePath);
    page->m_picture = g_Engine->GetSprite("menu_title_game");

    auto* accounts = new KR::AccountManager();
    accounts->m_tooltip = "Tooltip - Link #1.";
    accounts->m_left = 228;
    accounts->m_top = 125;
    accounts->m_right = 799;
    accounts->m_bottom = 600;
    page->Add(accounts);
    // Has to follow the position above, because the slots are laid out from that corner.
    accounts->Reset();

    int tooltip = 2;
    for (const GameButton& b : kButtons)
    {
        auto* button = new KR::Function(b.callback, b.mode);
        button->m_name.path = b.name;
        button->m_caption = b.name;
        button->m_tooltip = String("Tooltip - Link #") + String(std::to_string(tooltip++)) + ".";
        button->SetPicture(b.picture);
        button->SetPosition(D3DXVECTOR2(50.0f, b.y));
        page->Add(button);
    }
}

KR::AccountManager* FindAccountManager(MenuManager& menus)
{
    MenuPage* page = menus.FindPage(kGamePagePath);
    // A control of another type under this name gives null too, so callers need only one test.
    return page ? dynamic_cast<KR::AccountManager*>(page->FindControl("accountmanager")) : nullptr;
}

ControlAction ContinueGame() { return StartWithSelected("technologymap"); }

ControlAction StageSelect() { return StartWithSelected("tutorial"); }

ControlAction NewAccount()
{
    if (KR::AccountManager* accounts = FindAccountManager(*g_MenuManager))
        accounts->CreateAccount(g_MenuManager->GetName());
    return CA_Handled;
}

ControlAction DeleteAccount()
{
    if (KR::AccountManager* accounts = FindAccountManager(*g_MenuManager))
        accounts->DeleteSelected();
    return CA_Handled;
}
