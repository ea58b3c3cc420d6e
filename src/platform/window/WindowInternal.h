// State shared by the window, message-queue and cursor code of the platform layer.
#pragma once

#include "platform/win32_window.h"

#include <SDL2/SDL.h>

#include <string>

struct WindowClassRecord
{
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
};

struct WindowRecord
{
    SDL_Window* sdl = nullptr;
    const WindowClassRecord* windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    std::string title;
    bool shown = false;
    bool focused = false;     // has the input focus (a shown window starts with it)
    bool minimised = false;
    bool reportedActive = false;
    bool reportedMinimised = false;
    bool destroying = false;
};

inline HWND ToHwnd(SDL_Window* window) { return reinterpret_cast<HWND>(window); }
inline SDL_Window* ToSdl(HWND hwnd) { return reinterpret_cast<SDL_Window*>(hwnd); }

// The record of one of this process's windows, null for anything else.
WindowRecord* FindWindowRecord(HWND hwnd);
WindowRecord* FindWindowRecordById(Uint32 sdlWindowId);
// Calls fn for every window of the process.
void ForEachWindowRecord(void (*fn)(WindowRecord& record, void* user), void* user);

// Gives the SDL window the decorations, resizing and stacking its style and extended style ask for.
void ApplyStyle(WindowRecord& record);

// Sends WM_ACTIVATE when the window's active or minimised state differs from what it last reported.
void ReportActivation(WindowRecord& record);

// Sets the pointer's mode from the confinement, the cursor's visibility and the input focus: run by
// the cursor calls and whenever the focus comes or goes.
void ApplyPointerMode();
// The window is going: the pointer's mode that belongs to it ends (the pointer is not moved).
void EndPointerModeOf(SDL_Window* window);

// Gives a message taken from the queue to the newest hook; remove is PM_REMOVE when it was taken.
void CallMessageHooks(UINT remove, MSG* msg);

// Initialises SDL's video (and event) subsystems once; false when there is no display.
bool EnsureSdlVideo();

// Single-instance link: requests from other processes about this process's windows.
void InstanceLinkStart();
void InstanceLinkStop();
void InstanceLinkServe();     // answers waiting requests; never blocks
int InstanceLinkDescriptor(); // the listening socket, -1 when none
bool IsRemoteWindow(HWND hwnd);
HWND RemoteFindWindow(const char* className, const char* title);
BOOL RemoteIsIconic(HWND hwnd);
BOOL RemoteShowWindow(HWND hwnd, int command);
BOOL RemoteSetForegroundWindow(HWND hwnd);

// Window-system events reach the pump, so that presses carry the window system's time.
void WatchWindowSystemEvents();
// The window system's time of the button press whose SDL event follows this one; false for any
// other event.
bool WindowSystemPressTime(const SDL_Event& event, DWORD* time);
