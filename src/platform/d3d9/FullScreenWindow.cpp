/*
 * Puts an SDL window into a requested full-screen size and back. Entering tries a real mode change
 * first, then falls back to a borderless window, which covers the desktop if the sizes agree. The
 * way returned must be kept and given to LeaveFullScreen, which undoes just what that way did.
 */
#include "FullScreenWindow.h"

#include <algorithm>

namespace d3d9
{
    namespace
    {
        // The mode in found is meaningful only on true. A negative count from SDL skips the loop.
        bool Offered(int display, int width, int height, SDL_DisplayMode& found)
        {
            const int count = SDL_GetNumDisplayModes(display);
            for (int i = 0; i < count; ++i)
                if (SDL_GetDisplayMode(display, i, &found) == 0 && found.w == width && found.h == height)
                    return true;
            return false;
        }
    }

    FullScreenWay EnterFullScreen(SDL_Window* window, int width, int height, int refreshRate)
    {
        // This bit is also part of SDL's desktop full-screen flag, so both kinds are left first.
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(window, 0);
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        SDL_Rect bounds{0, 0, width, height};
        SDL_GetDisplayBounds(display, &bounds);
        SDL_DisplayMode desktop{};
        SDL_GetDesktopDisplayMode(display, &desktop);
        const bool desktopSize = desktop.w == width && desktop.h == height;

        SDL_DisplayMode mode{};
        if (!desktopSize && Offered(display, width, height, mode))
        {
            // A rate of 0 keeps the rate of the mode found.
            mode.refresh_rate = refreshRate > 0 ? refreshRate : mode.refresh_rate;
            SDL_SetWindowSize(window, width, height);
            if (SDL_SetWindowDisplayMode(window, &mode) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
                return FullScreenWay::ModeChanged;
        }

        // Placed by hand first, so that it holds where no window manager takes the full-screen state.
        const int w = std::min(width, bounds.w), h = std::min(height, bounds.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowSize(window, w, h);
        // For 800 x 600 on 1920 x 1080 the offsets are 560 and 240.
        SDL_SetWindowPosition(window, bounds.x + (bounds.w - w) / 2, bounds.y + (bounds.h - h) / 2);
        // A smaller window stays borderless, since desktop full screen would enlarge it.
        if (w == bounds.w && h == bounds.h && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
            return FullScreenWay::DesktopCovered;
        return FullScreenWay::Borderless;
    }

    void LeaveFullScreen(SDL_Window* window, FullScreenWay way)
    {
        if (way == FullScreenWay::ModeChanged || way == FullScreenWay::DesktopCovered)
            SDL_SetWindowFullscreen(window, 0);
        if (way != FullScreenWay::None)
            SDL_SetWindowBordered(window, SDL_TRUE);
    }
}
