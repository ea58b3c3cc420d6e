// Window classes and windows: creating and destroying them, their procedures, showing and
// minimising them, and the foreground window.
#include "WindowInternal.h"

#include "platform/win32_error.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>

namespace
{
    // Keeps this process's windows and window classes in two lists and offers the Win32 window
    // calls on top of SDL. A window's handle is its SDL_Window pointer, and the calls turn it back
    // into a WindowRecord by searching the list. Creation needs a registered class and copies its
    // procedure, and destruction takes the record out of the list before the SDL window goes.
    // Showing, hiding and raising change the shown, focused and minimised flags, from which
    // ReportActivation works out whether the window must hear WM_ACTIVATE. Class names compare
    // without regard to case.
    struct NoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }
    };

    // Windows keep a bare pointer to their class, so each record lives in its own allocation and
    // must stay in the map while a window uses it; UnregisterClassA enforces that.
    std::map<std::string, std::unique_ptr<WindowClassRecord>, NoCaseLess>& Classes()
    {
        static std::map<std::string, std::unique_ptr<WindowClassRecord>, NoCaseLess> classes;
        return classes;
    }

    // In order of creation, which FindWindowA and GetForegroundWindow rely on for their first
    // match. The records are held by pointer, so a WindowRecord* survives growth of the vector.
    std::vector<std::unique_ptr<WindowRecord>>& Windows()
    {
        static std::vector<std::unique_ptr<WindowRecord>> windows;
        return windows;
    }

    // The first class registered gets 0xC000, the next 0xC001. The class record does not store its
    // atom; classes are found by name.
    ATOM s_nextAtom = 0xC000;

    // Focus is given only on the change from hidden to shown. A call for a window already shown
    // leaves the focus flag as it was, and the caller must run ReportActivation afterwards.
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

    // SDL falls back to video drivers that show nothing when no display answers; a window there is
    // one nobody sees, so those drivers serve only when SDL_VIDEODRIVER names them.
    bool ShowsNothingUnasked()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
            return false;
        // The hint may hold a list, hence the substring search: with "x11,dummy" and the driver
        // "dummy" the driver was asked for, and the result is false.
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return !asked || !std::strstr(asked, driver);
    }
}

