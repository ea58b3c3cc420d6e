/*
 * Runs the menu as a set of pages, a stack of the pages entered and a focus that decides who gets
 * input and what is drawn. The constructor adds the pages before their controls are built, since
 * the builders find pages by path. OpenMenu saves the display settings, loads the engine's values
 * into the controls and switches to the menu's mode; CloseMenu brings the saved settings back.
 * Window messages arrive in OnInputMessage, while Update and Render add the hold time and the
 * repeated presses that come from it.
 */
#include "menus/MenuManager.h"

#include "combat/Player.h"
#include "entities/EntityHandler.h"
#include "menus/AccountManager.h"
#include "menus/AccountPage.h"
#include "menus/ApplySetting.h"
#include "menus/Binder.h"
#include "menus/ControlsHelpText.h"
#include "menus/controls/Checkbox.h"
#include "menus/controls/Function.h"
#include "menus/controls/FunctionLink.h"
#include "menus/controls/HiddenFunction.h"
#include "menus/controls/SliderBar.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/Hud.h"
#include "menus/SettingsPages.h"
#include "menus/UpgradeScreen.h"
#include "menus/popups/PopupLayout.h"
#include "menus/MenuColours.h"

#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/win32_window.h"

#include <cstring>
#include <string>

// The sounds are -1 until the menu manager's constructor has loaded them.
int g_MenuClickSound = -1;
int g_MenuToneSound = -1;
int g_MenuThudSound = -1;

namespace
{
    const char* const kRootPath = "root";
    const char* const kPagePicture = "menu_title_background";

    // The pages in their order: path and whether it gets a Back button.
    const struct
    {
        // A page's place in this table becomes its key: "root" is 0, "root->game" is 1 and
        // "root->change_account" is 7.
        const char* path;
        bool addBack;
    } kPages[] = {
        {"root", false},
        {"root->game", true},
        {"root->settings", true},
        {"root->settings->controls", false},
        {"root->settings->video", false},
        {"root->settings->audio", false},
        {"root->settings->mouse", false},
        {"root->change_account", true},
    };

    // Having no game instance counts as before the first level, so the menu then offers no way
    // back to a game.
    bool BeforeFirstLevel()
    {
        return !g_GameInstance || g_GameInstance->IsBeforeFirstLevel();
    }

    // Gives null when the page or the control is missing or the control has another type, so
    // OpenMenu passes over what it can't find.
    template <typename T>
    T* FindControlAs(MenuManager& menu, const char* page, const char* name)
    {
        MenuPage* found = menu.FindPage(page);
        return found ? dynamic_cast<T*>(found->FindControl(name)) : nullptr;
    }

    void DrawPicture(Vandrel::ISprite* picture, float x, float y)
    {
        if (!picture)
            return;
        const D3DXVECTOR2 position(x, y);
        picture->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
    }
}

MenuManager::MenuManager()
    : m_focus(FOCUS_Game), m_dragging(false), m_clock(0.0f), m_holdTime(0.0f),
      m_buttonHeld(false), m_capturing(false), m_capturedPressPending(false), m_lastMessage{}
{
    SetName("Player");
    for (const auto& page : kPages)
        AddPage(page.path, page.addBack, kPagePicture);
    ResetToRoot();

    BuildRootPage();
    BuildGamePage(*this);
    BuildSettingsPage();
    BuildControlsPage(*this);
    BuildVideoPage(*this);
    BuildAudioPage(*this);
    BuildMousePage(*this);

    g_MenuClickSound = g_Engine->LoadSound("Sounds/menu_click.wav", true, true);
    g_MenuClickSound = g_Engine->LoadSound("Sounds/menu_click.wav", true, true);
    g_MenuToneSound = g_Engine->LoadSound("Sounds/menu_Tone.wav", true, true);
    g_MenuThudSound = g_Engine->LoadSound("Sounds/menu_Thud.wav", true, true);
}

MenuManager::~MenuManager() = default;

void MenuManager::SetName(const char* name)
{
    // Longer names are cut. strncpy writes no end mark when the name fills the whole length, so
    // the next line sets it; the buffer needs MENU_NAME_LENGTH + 1 characters.
    std::strncpy(m_name, name, MENU_NAME_LENGTH);
    m_name[MENU_NAME_LENGTH] = '\0';
}

void MenuManager::AddPage(String path, bool addBack, String picture)
{
    // The size is read before the page is added, so the first page gets key 0 and keys follow the
    // order of the calls.
    MenuPage& page = m_pages.emplace_back(path, static_cast<int>(m_pages.size()), g_Engine->GetSprite(picture));
    if (!addBack || path == kRootPath)
        return;
    auto* back = new KR::Function(&MenuManager::BackCallback, KR::FUNCTION_Run);
    back->m_caption = "Back";
    back->m_tooltip = "Return to the previous menu.";
    back->SetPicture("menu_button_back_inactive");
    back->SetPosition(D3DXVECTOR2(53.0f, 498.0f));
    page.Add(back);
}

