// The confirm, name-entry and death popups of the menu manager: their input and their drawing.
#include "menus/MenuManager.h"

#include "menus/controls/Control.h"
#include "menus/controls/Function.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "menus/popups/PopupLayout.h"
#include "menus/MenuColours.h"

#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/win32_window.h"

#include <cstring>

namespace
{
    const char* const kConfirmPicture = "menu_confirm";
    const char* const kEnterNamePicture = "menu_enter_name";
    const char* const kDeathPicture = "popup_death";
    const D3DXVECTOR2 kNameOffset(177.0f, 90.0f);

    bool IsKeyDown(const InputMessage* message, UINT key)
    {
        return message->message == WM_KEYDOWN && message->wParam == key;
    }

    // Which button a left-button release is on (none for any other message).
    PopupButton ReleasedOn(const InputMessage* message, const PopupLayout& layout)
    {
        if (message->message != WM_LBUTTONUP)
            return POPUP_None;
        return layout.ButtonAt(KR::MessageX(message), KR::MessageY(message));
    }

    // The name entry takes ASCII letters, digits and the blank: the fonts hold nothing else.
    bool IsNameCharacter(UINT ch)
    {
        // Nothing above 127 passes, so the cast to char in OnEnterNamePopup loses nothing.
        return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ';
    }
}

// Input and drawing both get their layout here, so the button areas match the picture on screen.
// It is built anew at each call and so follows a change of the saved display mode.
PopupLayout MenuManager::LayoutOf(MenuFocus popup) const
{
    // The death popup shows over the level, in the user's display mode; the others over the menu.
    if (popup == FOCUS_Death)
        return PopupLayout(g_Engine->GetSprite(kDeathPicture), m_videoModes.saved.width, m_videoModes.saved.height);
    const char* picture = popup == FOCUS_EnterName ? kEnterNamePicture : kConfirmPicture;
    return PopupLayout(g_Engine->GetSprite(picture), MENU_WIDTH, MENU_HEIGHT);
}

// The control is looked up by its path at the moment of the answer, not kept as a pointer. Without
// a page, a matching Function or a callback, nothing runs and the popup just closes.
void MenuManager::RunPendingControl()
{
    MenuPage* page = GetCurrentPage();
    auto* function = page ? dynamic_cast<KR::Function*>(page->FindControl(m_pendingControl.path)) : nullptr;
    if (function && function->m_callback)
        function->m_callback();
}

void MenuManager::OnConfirmPopup(const InputMessage* message)
{
    const PopupButton released = ReleasedOn(message, LayoutOf(FOCUS_Popup));
    if (IsKeyDown(message, VK_ESCAPE) || released == POPUP_Right)
        m_focus = FOCUS_Menu;
    else if (IsKeyDown(message, VK_RETURN) || released == POPUP_Left)
    {
        RunPendingControl();
        // The callback may have moved the focus itself, for instance to another popup; only an
        // unchanged focus goes back to the menu.
        if (m_focus == FOCUS_Popup)
            m_focus = FOCUS_Menu;
    }
}

// Editing keys arrive as WM_KEYDOWN and text as WM_CHAR. The WM_CHAR that also follows Backspace,
// Enter or Escape is a control character, which IsNameCharacter rejects.
void MenuManager::OnEnterNamePopup(const InputMessage* message)
{
    const PopupButton released = ReleasedOn(message, LayoutOf(FOCUS_EnterName));
    const size_t length = std::strlen(m_name);
    if (IsKeyDown(message, VK_ESCAPE) || released == POPUP_Right)
        m_focus = FOCUS_Menu;
    else if (IsKeyDown(message, VK_RETURN) || released == POPUP_Left)
    {
        // Runs while m_name still holds the typed name, so the callback can read it.
        RunPendingControl();
        if (m_focus == FOCUS_EnterName)
            m_focus = FOCUS_Menu;
    }
    else if (IsKeyDown(message, VK_DELETE))
        m_name[0] = '\0';
    else if (IsKeyDown(message, VK_BACK))
    {
        // With an empty name, length - 1 would wrap around and write far outside the buffer.
        if (length > 0)
            m_name[length - 1] = '\0';
    }
    else if (message->message == WM_CHAR && IsNameCharacter(message->wParam) && length < MENU_NAME_LENGTH)
    {
        // The length is below MENU_NAME_LENGTH here, so the terminator lands at index
        // MENU_NAME_LENGTH at most; m_name needs one char more than that limit.
        m_name[length] = static_cast<char>(message->wParam);
        m_name[length + 1] = '\0';
    }
}

// Unlike the other two popups, this one runs no pending control and does not set the focus itself:
// leaving goes through OpenMenu, and accepting only requests a restart from the game.
void MenuManager::OnDeathPopup(const InputMessage* message)
{
    const PopupButton released = ReleasedOn(message, LayoutOf(FOCUS_Death));
    if (IsKeyDown(message, VK_ESCAPE) || released == POPUP_Right)
    {
        if (g_GameInstance)
            g_GameInstance->RestartToMenu();
        // Opens the menu even when there is no game instance to restart.
        OpenMenu();
    }
    else if (IsKeyDown(message, VK_RETURN) || released == POPUP_Left)
    {
        if (g_GameInstance)
            g_GameInstance->RequestRestart();
    }
}

void MenuManager::RenderPopup(MenuFocus popup)
{
    const PopupLayout layout = LayoutOf(popup);
    // Drawn before the name, which has to land on top of it.
    layout.picture->Draw(&layout.position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
    if (popup == FOCUS_EnterName)
        g_Engine->GetFont("arialbd")->Draw(layout.position.x + kNameOffset.x, layout.position.y + kNameOffset.y,
                                           MenuColour::kWhite, m_name);
}
