/*
 * Keeps a checkbox's flag and picture in step by changing both in SetChecked, which construction
 * and clicks share.
 */
#include "menus/controls/Checkbox.h"

#include "menus/ApplySetting.h"

#include "platform/win32_window.h"

namespace KR
{
    Checkbox::Checkbox(bool checked)
    {
        SetChecked(checked);
    }

    void Checkbox::SetChecked(bool on)
    {
        m_checked = on;
        SetPicture(on ? "menu_control_checkbox_checked" : "menu_control_checkbox_unchecked");
    }

    ControlAction Checkbox::HandleEvent(const InputMessage* message)
    {
        if (message->message == WM_LBUTTONUP)
            SetChecked(!m_checked);
        // Comes after the toggle, so the flag already holds its new value.
        ApplySetting(m_settingId, -1);
        return CA_Handled;
    }
}
