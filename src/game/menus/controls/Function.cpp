/*
 * Turns a left-button release or the Return key into a callback run or a popup request. Answer is
 * static so that FunctionLink can share it.
 */
#include "menus/controls/Function.h"

#include "platform/win32_window.h"

namespace KR
{
    Function::Function(Callback callback, int mode) : m_callback(callback), m_mode(mode) {}

    ControlAction Function::HandleEvent(const InputMessage* message)
    {
        return Answer(message, m_callback, m_mode);
    }

    ControlAction Function::Answer(const InputMessage* message, Callback callback, int mode)
    {
        if (message->message != WM_LBUTTONUP && message->wParam != VK_RETURN)
            return CA_Handled;
        switch (mode)
        {
        case FUNCTION_Confirm:
            return CA_Confirm;
        case FUNCTION_NameFirst:
            return CA_EnterName;
        default:
            // A button without a callback still counts as handled.
            return callback ? callback() : CA_Handled;
        }
    }
}