MenuPage* MenuManager::FindPage(const String& path)
{
    for (MenuPage& page : m_pages)
        if (page.m_path == path)
            return &page;
    return nullptr;
}

MenuPage* MenuManager::FindPageByKey(int key)
{
    for (MenuPage& page : m_pages)
        if (page.m_key == key)
            return &page;
    return nullptr;
}

// The stack holds keys, not pointers, and the page is looked up at each call. Callers must be
// ready for null.
MenuPage* MenuManager::GetCurrentPage()
{
    return m_pageStack.empty() ? nullptr : FindPageByKey(m_pageStack.back().key);
}

void MenuManager::PushPage(PageLink link)
{
    // A link names its page by path; the key is filled in here.
    MenuPage* page = link.key >= 0 ? FindPageByKey(link.key) : FindPage(link.path);
    // A link to an unknown page leaves the stack, and so the shown page, as it was.
    if (!page)
        return;
    // The page opens with no control selected, even if one was selected on an earlier visit.
    page->m_selected = -1;
    m_pageStack.push_back(PageLink{page->m_path, page->m_key});
}

void MenuManager::ResetToRoot()
{
    m_pageStack.clear();
    PushPage(PageLink{kRootPath, -1});
}

// Returns true only when the menu was closed. From root and settings, one call leaves root and
// returns false; the next empties the stack and closes the menu, if a level has been loaded.
bool MenuManager::Back()
{
    // During a capture the pressed key belongs to the binder, so Escape must not leave the page as
    // well.
    if (m_capturing)
        return false;
    if (!m_pageStack.empty())
        m_pageStack.pop_back();
    if (!m_pageStack.empty())
        return false;
    if (BeforeFirstLevel())
    {
        // There is no game to return to yet, so the root page is put back at once and the stack
        // doesn't stay empty.
        ResetToRoot();
        return false;
    }
    CloseMenu();
    return true;
}

// Buttons take a plain function, so this reaches the menu through the global pointer. The result
// can be dropped because CloseMenu has already changed the focus.
ControlAction MenuManager::BackCallback()
{
    g_MenuManager->Back();
    return CA_Handled;
}

void MenuManager::OpenMenu()
{
    // Must be read before SwitchToMenuMode, which builds on this copy and then replaces the
    // engine's settings.
    m_videoModes.saved = *g_Engine->GetDisplaySettings();

    // Bindings and settings are read from the engine at every opening, so changes made outside the
    // menu show up too.
    if (auto* binder = FindControlAs<KR::Binder>(*this, "root->settings->controls", "controls"))
        binder->RefreshRows();

    if (auto* invert = FindControlAs<KR::Checkbox>(*this, "root->settings->mouse", "invert"))
        invert->SetChecked(g_Engine->GetAxisInvert(kMouseAxisY));
    if (auto* smoothing = FindControlAs<KR::Checkbox>(*this, "root->settings->mouse", "smoothing"))
        smoothing->SetChecked(g_Engine->GetAxisSmoothing(kMouseAxisY));
    // One axis is enough, since the slider sets the same sensitivity on both.
    if (auto* sensitivity = FindControlAs<KR::SliderBar>(*this, "root->settings->mouse", "sensitivity"))
        sensitivity->m_value = static_cast<int>(g_Engine->GetAxisSensitivity(kMouseAxisY));

    // The engine's 0 to 255 becomes the slider's 0 to 100, cut to a whole number: 128 gives 50.196
    // and shows as 50.
    if (auto* effects = FindControlAs<KR::SliderBar>(*this, "root->settings->audio", "sound_effects"))
        effects->m_value = VolumeToSlider(g_Engine->GetVolume(0));
    if (auto* music = FindControlAs<KR::SliderBar>(*this, "root->settings->audio", "music"))
        music->m_value = VolumeToSlider(g_Engine->GetVolume(1));

    // One condition sets both root buttons, so "Back to Game" appears exactly when "Play Game"
    // starts to act as a return.
    const bool levelLoaded = !BeforeFirstLevel();
    if (auto* backToGame = FindControlAs<KR::HiddenFunction>(*this, kRootPath, "backtogame"))
        backToGame->m_visible = levelLoaded;
    if (auto* playGame = FindControlAs<KR::FunctionLink>(*this, kRootPath, "PlayGame"))
        playGame->m_actsAsFunction = levelLoaded;

    RefreshVideoPage(*this);

    SwitchToMenuMode();
    ResetToRoot();
    m_focus = FOCUS_Menu;
    // Nothing the game input kept for the level's next step plays after the menu.
    if (g_GameInput)
        g_GameInput->DropKept();
    g_Engine->SetCursorFree(true);
    m_dragging = false;
}

