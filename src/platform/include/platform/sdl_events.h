// The SDL events the layer sees: the message pump takes every SDL event from SDL's queue and shows
// it to the observers registered here before translating it into window messages, so the input
// devices see the same events the window does. Scripted input (tests) is fed in through
// PlatformNotifySdlEvent.
//
// Window handles are the SDL windows themselves: reinterpret_cast<SDL_Window*>(hwnd).
#pragma once

#include <SDL2/SDL.h>

#pragma GCC visibility push(default)

typedef void (*SdlEventObserver)(const SDL_Event& event, void* user);

void PlatformAddSdlEventObserver(SdlEventObserver observer, void* user);
void PlatformRemoveSdlEventObserver(SdlEventObserver observer, void* user);
// Called by the pump for every event it takes, in order.
void PlatformNotifySdlEvent(const SDL_Event& event);

#pragma GCC visibility pop
