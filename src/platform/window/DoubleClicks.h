// Which button presses finish a double click: decided from the presses themselves, by the
// double-click time and rectangle the window layer reports.
#pragma once

#include "platform/win32_window.h"

class DoubleClicks
{
public:
    // When a press happened: SDL's ticks always, the window system's own time when it gave one.
    // The two clocks have different origins; only times of one clock are compared.
    struct Time
    {
        DWORD ticks = 0;
        DWORD windowSystem = 0;
        bool windowSystemKnown = false;
    };

    // True when this press of button finishes a double click with the press before it; a press
    // that finishes one leaves none waiting, so a third press starts a new pair.
    bool Press(HWND window, int button, int x, int y, const Time& time);

private:
    struct First
    {
        HWND window = nullptr;
        int button = 0;
        int x = 0, y = 0;
        Time time;
    };
    First m_first;
    bool m_waiting = false;
};
