// The "root->game" page: the account slots and the buttons that start a level with the selected
// account or change the slots.
#pragma once

#include "menus/controls/ControlAction.h"

class MenuManager;
namespace KR
{
    class AccountManager;
}

extern const char* const kGamePagePath;

void BuildGamePage(MenuManager& menus);
// The account control of the game page (none before the page is built).
KR::AccountManager* FindAccountManager(MenuManager& menus);

// Button callbacks.
ControlAction ContinueGame();
ControlAction StageSelect();
ControlAction NewAccount();
ControlAction DeleteAccount();
