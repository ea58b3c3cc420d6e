// A window's style and long values, and its place and size on the screen.
#include "WindowInternal.h"

#include "platform/win32_error.h"

namespace
{
    // Reads and changes a window's styles, long values, position and size. Styles and long values
    // live in the WindowRecord, while position and size are asked of SDL each time and never
    // cached. Style changes go into the record first and then through ApplyStyle to SDL, and
    // changes of visibility go through ShowWindow so that activation is reported. Window and
    // client rectangles are the same, as the decorations count as outside the window.
    RECT ClientRectOnScreen(const WindowRecord& record)
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(record.sdl, &x, &y);
        SDL_GetWindowSize(record.sdl, &w, &h);
        // Right and bottom lie just past the last pixel: at x 100 with width 640, right is 740.
        return RECT{x, y, x + w, y + h};
    }
}

// Must run after each change to style or exStyle, or SDL keeps the old look. WS_CAPTION is made of
// two bits and either one is enough, so WS_POPUP with WS_BORDER keeps its decorations while
// WS_POPUP alone loses them.
void ApplyStyle(WindowRecord& record)
{
    // Pop-up windows without a caption have no decorations.
    const bool bordered = (record.style & WS_CAPTION) != 0 || (record.style & WS_POPUP) == 0;
    SDL_SetWindowBordered(record.sdl, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(record.sdl, (record.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(record.sdl, (record.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    // Styles are widened without their sign: WS_POPUP is the top bit, so as a LONG it is negative,
    // and a 64-bit LONG_PTR would otherwise get its upper half filled with ones. Other values keep
    // their sign, so -1 stays -1.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// Zero can be a stored value as well as a failure; only the last error tells them apart.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index)
    {
    // Visibility and the minimised state are added from the record's flags, which are the
    // authority for them, not the stored style bits.
    case GWL_STYLE: return static_cast<LONG_PTR>(record->style | (record->shown ? WS_VISIBLE : 0u) | (record->minimised ? WS_MINIMIZE : 0u));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->exStyle);
    case GWLP_USERDATA: return record->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->proc);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Taken before the switch overwrites the value, in the form a reader would have seen it.
    const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    switch (index)
    {
    case GWL_STYLE:
        // These two bits follow the real state of the window and cannot be set by storing them.
        record->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
        ApplyStyle(*record);
        // Setting WS_VISIBLE on a hidden window shows it. Leaving the bit out does not hide a
        // shown one, and the next read reports WS_VISIBLE again.
        if ((static_cast<DWORD>(value) & WS_VISIBLE) && !record->shown)
            ShowWindow(hwnd, SW_SHOW);
        break;
    case GWL_EXSTYLE:
        record->exStyle = static_cast<DWORD>(value);
        ApplyStyle(*record);
        break;
    case GWLP_USERDATA:
        record->userData = value;
        break;
    case GWLP_WNDPROC:
        // Replaces the procedure of this window alone; the class and its other windows keep
        // theirs. The earlier one is returned, so that the new procedure can pass messages on
        // through CallWindowProcA.
        record->proc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD)
{
    // The non-client area is the window manager's, outside the window: nothing to add.
    return rect ? TRUE : FALSE;
}

BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !info)
        return FALSE;
    const RECT client = ClientRectOnScreen(*record);
    info->rcWindow = client;
    info->rcClient = client;
    info->dwStyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    info->dwExStyle = record->exStyle;
    // The same test as GetForegroundWindow uses, so the two agree on which window is active.
    info->dwWindowStatus = (record->shown && record->focused && !record->minimised) ? 1u : 0u;
    info->cxWindowBorders = 0;
    info->cyWindowBorders = 0;
    info->atomWindowType = 0;
    info->wCreatorVersion = 0x0501;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !rect)
        return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !rect)
        return FALSE;
    *rect = ClientRectOnScreen(*record);
    return TRUE;
}

// Client coordinates start at the window's SDL position: with the window at (100, 50), the point
// (10, 20) becomes (110, 70).
BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(record->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    // Only the two topmost values have an effect. Any other insertAfter leaves the flag as it is,
    // and the order among ordinary windows does not change.
    if (!(flags & SWP_NOZORDER))
    {
        if (insertAfter == HWND_TOPMOST)
            record->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            record->exStyle &= ~WS_EX_TOPMOST;
        ApplyStyle(*record);
    }
    // Both sizes must be positive, or the old size stays. Size and position are set before the
    // show below, so that a hidden window appears already in place.
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0)
        SDL_SetWindowSize(record->sdl, cx, cy);
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(record->sdl, x, y);
    // Showing wins when both the show and hide flags are given.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    SDL_DisplayMode mode;
    switch (index)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        // May be asked before any window exists, so video is started here if need be. The answer
        // is for the first display, and 0 when there is none.
        if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return index == SM_CXSCREEN ? mode.w : mode.h;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

// Fixed, in milliseconds; the desktop's own setting is not consulted.
UINT GetDoubleClickTime()
{
    return 500;
}
