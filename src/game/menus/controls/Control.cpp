/*
 * Places menu controls and filters their window messages. The click rectangle is taken from the
 * picture when the position is set, so the picture has to be chosen first. Deliver then decides by
 * message kind and the control's concrete type whether HandleEvent sees a message.
 */
#include "menus/controls/Control.h"

#include "menus/Binder.h"
#include "menus/MenuLayout.h"
#include "menus/MenuManager.h"
#include "menus/MenuPage.h"
#include "menus/controls/SliderBar.h"
#include "core/GameGlobals.h"

#include "interface/ISprite.h"
#include "platform/win32_window.h"

namespace KR
{
    Control::Control()
        : m_left(0), m_top(0), m_right(0), m_bottom(0), m_sparePosition(0.0f, 0.0f), m_picture(nullptr), m_settingId(0)
    {
    }

    Control::~Control() = default;

    void Control::SetPicture(const char* name)
    {
        m_picture = g_Engine->GetSprite(name);
    }

    void Control::SetPosition(const D3DXVECTOR2& p)
    {
        m_left = static_cast<int>(p.x);
        m_top = static_cast<int>(p.y);
        if (dynamic_cast<SliderBar*>(this))
        {
            m_right = m_left + MenuLayout::kSliderWidth;
            m_bottom = m_top + MenuLayout::kSliderHeight;
            return;
        }
        // Without a picture the rectangle shrinks to its corner, and as borders count, only that
        // single point hits.
        const int width = m_picture ? static_cast<int>(m_picture->GetWidth()) : 0;
        const int height = m_picture ? static_cast<int>(m_picture->GetHeight()) : 0;
        m_right = m_left + width;
        m_bottom = m_top + height;
    }

    void Control::SetPositionByIndex(const MenuPage& page)
    {
        // The count serves as the row number, so position a control before adding it: with two on
        // the page it lands 150 pixels below the first row.
        const float row = static_cast<float>(page.m_controls.size());
        SetPosition(D3DXVECTOR2(MenuLayout::kIndexedX, row * MenuLayout::kIndexedRowStep + MenuLayout::kIndexedY));
    }

    ControlAction Control::Deliver(const InputMessage* message)
    {
        switch (message->message)
        {
        case WM_MOUSEMOVE:
            // A move counts only as a drag, with the left button held, and then takes the same
            // slider-only path as a press.
            if (!(message->wParam & MK_LBUTTON))
                return CA_None;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (!dynamic_cast<SliderBar*>(this))
                return CA_None;
            if (g_MenuManager)
                g_MenuManager->ResetHoldTime();
            return HandleEvent(message);
        case WM_LBUTTONUP:
            return HandleEvent(message);
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            return dynamic_cast<Binder*>(this) ? HandleEvent(message) : CA_None;
        default:
            return CA_None;
        }
    }
}
