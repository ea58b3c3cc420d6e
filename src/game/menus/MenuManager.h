// The game's menus and the focus that decides which part of the game gets input and drawing: the
// pages built in code and addressed by path ("root->settings->video"), the stack of pages walked
// through, the popups, the switch of the display to the menu's 800 x 600 mode and back, and the
// menu sounds.
#pragma once

#include "menus/MenuPage.h"
#include "menus/PageLink.h"
#include "menus/VideoModeList.h"
#include "menus/controls/ControlAction.h"

#include "interface/DisplaySettings.h"
#include "interface/InputTypes.h"
#include "platform/String.h"

#include <list>
#include <vector>

namespace Vandrel
{
    struct IFont;
}
struct PopupLayout;
struct Account;
namespace KR
{
    struct SliderBar;
}

enum MenuFocus
{
    FOCUS_Game = 0,                  // the level and the game input; the HUD is drawn
    FOCUS_Menu = 1,                  // the current menu page
    FOCUS_Popup = 2,                 // the confirm popup over the menu
    FOCUS_CharacterManagement = 3,   // the purchase screen over the HUD
    FOCUS_Death = 4,                 // the death popup over the running level
    FOCUS_EnterName = 5,             // the name-entry popup over the menu
};

// How long the left button is held on the menu before the press repeats, in seconds.
constexpr float MENU_HOLD_REPEAT = 0.25f;
// The menu's own display mode.
constexpr unsigned MENU_WIDTH = 800;
constexpr unsigned MENU_HEIGHT = 600;
// The longest name the name entry takes.
constexpr int MENU_NAME_LENGTH = 15;

// The menu sounds, loaded by the menu manager.
extern int g_MenuClickSound;
extern int g_MenuToneSound;
extern int g_MenuThudSound;

class MenuManager
{
public:
    MenuManager();
    ~MenuManager();
    MenuManager(const MenuManager&) = delete;
    MenuManager& operator=(const MenuManager&) = delete;

    MenuFocus GetFocus() const { return m_focus; }
    // The game also moves the focus itself (level start, death, restart).
    void SetFocus(MenuFocus focus) { m_focus = focus; }

    void OnInputMessage(const InputMessage* message);
    void Update(float dt);
    void Render(Vandrel::IFont* font);

    void OpenMenu();
    void CloseMenu();
    // True when the menu was closed.
    bool Back();
    // Back as a button's callback.
    static ControlAction BackCallback();

    void AddPage(String path, bool addBack, String picture);
    void PushPage(PageLink link);
    void ResetToRoot();
    // None when no page has that path or key.
    MenuPage* FindPage(const String& path);
    MenuPage* FindPageByKey(int key);
    // The page on top of the stack (none while the stack is empty).
    MenuPage* GetCurrentPage();
    const std::vector<PageLink>& GetPageStack() const { return m_pageStack; }

    // The popups' input.
    void OnConfirmPopup(const InputMessage* message);
    void OnEnterNamePopup(const InputMessage* message);
    void OnDeathPopup(const InputMessage* message);
    // Gives the focus to a confirm or name-entry popup for the named control of the current page.
    void OpenPopup(MenuFocus popup, const String& control);
    const PageLink& GetPendingControl() const { return m_pendingControl; }

    bool IsDragging() const { return m_dragging; }
    void SetDragging(bool on) { m_dragging = on; }
    float GetHoldTime() const { return m_holdTime; }
    void ResetHoldTime() { m_holdTime = 0.0f; }
    bool IsButtonHeld() const { return m_buttonHeld; }
    // The key binder waits for a key: Back is refused meanwhile.
    bool IsCapturing() const { return m_capturing; }
    void SetCapturing(bool on) { m_capturing = on; }
    // The binder took a pressed key or button: should the engine hand over the press's own message
    // after the capture, in the same frame, it does not act on the menu as well.
    void EndCapture();
    // The name-entry text.
    const char* GetName() const { return m_name; }
    void SetName(const char* name);

    // The user's display settings (saved when the menu opens, applied when it closes) and the ones
    // the video page edits.
    VideoModeList& GetVideoModes() { return m_videoModes; }
    // The account the game plays with (none until Continue or Stage Select made one current, and
    // again once its slot was deleted).
    Account* GetCurrentAccount();

private:
    void BuildRootPage();
    void BuildSettingsPage();
    void RenderMenu(Vandrel::IFont* font);
    // The player's bars, when there is a player.
    void DrawHud();
    void RenderControls(MenuPage& page, Vandrel::IFont* font);
    String SliderText(const KR::SliderBar& slider) const;
    void RenderPopup(MenuFocus popup);
    PopupLayout LayoutOf(MenuFocus popup) const;
    // Runs the pending control's callback (a confirmed or named function) on the current page.
    void RunPendingControl();
    void SwitchToMenuMode();

    MenuFocus m_focus;
    bool m_dragging;
    std::vector<PageLink> m_pageStack;
    std::list<MenuPage> m_pages;
    VideoModeList m_videoModes;
    PageLink m_pendingControl;
    float m_clock;
    float m_holdTime;
    bool m_buttonHeld;
    bool m_capturing;
    bool m_capturedPressPending;
    InputMessage m_lastMessage;
    char m_name[MENU_NAME_LENGTH + 1];
};
