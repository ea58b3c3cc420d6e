/*
 * Creates the window and passes its messages to the MainWindow object kept in the window's user
 * data. Changes of activation go through OnActivate, which frees the cursor or restores its saved
 * state by way of SetCursorFree. Alt+Enter arrives as a command and asks g_Graphics to change
 * mode; OnResetDevice then takes the mode and size from the device settings and restyles the
 * window. m_windowed also decides how hit tests and system commands are answered.
 */
#include "MainWindow.h"

#include <iostream>

namespace Vandrel
{
    // A device observer from construction on (observers list themselves).
    MainWindow::MainWindow() {}

    MainWindow::~MainWindow()
    {
        // Set first, because DestroyWindow sends its messages to this object before it returns.
        // The flag keeps them from changing the cursor state or posting a quit message.
        m_destroying = true;
        if (m_hWnd && IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }

    HWND MainWindow::Create(HINSTANCE instance)
    {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &MainWindow::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        RegisterClassExA(&wc);
        // The last argument carries this object to WM_CREATE. The style has no visible bit, so the
        // window stays hidden until Restyle shows it.
        m_hWnd = CreateWindowExA(kExStyle, kClassName, kClassName, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
        return m_hWnd;
    }

    LRESULT MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null for the messages that arrive before WM_CREATE; those go to the default procedure.
        MainWindow* window = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (message == WM_CREATE)
        {
            window = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
            // Stored here because CreateWindowExA has not returned yet and the WM_CREATE handler
            // already sends messages to m_hWnd.
            window->m_hWnd = hwnd;
        }
        if (window)
        {
            bool handled = true;
            const LRESULT result = window->ProcessWindowMessage(message, wParam, lParam, handled);
            if (handled)
                return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    // When handled comes back false, WindowProc drops the returned value and calls the default
    // procedure instead.
    LRESULT MainWindow::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
    {
        handled = true;
        switch (message)
        {
        case WM_CREATE:
        {
            const int size = GetSystemMetrics(SM_CXICON);
            HANDLE icon = LoadImageA(reinterpret_cast<CREATESTRUCTA*>(lParam)->hInstance, MAKEINTRESOURCEA(kIconId),
                                     IMAGE_ICON, size, size, LR_DEFAULTSIZE);
            SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            return 0;
        }
        case WM_ACTIVATE:
            // A non-zero high word means the window is minimised, so being activated in that state
            // still counts as inactive.
            if (!m_destroying)
                OnActivate(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
            // The default procedure must still see the message, since it sets the keyboard focus.
            handled = false;
            return 0;
        // Moving, sizing and menus run a modal loop of the system's own, so they count as inactive
        // and free the cursor until they end.
        case WM_ENTERSIZEMOVE:
        case WM_ENTERMENULOOP:
            OnActivate(false);
            return 0;
        case WM_EXITSIZEMOVE:
        case WM_EXITMENULOOP:
            OnActivate(true);
            return 0;
        case WM_SETCURSOR:
            // Returning TRUE keeps the default procedure from putting the class's arrow back over
            // the client area.
            if (!m_cursorFree && LOWORD(lParam) == HTCLIENT)
            {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_NCHITTEST:
            // In full screen each point counts as client area, so no border or caption can be
            // grabbed.
            if (!m_windowed)
                return HTCLIENT;
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
                return TRUE;
            break;
        case WM_SYSCOMMAND:
            // Full screen swallows the commands that would move or resize the window, open its
            // menu or switch the monitor's power state.
            if (!m_windowed)
            {
                switch (wParam)
                {
                case SC_SIZE:
                case SC_MOVE:
                case SC_MAXIMIZE:
                case SC_KEYMENU:
                case SC_MONITORPOWER:
                    return 0;
                default:
                    break;
                }
            }
            break;
        case WM_DESTROY:
            // A window closed by the user ends the program through the quit message; one destroyed
            // by the destructor does not.
            if (!m_destroying)
                PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kToggleWindowedCommand)
            {
                OnToggleWindowed();
                return 0;
            }
            break;
        default:
            break;
        }
        handled = false;
        return 0;
    }

    void MainWindow::OnActivate(bool active)
    {
        m_active = active;
        if (!active)
        {
            // A game that had captured the cursor saves false here and so captures it again on
            // activation.
            m_savedCursorFree = m_cursorFree;
            SetCursorFree(true);
        }
        else
        {
            SetCursorFree(m_savedCursorFree);
        }
        std::cout << "MainWindow " << (active ? "activated" : "deactivated") << std::endl;
    }

    void MainWindow::SetCursorFree(bool free)
    {
        m_cursorFree = free;
        if (m_hWnd && !free)
        {
            WINDOWINFO info = {};
            info.cbSize = sizeof info;
            // GetWindowInfo gives the client rectangle in screen coordinates, which is what
            // ClipCursor takes.
            GetWindowInfo(m_hWnd, &info);
            ClipCursor(&info.rcClient);
        }
        else if (m_hWnd)
        {
            ClipCursor(nullptr);
        }
        if (g_Graphics && g_Graphics->GetDevice())
            g_Graphics->GetDevice()->ShowCursor(free ? TRUE : FALSE);
        // The system sends WM_SETCURSOR when the mouse moves; sending it here makes the change
        // show at once.
        if (m_hWnd)
            SendMessageA(m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(HTCLIENT, 0));
    }

    void MainWindow::OnToggleWindowed()
    {
        if (!g_Graphics)
            return;
        // Set before ApplyChanges, so messages that arrive during the switch already see the new
        // mode.
        m_windowed = !g_Graphics->GetWindowed();
        g_Graphics->SetWindowed(m_windowed);
        g_Graphics->ApplyChanges();
    }

    void MainWindow::OnLostDevice()
    {
    }

    void MainWindow::OnResetDevice()
    {
        if (!g_Graphics)
            return;
        const DisplaySettings& settings = g_Graphics->GetSettings();
        m_windowed = settings.windowed;
        Restyle(m_windowed, settings.width, settings.height);
    }

    void MainWindow::Restyle(bool windowed, UINT backBufferWidth, UINT backBufferHeight)
    {
        m_windowed = windowed;
        if (windowed)
        {
            SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(kStyle));
            SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(kExStyle));
            RECT rect = {0, 0, static_cast<LONG>(backBufferWidth), static_cast<LONG>(backBufferHeight)};
            // Grows the client rectangle by the frame, so left and top turn negative. If the frame
            // took 3 pixels on each side, a width of 800 would run from -3 to 803 and give a
            // window 806 wide.
            AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
            SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_NOMOVE | SWP_SHOWWINDOW);
        }
        else
        {
            // Only the styles change here; the back buffer's size is not used for full screen.
            SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
            SetWindowLongA(m_hWnd, GWL_EXSTYLE, 0);
        }
    }
}
