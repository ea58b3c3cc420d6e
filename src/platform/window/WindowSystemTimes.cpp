// The window system's own time of a button press. SDL stamps an event with the time its pump
// took it, which on a slow frame can lie far from the press; X stamps the press itself. Built
// apart from the rest of the layer: the X headers define common words as macros.
#include "WindowInternal.h"

#include <SDL2/SDL_syswm.h>

void WatchWindowSystemEvents()
{
    if (SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != SDL_ENABLE)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool WindowSystemPressTime(const SDL_Event& event, DWORD* time)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // Left, middle and right; the wheel's notches are presses of buttons 4 to 7.
    if (x.type != ButtonPress || x.xbutton.button < 1 || x.xbutton.button > 3)
        return false;
    *time = static_cast<DWORD>(x.xbutton.time);
    return true;
#else
    (void)event;
    (void)time;
    return false;
#endif
}
