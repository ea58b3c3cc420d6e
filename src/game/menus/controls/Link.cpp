/*
 * Gives each message its answer through a static function that needs no Link object, so other
 * controls can share it.
 */
#include "menus/controls/Link.h"

#include "platform/win32_window.h"

namespace KR
{
    Link::Link() = default;

    ControlAction Link::HandleEvent(const InputMessage* message)
    {
        return Answer(message);
    }

    ControlAction Link::Answer(const InputMessage* message)
    {
        return message->message == WM_LBUTTONUP || message->wParam == VK_RETURN ? CA_FollowLink : CA_Handled;
    }
}
