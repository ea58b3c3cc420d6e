/*
 * Passes messages on to the Function base while visible, and otherwise answers CA_None without
 * reaching it.
 */
#include "menus/controls/HiddenFunction.h"

namespace KR
{
    HiddenFunction::HiddenFunction(bool visible, Callback callback) : Function(callback, FUNCTION_Run), m_visible(visible)
    {
    }

    ControlAction HiddenFunction::HandleEvent(const InputMessage* message)
    {
        return m_visible ? Function::HandleEvent(message) : CA_None;
    }
}
