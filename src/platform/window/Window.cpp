#include "WindowInternal.h"

#include "platform/win32_error.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>

namespace
{
    struct NoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }
    };

    std::map<std::string, std::unique_ptr<WindowClassRecord>, NoCaseLess>& Classes()
    {
        static std::map<std::string, std::unique_ptr<WindowClassRecord>, NoCaseLess> classes;
        return classes;
    }

    std::vector<std::unique_ptr<WindowRecord>>& Windows()
    {
        static std::vector<std::unique_ptr<WindowRecord>> windows;
        return windows;
    }

    ATOM s_nextAtom = 0xC000;

    void ApplyStyle(WindowRecord& record)
    {
        // Pop-up windows without a caption have no decorations.
        const bool bordered = (record.style & WS_CAPTION) != 0 || (record.style & WS_POPUP) == 0;
        SDL_SetWindowBordered(record.sdl, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(record.sdl, (record.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(record.sdl, (record.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    }

    RECT ClientRectOnScreen(const WindowRecord& record)
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(record.sdl, &x, &y);
        SDL_GetWindowSize(record.sdl, &w, &h);
        return RECT{x, y, x + w, y + h};
    }

    void Show(WindowRecord& record, bool activate = true)
    {
        SDL_ShowWindow(record.sdl);
        record.style |= WS_VISIBLE;
        if (!record.shown)
        {
            record.shown = true;
            if (!activate)
                return;
            // Showing a top-level window activates it, as it does where a window manager gives it
            // the focus; without a window manager no focus event would ever come.
            record.focused = true;
        }
    }
}

bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_StartTextInput();
    return true;
}

WindowRecord* FindWindowRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (auto& record : Windows())
        if (ToHwnd(record->sdl) == hwnd)
            return record.get();
    return nullptr;
}

WindowRecord* FindWindowRecordById(Uint32 sdlWindowId)
{
    SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
    return window ? FindWindowRecord(ToHwnd(window)) : nullptr;
}

void ForEachWindowRecord(void (*fn)(WindowRecord& record, void* user), void* user)
{
    std::vector<WindowRecord*> records;
    for (auto& record : Windows())
        records.push_back(record.get());
    for (WindowRecord* record : records)
        if (FindWindowRecord(ToHwnd(record->sdl)))
            fn(*record, user);
}

void ReportActivation(WindowRecord& record)
{
    const bool active = record.shown && record.focused;
    if (active == record.reportedActive && record.minimised == record.reportedMinimised)
        return;
    record.reportedActive = active;
    record.reportedMinimised = record.minimised;
    SendMessageA(ToHwnd(record.sdl), WM_ACTIVATE,
                 MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, record.minimised ? 1 : 0), 0);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = Classes();
    if (classes.count(wc->lpszClassName))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto record = std::make_unique<WindowClassRecord>();
    record->name = wc->lpszClassName;
    record->style = wc->style;
    record->proc = wc->lpfnWndProc;
    record->instance = wc->hInstance;
    record->cursor = wc->hCursor;
    classes[record->name] = std::move(record);
    return s_nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    auto& classes = Classes();
    auto it = className ? classes.find(className) : classes.end();
    if (it == classes.end())
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    for (auto& window : Windows())
        if (window->windowClass == it->second.get())
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    classes.erase(it);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto& classes = Classes();
    auto it = className ? classes.find(className) : classes.end();
    if (it == classes.end())
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!EnsureSdlVideo())
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    const int py = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    const int w = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
    const int h = width == CW_USEDEFAULT || height <= 0 ? 480 : height;
    SDL_Window* sdl = SDL_CreateWindow(windowName ? windowName : "", px, py, w, h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!sdl && driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
    {
        // Headless video drivers may have no GL; the window still serves the message tests.
        sdl = SDL_CreateWindow(windowName ? windowName : "", px, py, w, h, SDL_WINDOW_HIDDEN);
    }
    if (!sdl)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto record = std::make_unique<WindowRecord>();
    record->sdl = sdl;
    record->windowClass = it->second.get();
    record->proc = it->second->proc;
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->title = windowName ? windowName : "";
    WindowRecord* raw = record.get();
    Windows().push_back(std::move(record));
    ApplyStyle(*raw);
    InstanceLinkStart();

    HWND hwnd = ToHwnd(sdl);
    CREATESTRUCTA cs = {param, instance, menu, parent, h, w, py, px, static_cast<LONG>(style), windowName, className, exStyle};
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((style & WS_VISIBLE) && FindWindowRecord(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->destroying)
        return TRUE;
    record->destroying = true;
    if (record->reportedActive)
    {
        record->focused = false;
        ReportActivation(*record);
    }
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    auto& windows = Windows();
    auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& r) { return r.get() == record; });
    SDL_Window* sdl = record->sdl;
    windows.erase(it);
    SDL_DestroyWindow(sdl);
    if (windows.empty())
        InstanceLinkStop();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return FindWindowRecord(hwnd) ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    for (auto& record : Windows())
    {
        if (className && strcasecmp(record->windowClass->name.c_str(), className) != 0)
            continue;
        if (windowName && record->title != windowName)
            continue;
        return ToHwnd(record->sdl);
    }
    return RemoteFindWindow(className, windowName);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return 0;
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        default: break;
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT)
        {
            SetCursor(record->windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETTEXT:
        return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
    default:
        return 0;
    }
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    record->title = text ? text : "";
    SDL_SetWindowTitle(record->sdl, record->title.c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !text || maxCount <= 0)
        return 0;
    const int n = std::min<int>(maxCount - 1, static_cast<int>(record->title.size()));
    std::memcpy(text, record->title.data(), n);
    text[n] = 0;
    return n;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    if (IsRemoteWindow(hwnd))
        return RemoteShowWindow(hwnd, command);
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    const BOOL wasVisible = record->shown ? TRUE : FALSE;
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(record->sdl);
        record->style &= ~WS_VISIBLE;
        record->shown = false;
        record->focused = false;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        Show(*record);
        SDL_MinimizeWindow(record->sdl);
        record->minimised = true;
        break;
    case SW_RESTORE:
        Show(*record);
        SDL_RestoreWindow(record->sdl);
        record->minimised = false;
        record->focused = true;
        break;
    case SW_MAXIMIZE:
        Show(*record);
        SDL_MaximizeWindow(record->sdl);
        record->minimised = false;
        break;
    default:
        Show(*record, command != SW_SHOWNOACTIVATE);
        break;
    }
    ReportActivation(*record);
    return wasVisible;
}

BOOL IsIconic(HWND hwnd)
{
    if (IsRemoteWindow(hwnd))
        return RemoteIsIconic(hwnd);
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    return (record->minimised || (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_MINIMIZED)) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    return record && record->shown ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (IsRemoteWindow(hwnd))
        return RemoteSetForegroundWindow(hwnd);
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    SDL_RaiseWindow(record->sdl);
    if (record->shown && !record->minimised)
    {
        record->focused = true;
        ReportActivation(*record);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    for (auto& record : Windows())
        if (record->shown && record->focused && !record->minimised)
            return ToHwnd(record->sdl);
    return nullptr;
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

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
    const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    switch (index)
    {
    case GWL_STYLE:
        record->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
        ApplyStyle(*record);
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
    if (!(flags & SWP_NOZORDER))
    {
        if (insertAfter == HWND_TOPMOST)
            record->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            record->exStyle &= ~WS_EX_TOPMOST;
        ApplyStyle(*record);
    }
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0)
        SDL_SetWindowSize(record->sdl, cx, cy);
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(record->sdl, x, y);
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
        if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return index == SM_CXSCREEN ? mode.w : mode.h;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}
