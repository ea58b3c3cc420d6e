#include "console/Console.h"

#include "platform/win32_window.h"

#include <algorithm>

namespace Vandrel
{
    Console* g_Console = nullptr;

    namespace
    {
        const unsigned kColumns = 80;
        const float kSlideTime = 0.1f;
        const float kBlinkTime = 0.25f;
        const float kMinLines = 4.0f;
        const LPARAM kToggleScanCode = 0x29;

        const Console* s_live = nullptr;
    }

    Console::Console(const ConsoleSettings* settings)
        : m_backgroundName(settings->background),
          m_colour(settings->textColour),
          m_cursorVisible(true),
          m_open(false),
          m_heightFraction(0.0f),
          m_visibleRows(0),
          m_viewRow(0),
          m_blinkTime(0.0f),
          m_slideTime(kSlideTime),
          m_lineHeight(0),
          m_screenHeight(0)
    {
        Resize(kColumns, static_cast<unsigned>(settings->lines));
        SetPrompt(settings->prompt);
        SetHeightFraction(settings->heightFraction);
        BuildScrollMarker();
        s_live = this;
    }

    Console::~Console()
    {
        if (s_live == this)
            s_live = nullptr;
    }

    bool Console::Exists(const Console* console)
    {
        return console && console == s_live;
    }

    bool Console::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CHAR && ((lParam >> 16) & 0xFF) == kToggleScanCode)
        {
            Show(IsClosed());
            return true;
        }
        if (!m_open)
            return false;
        if (message == WM_KEYDOWN)
        {
            const int all = static_cast<int>(GetHeight());
            switch (wParam)
            {
            case VK_PRIOR:
                Scroll(-2);
                return true;
            case VK_NEXT:
                Scroll(2);
                return true;
            case VK_HOME:
                Scroll(-all);
                return true;
            case VK_END:
                Scroll(all);
                return true;
            case VK_RETURN:
                Scroll(all);
                break;
            }
        }
        ConsoleBase::HandleMessage(message, wParam, lParam);
        return true;
    }

    void Console::Update(float dt)
    {
        m_blinkTime += dt;
        m_slideTime += dt;
        while (m_blinkTime > kBlinkTime)
        {
            m_blinkTime -= kBlinkTime;
            m_cursorVisible = !m_cursorVisible;
        }
    }

    void Console::Show(bool open)
    {
        m_slideTime = std::max(0.0f, kSlideTime - m_slideTime);
        m_open = open;
    }

    float Console::GetSlideProgress() const
    {
        const float progress = std::clamp(m_slideTime / kSlideTime, 0.0f, 1.0f);
        return m_open ? progress : 1.0f - progress;
    }

    void Console::SetMetrics(int lineHeight, int screenHeight)
    {
        m_lineHeight = std::max(lineHeight, 0);
        m_screenHeight = std::max(screenHeight, 0);
        SetHeightFraction(m_heightFraction);
    }

    void Console::SetHeightFraction(float fraction)
    {
        // Without a screen to lay out on there are no rows yet.
        const bool laidOut = m_lineHeight > 0 && m_screenHeight > 0;
        const float lowest = laidOut ? m_lineHeight * kMinLines / m_screenHeight : 0.0f;
        if (!(fraction >= lowest))
            fraction = lowest;
        else if (fraction > 1.0f)
            fraction = 1.0f;
        m_heightFraction = fraction;
        m_visibleRows = laidOut ? static_cast<int>(m_screenHeight * m_heightFraction / m_lineHeight) - 1 : 0;
        m_viewRow = static_cast<int>(GetHeight()) - 1;
    }

    void Console::Scroll(int rows)
    {
        // A panel taller than the scroll-back cannot scroll at all.
        const int newest = static_cast<int>(GetHeight()) - 1;
        const int oldest = std::clamp(m_visibleRows - 1, 0, newest);
        m_viewRow = std::clamp(m_viewRow + rows, oldest, newest);
    }

    void Console::BuildScrollMarker()
    {
        m_scrollMarker.Empty();
        for (unsigned i = 0; i < GetWidth(); ++i)
            m_scrollMarker += (i % 2 == 0) ? '^' : ' ';
    }
}