void MenuManager::SwitchToMenuMode()
{
    // Starts from the user's settings, so whatever isn't replaced below, such as the gamma, stays
    // the same in the menu.
    Vandrel::DisplaySettings menu = m_videoModes.saved;
    menu.width = MENU_WIDTH;
    menu.height = MENU_HEIGHT;
    // Kept only if the display lists no 32-bit mode of the menu's size.
    menu.refreshRate = 60;
    menu.bpp = 32;
    menu.aaQuality = 0;
    menu.anisotropy = 0;
    menu.vsync = false;
    const int count = g_Engine->GetDisplayModeCount();
    for (int i = 0; i < count; ++i)
    {
        Vandrel::DisplayMode mode{};
        g_Engine->GetDisplayMode(i, &mode);
        if (mode.bpp == 32 && mode.width == MENU_WIDTH && mode.height == MENU_HEIGHT)
        {
            // The first match wins: if the list has the menu's size at 75 Hz and then at 60 Hz,
            // the menu runs at 75.
            menu.refreshRate = mode.refreshRate;
            break;
        }
    }
    g_Engine->ApplyDisplaySettings(&menu);
}

void MenuManager::CloseMenu()
{
    g_Engine->ApplyDisplaySettings(&m_videoModes.saved);
    // Leaves the root page on the stack while the game runs, so the stack isn't empty between two
    // openings.
    ResetToRoot();
    m_focus = FOCUS_Game;
    g_Engine->SetCursorFree(false);
    // The HUD is laid out for the width the game returns to, not for the menu's.
    if (g_Hud)
        g_Hud->Layout(m_videoModes.saved.width);
}

void MenuManager::EndCapture()
{
    m_capturing = false;
    // The captured press can also arrive as a window message. This flag makes OnInputMessage drop
    // it, so that binding the left button doesn't also click what lies under the pointer.
    m_capturedPressPending = true;
}

namespace
{
    // The double clicks count because Windows sends them in place of the second button-down
    // message.
    bool IsPress(UINT message)
    {
        return message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
               message == WM_MBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
               message == WM_MBUTTONDBLCLK;
    }
}

void MenuManager::OpenPopup(MenuFocus popup, const String& control)
{
    // From here on messages go to the popup. The control's name is kept so that the popup's answer
    // can be matched to it.
    m_focus = popup;
    m_pendingControl = PageLink{control, -1};
    g_Engine->PlaySound(g_MenuToneSound, 0, nullptr);
}

// The focus alone picks the receiver, so the page gets no messages while a popup is open.
void MenuManager::OnInputMessage(const InputMessage* message)
{
    const bool escape = message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE;
    switch (m_focus)
    {
    case FOCUS_Game:
        if (escape)
            OpenMenu();
        break;
    case FOCUS_Menu:
        // Moves and releases pass through and leave the flag set; only the first press is dropped.
        if (m_capturedPressPending && IsPress(message->message))
        {
            m_capturedPressPending = false;
            break;
        }
        if (escape)
        {
            if (Back())
            {
                m_focus = FOCUS_Game;
                g_Engine->SetCursorFree(false);
            }
            break;
        }
        if (message->message == WM_LBUTTONDOWN)
            m_buttonHeld = true;
        else if (!(message->wParam & MK_LBUTTON))
        {
            // Mouse messages carry the held buttons in wParam, so a release that was not seen here
            // is noticed at the next move.
            m_buttonHeld = false;
            m_holdTime = 0.0f;
        }
        // Kept for RenderMenu, which repeats a held press at this message's point.
        m_lastMessage = *message;
        if (MenuPage* page = GetCurrentPage())
            page->HandleMessage(message);
        break;
    case FOCUS_Popup:
        OnConfirmPopup(message);
        break;
    case FOCUS_Death:
        OnDeathPopup(message);
        break;
    case FOCUS_EnterName:
        OnEnterNamePopup(message);
        break;
    case FOCUS_CharacterManagement:
        break;
    }
}

void MenuManager::Update(float dt)
{
    m_clock += dt;
    // Only adds up the time; the repeat itself happens in RenderMenu, which then starts the count
    // again.
    if (m_buttonHeld)
        m_holdTime += dt;
}

void MenuManager::DrawHud()
{
    // Nothing to show without a player.
    const Player* player = g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr;
    if (player && g_Hud)
        g_Hud->Draw(player->GetHudStats());
}

