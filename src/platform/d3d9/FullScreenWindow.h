// Inside the Direct3D 9 layer: the window of a device that is not windowed takes the mode.
#pragma once

#include <SDL2/SDL.h>

namespace d3d9
{
    enum class FullScreenWay
    {
        None,            // windowed
        ModeChanged,     // the display switched to the mode
        DesktopCovered,  // the mode is the display's own: the window covers the display
        Borderless,      // a borderless window of the mode's size (at most the display's), centred
    };

    // The display switches to the mode where it offers it; otherwise the window becomes borderless,
    // of the mode's size, centred on its display, and smaller only where the display is.
    FullScreenWay EnterFullScreen(SDL_Window* window, int width, int height, int refreshRate);

    // Back to a decorated window after EnterFullScreen.
    void LeaveFullScreen(SDL_Window* window, FullScreenWay way);
}
