/*
 * Chooses between the shared answers of Function and Link for each message, so changing the flag
 * takes effect at the next one.
 */
#include "menus/controls/FunctionLink.h"

#include "menus/controls/Link.h"

namespace KR
{
    FunctionLink::FunctionLink(bool actsAsFunction, Callback callback, int mode)
        : m_actsAsFunction(actsAsFunction), m_callback(callback), m_mode(mode)
    {
    }

    ControlAction FunctionLink::HandleEvent(const InputMessage* message)
    {
        return m_actsAsFunction ? Function::Answer(message, m_callback, m_mode) : Link::Answer(message);
    }
}
