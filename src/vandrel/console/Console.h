// The drop-down console: the console core as a panel that slides down from the top of the screen,
// opened and closed with the key left of 1. While it is open it takes every window message.
#pragma once

#include "console/ConsoleBase.h"
#include "core/Settings.h"
#include "graphics/ComRef.h"
#include "graphics/Graphics.h"
#include "platform/String.h"
#include "platform/d3d9.h"

namespace Vandrel
{
    struct IFont;

    // Without a graphics device (g_Graphics null) the console keeps its text and draws nothing.
    class Console : public ConsoleBase, public Graphics::Observer
    {
    public:
        explicit Console(const ConsoleSettings* settings);
        ~Console() override;

        bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
        // Advances the cursor blink and the slide.
        void Update(float dt);

        // Draws the panel, its text, the edit line and the cursor, on top of the frame.
        void Render();

        void OnLostDevice() override;
        void OnResetDevice() override;

        // Opens or closes with a slide from where the panel stands.
        void Show(bool open);
        bool IsClosed() const { return !m_open; }

        // Height of the open console as a fraction of the screen, at least four lines.
        void SetHeightFraction(float fraction);
        float GetHeightFraction() { return m_heightFraction; }

        // Moves the view by rows, never before the oldest row nor past the newest.
        void Scroll(int rows);

        // The pixel sizes the panel is laid out with (the font's line height and the back buffer's
        // height); laying out again brings the view back to the newest text.
        void SetMetrics(int lineHeight, int screenHeight);

        // How far the panel is down: 0 retracted, 1 fully open.
        float GetSlideProgress() const;
        bool IsCursorVisible() const { return m_cursorVisible; }
        // Rows of the open console: text rows plus the edit line.
        int GetVisibleRows() const { return m_visibleRows; }
        // The buffer row shown at the bottom of the text.
        int GetViewRow() const { return m_viewRow; }
        const String& GetScrollMarker() const { return m_scrollMarker; }

        // True from the end of a console's construction until its destruction begins.
        static bool Exists(const Console* console);

    private:
        void BuildScrollMarker();
        void CreateBackground();
        void ReleaseDeviceObjects();

        String m_backgroundName;
        ComRef<IDirect3DSurface9> m_background;
        ComRef<IDirect3DTexture9> m_cursor;
        IFont* m_font = nullptr;
        D3DCOLOR m_colour;
        bool m_cursorVisible;
        String m_scrollMarker;
        bool m_open;
        float m_heightFraction;
        int m_visibleRows;
        int m_viewRow;
        float m_blinkTime;
        float m_slideTime;
        int m_lineHeight;
        int m_screenHeight;
    };

    extern Console* g_Console;
}
