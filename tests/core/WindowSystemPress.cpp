// Built apart from the unity sources: the X headers define common words as macros.
#include "WindowSystemPress.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <deque>

bool PushWindowSystemPress(unsigned button, uint32_t time)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL's event holds a pointer to the message: the messages live as long as the program.
    static std::deque<SDL_SysWMmsg> messages;
    SDL_SysWMmsg& msg = messages.emplace_back();
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.type = ButtonPress;
    msg.msg.x11.event.xbutton.button = button;
    msg.msg.x11.event.xbutton.time = time;
    SDL_Event e = {};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    return SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0) == 1;
#else
    (void)button;
    (void)time;
    return false;
#endif
}
