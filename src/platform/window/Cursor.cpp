#include "WindowInternal.h"

namespace
{
    HCURSOR const s_arrow = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
    HCURSOR s_current = s_arrow;
    int s_showCount = 0;

    bool CursorShown() { return s_current && s_showCount >= 0; }

    Uint32 s_relativeWindow = 0; // the window of the relative mode, while it lasts

    struct GrabRequest
    {
        const RECT* rect;
        bool grabbed;
    };

    void GrabWindow(WindowRecord& record, void* user)
    {
        auto* request = static_cast<GrabRequest*>(user);
        if (!request->rect)
        {
            SDL_SetWindowGrab(record.sdl, SDL_FALSE);
            return;
        }
        RECT r;
        GetWindowRect(ToHwnd(record.sdl), &r);
        const LONG cx = (request->rect->left + request->rect->right) / 2;
        const LONG cy = (request->rect->top + request->rect->bottom) / 2;
        const bool inside = !request->grabbed && cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
        SDL_SetWindowGrab(record.sdl, inside ? SDL_TRUE : SDL_FALSE);
        request->grabbed = request->grabbed || inside;
    }
}

// A pointer confined to a window and hidden is the mouse itself: SDL's relative mode reports the
// mouse's own movement, which never stops at the window's edge (the pointer would). SDL confines
// the pointer only while the window has the input focus, so the mode follows the focus too. When
// the pointer is shown or freed again, the mode ends and the pointer shows in the middle of the
// window, if that still has the focus.
void ApplyPointerMode()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Window* confined = SDL_GetGrabbedWindow();
    const bool relative = confined && !CursorShown();
    if (relative && !s_relativeWindow)
    {
        if (SDL_SetRelativeMouseMode(SDL_TRUE) == 0)
            s_relativeWindow = SDL_GetWindowID(confined);
    }
    else if (!relative && s_relativeWindow)
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_Window* window = SDL_GetWindowFromID(s_relativeWindow);
        s_relativeWindow = 0;
        int w = 0, h = 0;
        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS))
        {
            SDL_GetWindowSize(window, &w, &h);
            SDL_WarpMouseInWindow(window, w / 2, h / 2);
        }
    }
    SDL_ShowCursor(CursorShown() ? SDL_ENABLE : SDL_DISABLE);
}

void EndPointerModeOf(SDL_Window* window)
{
    if (s_relativeWindow && s_relativeWindow == SDL_GetWindowID(window))
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        s_relativeWindow = 0;
    }
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return !instance && name == IDC_ARROW ? s_arrow : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = s_current;
    s_current = cursor;
    ApplyPointerMode();
    return previous;
}

int ShowCursor(BOOL show)
{
    s_showCount += show ? 1 : -1;
    ApplyPointerMode();
    return s_showCount;
}

BOOL ClipCursor(const RECT* rect)
{
    // The cursor is confined to the window that holds the rectangle's centre.
    GrabRequest request{rect, false};
    ForEachWindowRecord(&GrabWindow, &request);
    ApplyPointerMode();
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR)
{
    return nullptr;
}

HANDLE LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT)
{
    return nullptr;
}
