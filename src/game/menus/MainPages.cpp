// The controls of the main page and of the settings page.
#include "menus/MenuManager.h"
#include "menus/VideoModeList.h"

#include "menus/controls/Function.h"
#include "menus/controls/FunctionLink.h"
#include "menus/controls/HiddenFunction.h"
#include "menus/controls/Link.h"
#include "core/GameGlobals.h"

namespace
{
    ControlAction QuitGame()
    {
        // The engine writes the settings in force into its settings file at exit: the user's,
        // not the menu's own mode.
        g_Engine->ApplyDisplaySettings(&g_MenuManager->GetVideoModes().saved);
        g_Engine->ExecuteCommand("quit");
        return CA_Handled;
    }

    // Sets up a control of any type that has these members and adds it to the page. The two names
    // "PlayGame" and "backtogame" are also searched for by OpenMenu, so they must be changed in
    // both places together.
    template <typename T>
    T* Place(MenuPage& page, T* control, const char* name, const char* caption, const char* tooltip,
             const char* picture, float x, float y)
    {
        control->m_name.path = name;
        control->m_caption = caption;
        control->m_tooltip = tooltip;
        control->SetPicture(picture);
        control->SetPosition(D3DXVECTOR2(x, y));
        page.Add(control);
        return control;
    }

    // Stores only the target's path; the page itself is looked up when the link is followed.
    KR::Link* LinkTo(const char* path)
    {
        auto* link = new KR::Link();
        link->m_link.path = path;
        return link;
    }
}

void MenuManager::BuildRootPage()
{
    // Used without a test, so the constructor must add the pages before it calls the build
    // methods.
    MenuPage& page = *FindPage("root");
    page.m_picture = g_Engine->GetSprite("menu_title_mainmenu");

    // Before the first level "Play Game" leads to the game page; after it, it returns to the game.
    auto* playGame = new KR::FunctionLink(false, &MenuManager::BackCallback, KR::FUNCTION_Run);
    // This target serves while m_actsAsFunction is false. OpenMenu sets that flag once a level has
    // been loaded; the callback then takes the root page off the stack and so closes the menu.
    playGame->m_link.path = "root->game";
    Place(page, playGame, "PlayGame", "Play Game", "Tooltip - Link #1.", "menu_button_playgame_inactive", 64, 234);
    Place(page, LinkTo("root->settings"), "", "Settings", "Tooltip - Link #2.", "menu_button_settings_inactive", 265,
          263);
    Place(page, LinkTo("root->change_account"), "", "Change Account", "Tooltip - Link #3.",
          "menu_button_changeaccount_inactive", 395, 378);
    Place(page, new KR::Function(&QuitGame, KR::FUNCTION_Confirm), "quit", "Quit Game", "Tooltip - Link #4.",
          "menu_button_quit_inactive", 395, 493);
    // Starts out invisible. OpenMenu shows it only when there is a level to return to, and it then
    // closes the menu through the same callback as "Play Game".
    Place(page, new KR::HiddenFunction(false, &MenuManager::BackCallback), "backtogame", "Back to Game",
          "Tooltip - Link 5.", "menu_button_backtogame_inactive", 53, 498);
}

void MenuManager::BuildSettingsPage()
{
    // AddPage has already given this page its Back button at y 498; the four links stand above it,
    // 84 pixels apart from y 122 to y 374.
    MenuPage& page = *FindPage("root->settings");
    page.m_picture = g_Engine->GetSprite("menu_title_settings");
    Place(page, LinkTo("root->settings->controls"), "", "Controls", "Tooltip - Link #1.",
          "menu_button_settings_controls_inactive", 50, 122);
    Place(page, LinkTo("root->settings->video"), "", "Video", "Tooltip - Link #2.",
          "menu_button_settings_video_inactive", 50, 206);
    Place(page, LinkTo("root->settings->audio"), "", "Audio", "Tooltip - Link #3.",
          "menu_button_settings_sound_inactive", 50, 290);
    Place(page, LinkTo("root->settings->mouse"), "", "Settings", "Tooltip - Link #4.",
          "menu_button_settings_mouse_inactive", 50, 374);
}
