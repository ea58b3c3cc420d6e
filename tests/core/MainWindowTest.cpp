// The main window's message map over the headless video driver: which messages make it active or
// inactive (what pauses the run loop), the captured cursor across a deactivation, and Alt+Enter
// between a window of the back buffer's size and full screen on the recording device.
#include "core/MainWindow.h"
#include "graphics/Graphics.h"
#include "platform/d3d9test.h"
#include "platform/win32_window.h"

#include "StreamCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

using namespace Vandrel;

namespace
{
    // Gives each test a new window on the headless driver and the recording device. A test that
    // needs graphics calls MakeDevice itself; the others run with the window alone.
    class MainWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // SDL chooses its driver when video starts, so the variable has to be set before the
            // window is created.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            D3D9TestUseRecording(true);
            D3D9TestResetAdapter();
            D3D9TestAdapter& a = D3D9TestGetAdapter();
            a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
            window = std::make_unique<MainWindow>();
            ASSERT_NE(window->Create(nullptr), nullptr);
            // Messages left from creating the window are handled now, so they cannot change its
            // state in the middle of a test.
            Drain();
        }

        void TearDown() override
        {
            window.reset();
            // The global pointer is cleared before the object it points to is destroyed. The
            // window is already gone by then, which unregistering its class below also requires.
            g_Graphics = nullptr;
            graphics.reset();
            Drain();
            UnregisterClassA(MainWindow::kClassName, nullptr);
            D3D9TestResetAdapter();
            D3D9TestUseRecording(false);
        }

        // Takes messages for any window of this thread and returns once the queue is empty instead
        // of waiting.
        static void Drain()
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }

        LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        {
            // Sending runs the window procedure before it returns, so its effects can be checked
            // at once without Drain.
            return SendMessageA(window->m_hWnd, message, wParam, lParam);
        }

        // Whether the platform confines the mouse to the window.
        bool Grabbed() const
        {
            // On this platform layer a window handle is the SDL window itself, which makes the
            // cast valid.
            return (SDL_GetWindowFlags(reinterpret_cast<SDL_Window*>(window->m_hWnd)) & SDL_WINDOW_MOUSE_GRABBED) != 0;
        }

        // SDL_QUERY reads the state without changing it.
        static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

        void MakeDevice(bool windowed)
        {
            // Fields not set below are zero.
            std::memset(&settings, 0, sizeof settings);
            // The size and rate match the first mode that SetUp gives the adapter.
            settings.width = 640, settings.height = 480, settings.refreshRate = 60, settings.bpp = 32;
            settings.gamma = 1.0f;
            settings.anisotropy = 1;
            settings.windowed = windowed;
            graphics = std::make_unique<Graphics>(window->m_hWnd, 0, &settings);
            // Set before OnResetDevice, so the global already points to the new device when the
            // window is told about it.
            g_Graphics = graphics.get();
            window->OnResetDevice();
        }

        std::unique_ptr<MainWindow> window;
        // A member rather than a local, because Graphics is given its address; it outlives the
        // device.
        DisplaySettings settings;
        std::unique_ptr<Graphics> graphics;
    };

TEST_F(MainWindowTest, ActivationFollowsTheMessagesThatPauseTheGame)
{
    // The high word of WM_ACTIVATE's wParam is nonzero for a minimised window, so the third case
    // stays inactive although its low word says active.
    const struct
    {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool active;
    } cases[] = {
        {"activated", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), true},
        {"activated by a click", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), true},
        {"activated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), false},
        {"deactivated", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), false},
        {"a drag starts", WM_ENTERSIZEMOVE, 0, false},
        {"a drag ends", WM_EXITSIZEMOVE, 0, true},
        {"the system menu opens", WM_ENTERMENULOOP, 0, false},
        {"the system menu closes", WM_EXITMENULOOP, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from the opposite state, so the message has to cause the change. This comes
        // before the capture, which keeps its own output out of the comparison.
        window->OnActivate(!c.active);
        TestSupport::StreamCapture out(std::cout);
        Send(c.message, c.wParam);
        EXPECT_EQ(window->IsActive(), c.active);
        // The exact text also shows that the change was announced once.
        EXPECT_EQ(out.Text(), c.active ? "MainWindow activated\n" : "MainWindow deactivated\n");
    }
}

TEST_F(MainWindowTest, ACapturedCursorIsFreedWhileInactiveAndCapturedAgainAfter)
{
    MakeDevice(true);
    TestSupport::StreamCapture out(std::cout);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    window->SetCursorFree(false);
    EXPECT_TRUE(Grabbed());
    EXPECT_FALSE(CursorShown());
    // TRUE tells the system that the window has dealt with the cursor, so it does not set one of
    // its own.
    EXPECT_EQ(Send(WM_SETCURSOR, WPARAM(window->m_hWnd), MAKELPARAM(HTCLIENT, 0)), TRUE);

    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    EXPECT_FALSE(window->IsActive());
    // While inactive the cursor counts as free, but the captured state is remembered and comes
    // back with the next activation.
    EXPECT_TRUE(window->IsCursorFree());
    EXPECT_FALSE(Grabbed());
    EXPECT_TRUE(CursorShown());

    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_TRUE(window->IsActive());
    EXPECT_FALSE(window->IsCursorFree());
    EXPECT_TRUE(Grabbed());
    EXPECT_FALSE(CursorShown());

    // A cursor the game left free stays free across the same round.
    window->SetCursorFree(true);
    // A drag deactivates and activates the window just as WM_ACTIVATE does, here with nothing to
    // capture again.
    Send(WM_ENTERSIZEMOVE);
    Send(WM_EXITSIZEMOVE);
    EXPECT_TRUE(window->IsCursorFree());
    EXPECT_FALSE(Grabbed());
    EXPECT_TRUE(CursorShown());
}

TEST_F(MainWindowTest, AltEnterSwitchesToFullScreenAndBackToAWindowOfTheBackBufferSize)
{
    MakeDevice(true);
    TestSupport::StreamCapture out(std::cout), err(std::cerr);
    ASSERT_TRUE(window->IsWindowed());

    // The 1 in the high word marks the command as coming from a keyboard accelerator rather than a
    // menu.
    EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(MainWindow::kToggleWindowedCommand, 1)), 0);
    EXPECT_FALSE(graphics->GetWindowed());
    EXPECT_FALSE(window->IsWindowed());
    EXPECT_EQ(DWORD(GetWindowLongA(window->m_hWnd, GWL_STYLE)), MainWindow::kFullScreenStyle);
    EXPECT_EQ(GetWindowLongA(window->m_hWnd, GWL_EXSTYLE), 0);
    // Full screen: the borders cannot be dragged.
    EXPECT_EQ(Send(WM_NCHITTEST), HTCLIENT);

    EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(MainWindow::kToggleWindowedCommand, 1)), 0);
    EXPECT_TRUE(graphics->GetWindowed());
    EXPECT_TRUE(window->IsWindowed());
    // A window that is shown carries WS_VISIBLE in its style. It is masked out because kStyle is
    // compared without it.
    EXPECT_EQ(DWORD(GetWindowLongA(window->m_hWnd, GWL_STYLE)) & ~DWORD(WS_VISIBLE), MainWindow::kStyle);
    EXPECT_EQ(DWORD(GetWindowLongA(window->m_hWnd, GWL_EXSTYLE)), MainWindow::kExStyle);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window->m_hWnd, &client));
    // The client area is measured, not the outer window, since the borders come on top of the 640
    // by 480 back buffer.
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
}
}  // namespace
