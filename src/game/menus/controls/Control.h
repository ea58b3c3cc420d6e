// The root of the menu controls: a named click rectangle (borders included) with a picture, a
// caption and a setting id. The page hands each control its window messages through Deliver,
// which filters them by kind before the control's own HandleEvent answers.
#pragma once

#include "menus/PageLink.h"
#include "menus/controls/ControlAction.h"

#include "interface/InputTypes.h"
#include "platform/String.h"
#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct ISprite;
}
struct MenuPage;

namespace KR
{
    struct Control
    {
        Control();
        virtual ~Control();
        virtual ControlAction HandleEvent(const InputMessage* message) = 0;

        // Top-left corner at the whole part of p; the size is the picture's (a slider's is fixed).
        void SetPosition(const D3DXVECTOR2& p);
        // As SetPosition in the column of controls at x 368, one row of 75 pixels per control
        // already on the page.
        void SetPositionByIndex(const MenuPage& page);
        ControlAction Deliver(const InputMessage* message);
        bool Contains(int x, int y) const { return m_left <= x && x <= m_right && m_top <= y && y <= m_bottom; }
        void SetPicture(const char* name);

        PageLink m_name;
        int m_left, m_top, m_right, m_bottom;
        D3DXVECTOR2 m_sparePosition;
        String m_caption;
        String m_tooltip;
        Vandrel::ISprite* m_picture;
        int m_settingId;
    };

    // The point of a mouse message: x is the low word as a signed value, y the rest of lParam.
    inline int MessageX(const InputMessage* message) { return static_cast<short>(message->lParam & 0xFFFF); }
    inline int MessageY(const InputMessage* message) { return message->lParam >> 16; }
}