// Cheap to call again: once video is running it returns at the first test.
bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // With this hint the click that gives a window the focus also arrives as a mouse press. The
    // two below stop SDL from minimising a fullscreen window that loses the focus and from raising
    // a quit event when the last window closes.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (ShowsNothingUnasked())
    {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "No display to open a window on (DISPLAY is %s).\n", display ? display : "not set");
        // Undoes the start, so that SDL_WasInit does not report video as ready and a later call
        // tries again instead of returning true.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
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
    // The callback may create windows, and growing the list would break a loop running over it
    // directly. A window added during the walk is not visited.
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
    // Stored before the message is sent: a handler of WM_ACTIVATE that calls ShowWindow comes back
    // here, and must be compared with the new state or the same message would be sent again.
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
    // The map ignores case, so "Main" and "MAIN" are the same class and the second registration
    // fails.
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
    // std::move is only a cast here; the pointer changes hands in the assignment itself, after
    // record->name has been read for the key.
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
    // Erasing a class in use would leave its windows with a dangling windowClass, which
    // FindWindowA and WM_SETCURSOR read.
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
    // The default in x decides for both coordinates, and the default in width for both sizes. With
    // width CW_USEDEFAULT and height 300 the window is 640 by 480; with width 800 and height 0 it
    // is 800 by 480.
    const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    const int py = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    const int w = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
    const int h = width == CW_USEDEFAULT || height <= 0 ? 480 : height;
    // With the depth-stencil buffer the graphics device draws with, so that it can draw straight
    // into the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Created hidden, whatever the style says, so that WM_CREATE is handled before anything
    // appears.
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
    // The window is not visible yet; Show adds WS_VISIBLE when it is. The caller's wish stays in
    // the style parameter for the end of this function.
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->title = windowName ? windowName : "";
    WindowRecord* raw = record.get();
    // The record must be listed before WM_CREATE is sent, since the calls a handler makes find the
    // window through this list.
    Windows().push_back(std::move(record));
    ApplyStyle(*raw);
    InstanceLinkStart();

    HWND hwnd = ToHwnd(sdl);
    // The structure's own order puts height before width and y before x. It carries the sizes and
    // position after defaults were resolved, but the style as the caller gave it.
    CREATESTRUCTA cs = {param, instance, menu, parent, h, w, py, px, static_cast<LONG>(style), windowName, className, exStyle};
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        // Set after DestroyWindow, whose messages run the window's procedure and could change the
        // last error.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The handler of WM_CREATE may have destroyed the window, so it is looked up again before
    // being shown.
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
    // Handlers of the messages sent below may call DestroyWindow again. The flag ends that inner
    // call at once, so the record stays valid for the outer one and is erased once.
    if (record->destroying)
        return TRUE;
    record->destroying = true;
    if (record->reportedActive)
    {
        // With the focus flag cleared the window counts as inactive, so a window that last
        // reported itself active hears WA_INACTIVE before WM_DESTROY.
        record->focused = false;
        ReportActivation(*record);
    }
    // The window is still listed and its SDL window still exists, so a handler can use the handle.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    auto& windows = Windows();
    // Searched for only now, because the handlers may have created or destroyed other windows and
    // moved the entries.
    auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& r) { return r.get() == record; });
    // Copied out first: erasing the entry frees the record.
    SDL_Window* sdl = record->sdl;
    windows.erase(it);
    // A window destroyed while it holds the pointer (its owner frees nothing on the way out)
    // leaves no relative mode behind.
    EndPointerModeOf(sdl);
    SDL_DestroyWindow(sdl);
    // The link is started with each window created and stopped when the last one has gone.
    if (windows.empty())
        InstanceLinkStop();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return FindWindowRecord(hwnd) ? TRUE : FALSE;
}

// A null class or title matches anything. The class ignores case but the title must match exactly.
// This process's windows come first; other processes are asked only when none fits.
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
        // The low four bits of the parameter are not part of the command: 0xF063 is masked to
        // 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0)
        {
        // Goes through WM_CLOSE rather than straight to DestroyWindow, so that the window's own
        // procedure can refuse or ask first.
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        default: break;
        }
        return 0;
    case WM_SETCURSOR:
        // The low word holds the hit-test code. Outside the client area FALSE tells the sender
        // that no cursor was set.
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

// The record's copy is what GetWindowTextA and FindWindowA read, so it must change together with
// the SDL title. Null gives an empty title.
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
    // One place is kept for the terminator: with the title "Options" and maxCount 5, four
    // characters are copied, "Opti" is stored and 4 is returned.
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
    // Read before the switch changes it: the result is the earlier visibility, not success.
    const BOOL wasVisible = record->shown ? TRUE : FALSE;
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(record->sdl);
        record->style &= ~WS_VISIBLE;
        record->shown = false;
        // A hidden window cannot keep the focus; clearing the flag also lets the next Show count
        // as a fresh activation.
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
        // Show gives the focus only to a window that was hidden, so restoring one that was
        // minimised but shown has to set it here.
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
    // Runs after every flag has settled, so one command sends at most one WM_ACTIVATE from here.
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
    // SDL's flag is asked too, since the window manager can minimise a window without ShowWindow
    // being called.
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
    // A hidden or minimised window is raised but not marked as focused, and the result is still
    // TRUE.
    if (record->shown && !record->minimised)
    {
        record->focused = true;
        ReportActivation(*record);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    // The first match in order of creation; null when no window of this process is shown, focused
    // and not minimised.
    for (auto& record : Windows())
        if (record->shown && record->focused && !record->minimised)
            return ToHwnd(record->sdl);
    return nullptr;
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}