void MenuManager::Render(Vandrel::IFont* font)
{
    // A captured press without a message of its own must not swallow a later one.
    m_capturedPressPending = false;
    switch (m_focus)
    {
    case FOCUS_Game:
        DrawHud();
        break;
    case FOCUS_Menu:
        RenderMenu(font);
        break;
    case FOCUS_Popup:
    case FOCUS_EnterName:
    {
        const MenuFocus popup = m_focus;
        // The page is drawn under the popup as if the menu had the focus, and the popup's own
        // focus is put back before the popup is drawn on top.
        m_focus = FOCUS_Menu;
        RenderMenu(font);
        m_focus = popup;
        RenderPopup(popup);
        break;
    }
    case FOCUS_CharacterManagement:
        DrawHud();
        if (g_UpgradeScreen)
            g_UpgradeScreen->Draw();
        break;
    case FOCUS_Death:
        RenderPopup(FOCUS_Death);
        break;
    }
}

void MenuManager::RenderMenu(Vandrel::IFont* font)
{
    SyncVideoPage(*this);
    MenuPage* page = GetCurrentPage();
    if (!page)
        return;
    DrawPicture(page->m_picture, 0.0f, 0.0f);

    // A held button repeats its press; only a mouse message has a point to press at.
    const bool mouseMessage = m_lastMessage.message >= WM_MOUSEMOVE && m_lastMessage.message <= WM_MBUTTONDBLCLK;
    if (m_buttonHeld && m_holdTime > MENU_HOLD_REPEAT && mouseMessage)
    {
        // A copy with only the message changed, so the point stays the same. OnInputMessage stores
        // it as the last message, which is again a mouse message, so a button held still goes on
        // repeating.
        InputMessage press = m_lastMessage;
        press.message = WM_LBUTTONDOWN;
        OnInputMessage(&press);
        // The next repeat has to wait for the full MENU_HOLD_REPEAT again.
        m_holdTime = 0.0f;
        // The press may have followed a link or gone back, so the page read before it may no
        // longer be the current one.
        page = GetCurrentPage();
        if (!page)
            return;
    }

    if (page->m_path == "root->change_account")
        font->Draw(228.0f, 125.0f, MenuColour::kWhite, g_ControlsHelpText);
    RenderControls(*page, font);
}

String MenuManager::SliderText(const KR::SliderBar& slider) const
{
    // The resolution and refresh sliders show what their position stands for; others their value.
    const std::vector<Vandrel::DisplayMode>& modes = m_videoModes.uniqueModes;
    // The range test matters because the position is used as an index: position 2 shows the third
    // mode, for example "1024 X 768", and a position outside the list falls through to the empty
    // text.
    if (slider.m_name.path == "resolution" && slider.m_value >= 0 && slider.m_value < static_cast<int>(modes.size()))
        return String(std::to_string(modes[slider.m_value].width) + " X " + std::to_string(modes[slider.m_value].height));
    if (slider.m_name.path == "refreshrate")
        return String(std::to_string(m_videoModes.RefreshAt(slider.m_value)));
    return String();
}

// Null when the game page has no account control, or when no slot in use is current.
Account* MenuManager::GetCurrentAccount()
{
    KR::AccountManager* accounts = FindAccountManager(*this);
    return accounts ? accounts->GetCurrentAccount() : nullptr;
}

void MenuManager::RenderControls(MenuPage& page, Vandrel::IFont*)
{
    Vandrel::IFont* captionFont = g_Engine->GetFont("arialbd");
    // Sliders, account slots and the binder draw themselves and end their turn with continue; the
    // other controls fall through to their picture at the end.
    for (KR::Control* control : page.m_controls)
    {
        auto* slider = dynamic_cast<KR::SliderBar*>(control);
        // Only sliders and checkboxes get their caption as text, 140 pixels left of the control. A
        // checkbox then goes on to have its picture drawn below.
        if (slider || dynamic_cast<KR::Checkbox*>(control))
            captionFont->Draw(static_cast<float>(control->m_left - 140), static_cast<float>(control->m_top + 15),
                              MenuColour::kWhite, control->m_caption);
        if (slider)
        {
            slider->Draw(captionFont, SliderText(*slider));
            continue;
        }
        if (auto* accounts = dynamic_cast<KR::AccountManager*>(control))
        {
            accounts->Draw();
            continue;
        }
        if (auto* binder = dynamic_cast<KR::Binder*>(control))
        {
            binder->Draw(captionFont);
            continue;
        }
        // An invisible control stays in the page's list and is only passed over here.
        if (auto* hidden = dynamic_cast<KR::HiddenFunction*>(control); hidden && !hidden->m_visible)
            continue;
        DrawPicture(control->m_picture, static_cast<float>(control->m_left), static_cast<float>(control->m_top));
    }
}
