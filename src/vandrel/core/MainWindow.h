// The program's one top-level window: tracks whether it is active (the run loop pauses while it is
// not), confines the cursor to its client area while the game has captured it, toggles windowed
// mode on Alt+Enter and restyles itself after every device reset.
#pragma once

#include "graphics/Graphics.h"
#include "platform/win32_window.h"

namespace Vandrel
{
    class MainWindow : public Graphics::Observer
    {
    public:
        static constexpr const char* kClassName = "Vandrel";
        static constexpr DWORD kStyle = 0x00CA0000;          // caption, system menu, minimise box
        static constexpr DWORD kExStyle = 0x00000300;        // window edge, client edge
        static constexpr DWORD kFullScreenStyle = 0x90080000; // pop-up, visible, system menu
        static constexpr WORD kToggleWindowedCommand = 0x8003;
        static constexpr WORD kIconId = 103;

        MainWindow();
        ~MainWindow() override;
        MainWindow(const MainWindow&) = delete;
        MainWindow& operator=(const MainWindow&) = delete;

        // Registers the window class and makes the (hidden) window; m_hWnd stays null on failure.
        HWND Create(HINSTANCE instance);

        bool IsActive() const { return m_active; }
        bool IsCursorFree() const { return m_cursorFree; }
        bool IsWindowed() const { return m_windowed; }
        void SetCursorFree(bool free);
        void OnActivate(bool active);
        void OnToggleWindowed();
        void OnLostDevice() override;
        void OnResetDevice() override;
        // The window's styles and size for a device in a window of the back buffer's size, or full
        // screen.
        void Restyle(bool windowed, UINT backBufferWidth, UINT backBufferHeight);

        LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

        HWND m_hWnd = nullptr;

    private:
        static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

        bool m_windowed = true;
        bool m_active = false;
        bool m_cursorFree = true;
        bool m_savedCursorFree = true;
        bool m_destroying = false;
    };
}
