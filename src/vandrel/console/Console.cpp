/*
 * Draws the drop-down console and handles its keys, on top of the text and edit line kept by
 * ConsoleBase. Show and Update drive a slide clock that GetSlideProgress turns into a fraction
 * from 0 (hidden) to 1 (fully down), and Render places picture, text and cursor by it. The row
 * layout follows from line height, screen height and height fraction, and is worked out again when
 * one of them is set. Without g_Graphics the console still works but has no rows and draws
 * nothing.
 */
#include "console/Console.h"

#include "core/Check.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Font.h"
#include "platform/d3dx9tex.h"
#include "platform/win32_window.h"

#include <cstring>
#include <memory>

#include <algorithm>

namespace Vandrel
{
    Console* g_Console = nullptr;

    namespace
    {
        const unsigned kColumns = 80;
        // Slide and blink times are in the unit of the dt given to Update.
        const float kSlideTime = 0.1f;
        const float kBlinkTime = 0.25f;
        const float kMinLines = 4.0f;
        const LPARAM kToggleScanCode = 0x29;
        const int kBackgroundWidth = 320;
        const int kBackgroundHeight = 240;

        // The console most recently built and not yet destroyed; it is compared by address and not
        // dereferenced.
        const Console* s_live = nullptr;
    }

    // The slide clock starts at its full time with m_open false, so progress is 0 and the console
    // begins hidden, not sliding away.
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
        if (g_Graphics)
        {
            m_font = Cached<Font>::Get(settings->font, true);
            m_lineHeight = static_cast<int>(m_font->GetHeight());
            m_screenHeight = static_cast<int>(g_Graphics->GetHeight());
        }
        // The buffer gets its size first, because SetHeightFraction reads GetHeight and
        // BuildScrollMarker reads GetWidth.
        Resize(kColumns, static_cast<unsigned>(settings->lines));
        SetPrompt(settings->prompt);
        SetHeightFraction(settings->heightFraction);
        BuildScrollMarker();
        if (g_Graphics)
        {
            try
            {
                CreateBackground();
            }
            catch (...)
            {
                // The destructor does not run for an object whose constructor throws, so the
                // device objects are let go here.
                ReleaseDeviceObjects();
                throw;
            }
        }
        // Set last, so a console that failed to build never counts as live.
        s_live = this;
    }

    Console::~Console()
    {
        ReleaseDeviceObjects();
        // A newer console may have taken the place; its entry must stay.
        if (s_live == this)
            s_live = nullptr;
    }

    bool Console::Exists(const Console* console)
    {
        return console && console == s_live;
    }

    bool Console::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Bits 16 to 23 of lParam hold the scan code, which names the physical key whatever
        // character it types. This comes before the m_open test so that a closed console can open,
        // and returning keeps the character out of the edit line.
        if (message == WM_CHAR && ((lParam >> 16) & 0xFF) == kToggleScanCode)
        {
            Show(IsClosed());
            return true;
        }
        if (!m_open)
            return false;
        if (message == WM_KEYDOWN)
        {
            // A full buffer height is more than any scroll needs; Scroll clamps it to the oldest
            // or newest row.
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
                // Return brings the newest row into view and then, unlike the keys above, goes on
                // to ConsoleBase.
                Scroll(all);
                break;
            }
        }
        ConsoleBase::HandleMessage(message, wParam, lParam);
        // While open, the console claims every message, whatever ConsoleBase made of it.
        return true;
    }

    void Console::Update(float dt)
    {
        m_blinkTime += dt;
        m_slideTime += dt;
        // A loop, because a long frame can span several blinks: 0.6 from zero toggles twice and
        // leaves 0.1.
        while (m_blinkTime > kBlinkTime)
        {
            m_blinkTime -= kBlinkTime;
            m_cursorVisible = !m_cursorVisible;
        }
    }

    void Console::Show(bool open)
    {
        // Mirrors the elapsed time so that a reversal goes on from where the panel is. Closing
        // after 0.03 of opening sets the clock to 0.07, and progress is 0.3 both before and after.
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
        // The smallest fraction and the row count depend on both metrics, so the current fraction
        // is applied again.
        SetHeightFraction(m_heightFraction);
    }

    void Console::SetHeightFraction(float fraction)
    {
        // Without a screen to lay out on there are no rows yet.
        const bool laidOut = m_lineHeight > 0 && m_screenHeight > 0;
        const float lowest = laidOut ? m_lineHeight * kMinLines / m_screenHeight : 0.0f;
        // Written as a negation so that NaN also ends up at the lowest value.
        if (!(fraction >= lowest))
            fraction = lowest;
        else if (fraction > 1.0f)
            fraction = 1.0f;
        m_heightFraction = fraction;
        // With 16-pixel lines, a 600-pixel screen and a fraction of 0.5, 300 / 16 gives 18 whole
        // lines, less one: 17. The view then returns to the newest row.
        m_visibleRows = laidOut ? static_cast<int>(m_screenHeight * m_heightFraction / m_lineHeight) - 1 : 0;
        m_viewRow = static_cast<int>(GetHeight()) - 1;
    }

    void Console::Scroll(int rows)
    {
        // A panel taller than the scroll-back cannot scroll at all.
        const int newest = static_cast<int>(GetHeight()) - 1;
        // m_viewRow is the lowest row shown. With 100 rows and 17 visible it runs from 16 to 99.
        // The buffer needs at least one row, since std::clamp requires ordered bounds.
        const int oldest = std::clamp(m_visibleRows - 1, 0, newest);
        m_viewRow = std::clamp(m_viewRow + rows, oldest, newest);
    }

    void Console::ReleaseDeviceObjects()
    {
        // The background lives in the default pool and must be gone before the device can be
        // reset. The managed cursor goes too, as CreateBackground makes both.
        m_background.Reset();
        m_cursor.Reset();
    }

    void Console::OnLostDevice() { ReleaseDeviceObjects(); }

    void Console::OnResetDevice()
    {
        if (!g_Graphics || !m_font)
            return;
        // The new screen may have another height, so the rows are laid out again.
        SetMetrics(static_cast<int>(m_font->GetHeight()), static_cast<int>(g_Graphics->GetHeight()));
        BuildScrollMarker();
        CreateBackground();
    }

    void Console::CreateBackground()
    {
        IDirect3DDevice9* device = g_Graphics->GetDevice();
        {
            std::unique_ptr<File> file(g_FileSystem->OpenFile(m_backgroundName));
            // Destroyed before the file, in reverse order of declaration; both are needed until
            // the picture is loaded.
            std::unique_ptr<FileMapping> mapping(file->CreateMapping());
            const D3DFORMAT format = g_Graphics->GetBpp() == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
            // StretchRect in Render needs its source in the default pool.
            VCHECK_DX(device->CreateOffscreenPlainSurface(kBackgroundWidth, kBackgroundHeight, format, D3DPOOL_DEFAULT,
                                                          m_background.Out(), nullptr));
            VCHECK_DX(D3DXLoadSurfaceFromFileInMemory(m_background.Get(), nullptr, nullptr, mapping->GetData(), file->GetSize(),
                                                      nullptr, D3DX_DEFAULT, 0, nullptr));
        }
        const UINT width = m_font->GetSize(), height = m_font->GetHeight();
        VCHECK_DX(D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, m_cursor.Out()));
        D3DLOCKED_RECT locked;
        VCHECK_DX(m_cursor->LockRect(0, &locked, nullptr, 0));
        auto* row = static_cast<unsigned char*>(locked.pBits);
        // Steps by Pitch, since a locked row may be longer than its pixels. Solid white lets the
        // sprite's colour tint the cursor.
        for (UINT y = 0; y < height; ++y, row += locked.Pitch)
            std::memset(row, 0xFF, width * 4);
        m_cursor->UnlockRect(0);
    }

    void Console::Render()
    {
        if (!g_Graphics || !m_font || !m_background || !m_cursor)
            return;
        const float progress = GetSlideProgress();
        if (progress <= 0.0f)
            return;
        const int screenWidth = static_cast<int>(g_Graphics->GetWidth());
        const int screenHeight = static_cast<int>(g_Graphics->GetHeight());
        const float consoleHeight = screenHeight * m_heightFraction;
        const int bottom = static_cast<int>(progress * consoleHeight);
        // The full picture stands for the full screen height, so the panel shows its lower part
        // and the picture slides without changing scale. On a 600-pixel screen, bottom 300 gives
        // source row 120, and bottom 150 gives 180.
        const int sourceTop =
            std::max(0, kBackgroundHeight - static_cast<int>(float(bottom) / screenHeight * kBackgroundHeight));
        // In the first pixels of a slide the source can be empty: bottom 2 of 600 rounds down to
        // no picture rows.
        if (sourceTop >= kBackgroundHeight || bottom <= 0)
            return;

        IDirect3DDevice9* device = g_Graphics->GetDevice();
        ComRef<IDirect3DSurface9> backBuffer;
        // Copied before the sprites are drawn, or it would cover the text. If the back buffer is
        // not available, the text still appears.
        if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Out())))
        {
            const RECT source{0, sourceTop, kBackgroundWidth, kBackgroundHeight};
            const RECT dest{0, 0, screenWidth, bottom};
            device->StretchRect(m_background.Get(), &source, backBuffer.Get(), &dest, D3DTEXF_NONE);
        }

        ID3DXSprite* sprite = g_Graphics->GetSprite();
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        const float lineHeight = float(m_font->GetHeight());
        // One row is kept for the edit line. During a slide textTop is negative, so the text moves
        // with the panel's lower edge.
        int textRows = m_visibleRows - 1;
        const float textTop = float(bottom) - consoleHeight;
        const float editY = textTop + textRows * lineHeight;
        if (m_viewRow < static_cast<int>(GetHeight()) - 1)
        {
            // When scrolled back, the marker takes the lowest text row.
            textRows -= 1;
            m_font->Draw(0.0f, editY - lineHeight, m_colour, m_scrollMarker);
        }
        textRows = std::min(textRows, static_cast<int>(GetHeight()));
        if (textRows > 0)
            m_font->Draw(0.0f, textTop, m_colour, GetText(m_viewRow, textRows));
        m_font->Draw(0.0f, editY, m_colour, GetEditLine());
        if (m_cursorVisible)
        {
            SIZE size;
            m_font->Measure(&size, GetEditLine());
            // The measured width of the edit line puts the cursor right behind its text.
            const D3DXVECTOR3 at(float(size.cx), editY, 0.0f);
            sprite->Draw(m_cursor.Get(), nullptr, nullptr, &at, m_colour);
        }
        sprite->End();
    }

    void Console::BuildScrollMarker()
    {
        // Emptied first, because OnResetDevice builds the marker again and appending would double
        // it.
        m_scrollMarker.Empty();
        for (unsigned i = 0; i < GetWidth(); ++i)
            m_scrollMarker += (i % 2 == 0) ? '^' : ' ';
    }
}
