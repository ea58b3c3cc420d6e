/*
 * Routes key and mouse input on a menu page to its controls and turns their answers into menu
 * actions. HandleMessage hit-tests the pointer, delivers the message and acts on the returned
 * code: a click sound, a page pushed through g_MenuManager, or a popup opened under the control's
 * name. A press selects the control and sets the menu manager's drag flag, which later moves and
 * the release read back. That flag lives outside the page, so pages share it.
 */
#include "menus/MenuPage.h"

#include "menus/MenuManager.h"
#include "menus/controls/FunctionLink.h"
#include "menus/controls/Link.h"
#include "menus/controls/SliderBar.h"
#include "core/GameGlobals.h"

#include "platform/win32_window.h"

MenuPage::MenuPage(String path, int key, Vandrel::ISprite* picture)
    : m_selected(-1), m_path(path), m_key(key), m_picture(picture)
{
}

MenuPage::~MenuPage()
{
    for (KR::Control* control : m_controls)
        delete control;
}

KR::Control* MenuPage::FindControl(const String& name) const
{
    for (KR::Control* control : m_controls)
        if (control->m_name.path == name)
            return control;
    return nullptr;
}

KR::Control* MenuPage::SelectedControl() const
{
    // m_selected starts at -1 and is range-checked here, so callers test for null instead of the
    // index.
    if (m_selected < 0 || m_selected >= static_cast<int>(m_controls.size()))
        return nullptr;
    return m_controls[m_selected];
}

namespace
{
    // Two control types carry a link. For any other, and for null, the casts give null and Follow
    // does nothing.
    const PageLink* LinkOf(KR::Control* control)
    {
        if (auto* link = dynamic_cast<KR::Link*>(control))
            return &link->m_link;
        if (auto* functionLink = dynamic_cast<KR::FunctionLink*>(control))
            return &functionLink->m_link;
        return nullptr;
    }

    void Follow(KR::Control* control)
    {
        if (const PageLink* link = LinkOf(control))
            g_MenuManager->PushPage(*link);
    }

    bool IsPageMouseMessage(UINT message)
    {
        return (message >= WM_MOUSEMOVE && message <= WM_LBUTTONDBLCLK) || message == WM_RBUTTONDBLCLK;
    }
}

void MenuPage::HandleMessage(const InputMessage* message)
{
    MenuManager& menu = *g_MenuManager;
    KR::Control* selected = SelectedControl();

    if (message->message == WM_KEYDOWN || message->message == WM_CHAR || message->message == WM_KEYUP)
    {
        // Return is the one key acted on, and only a CA_FollowLink answer has an effect; other
        // keys end here without reaching a control.
        if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN && selected &&
            selected->HandleEvent(message) == CA_FollowLink)
            Follow(selected);
        return;
    }
    if (!IsPageMouseMessage(message->message))
        return;

    // The drag lasts from the press on a control to the release that ends it, so that the
    // release reaches the control it began on and a later click starts afresh.
    const bool dragging = menu.IsDragging();
    // A release acts only where the press went down: the second release of a double click that
    // followed a link must not press a button of the new page.
    if (!dragging && message->message == WM_LBUTTONUP)
        return;
    if (dragging && message->message == WM_MOUSEMOVE)
    {
        // No hit test during a drag: the selected control gets the move even when the pointer has
        // left it.
        if (selected)
            selected->Deliver(message);
        return;
    }
    // Cleared before the hit test, since a release outside the slider does not get as far as
    // Deliver below.
    if (dragging && message->message == WM_LBUTTONUP)
        if (auto* slider = dynamic_cast<KR::SliderBar*>(selected))
            slider->m_dragging = false;

    const int x = KR::MessageX(message), y = KR::MessageY(message);
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        KR::Control* control = m_controls[i];
        if (!control->Contains(x, y) || (dragging && control != selected))
            continue;
        // The local dragging flag keeps its value from before this press, so overlapping controls
        // under the pointer each get the press and the last of them stays selected.
        if (message->message == WM_LBUTTONDOWN)
        {
            menu.SetDragging(true);
            m_selected = static_cast<int>(i);
        }
        switch (control->Deliver(message))
        {
        case CA_Handled:
            m_selected = static_cast<int>(i);
            g_Engine->PlaySound(g_MenuClickSound, 0, nullptr);
            break;
        case CA_FollowLink:
            g_Engine->PlaySound(g_MenuClickSound, 0, nullptr);
            Follow(control);
            break;
        case CA_Confirm:
            menu.OpenPopup(FOCUS_Popup, control->m_name.path);
            break;
        case CA_EnterName:
            menu.OpenPopup(FOCUS_EnterName, control->m_name.path);
            break;
        default:
            break;
        }
        if (dragging && message->message == WM_LBUTTONUP)
            break;
    }

    if (message->message == WM_LBUTTONUP)
        menu.SetDragging(false);
}
