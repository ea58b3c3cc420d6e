#include "DoubleClicks.h"

#include <cstdlib>

bool DoubleClicks::Press(HWND window, int button, int x, int y, const Time& time)
{
    // The window system's times where both presses have one, else SDL's; unsigned differences
    // stay right across the wrap of either clock.
    const DWORD elapsed = time.windowSystemKnown && m_first.time.windowSystemKnown
                              ? time.windowSystem - m_first.time.windowSystem
                              : time.ticks - m_first.time.ticks;
    // The rectangle is centred on the first press.
    const bool second = m_waiting && m_first.window == window && m_first.button == button &&
                        elapsed <= GetDoubleClickTime() &&
                        std::abs(x - m_first.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(y - m_first.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    m_waiting = !second;
    m_first = First{window, button, x, y, time};
    return second;
}
