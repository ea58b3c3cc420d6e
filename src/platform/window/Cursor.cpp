#include "WindowInternal.h"

namespace
{
    HCURSOR const s_arrow = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
    HCURSOR s_current = s_arrow;
    int s_showCount = 0;

    void ApplyVisibility()
    {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_ShowCursor(s_current && s_showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }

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

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return !instance && name == IDC_ARROW ? s_arrow : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = s_current;
    s_current = cursor;
    ApplyVisibility();
    return previous;
}

int ShowCursor(BOOL show)
{
    s_showCount += show ? 1 : -1;
    ApplyVisibility();
    return s_showCount;
}

BOOL ClipCursor(const RECT* rect)
{
    // The cursor is confined to the window that holds the rectangle's centre.
    GrabRequest request{rect, false};
    ForEachWindowRecord(&GrabWindow, &request);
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
