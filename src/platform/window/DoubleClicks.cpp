#include "DoubleClicks.h"

#include <cstdlib>

bool DoubleClicks::Press(HWND window, int button, int x, int y, DWORD time)
{
    // The rectangle is centred on the first press.
    const bool second = m_waiting && m_first.window == window && m_first.button == button &&
                        time - m_first.time <= GetDoubleClickTime() &&
                        std::abs(x - m_first.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(y - m_first.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    m_waiting = !second;
    m_first = First{window, button, x, y, time};
    return second;
}
