// The pointer's mode on the window layer over SDL's X11 driver, on a display of the test's own: a
// pointer held in the window (confined to it and hidden, as the main window holds it in play) is
// the mouse itself (relative mode) whenever the window has the input focus, whichever comes first,
// the hold or the focus; freed, it shows in the middle of the focused window; a window destroyed
// while it holds the pointer leaves no relative mode behind.
#include "platform/win32_window.h"

#include "WindowShot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace PointerModeCases
{
    enum class Step
    {
        Show,       // shown: the layer calls it active at once, the focus comes with the next events
        Hold,       // confined to the client area and hidden
        Free,       // no longer confined, the arrow shown
        Activate,   // the window system gives the window the input focus
        Deactivate, // another window takes the focus
        Destroy,
    };

    enum class Pointer
    {
        Anywhere,
        InTheMiddle, // of the window
    };

    struct Expected
    {
        Step step;
        bool relative;
        Pointer pointer = Pointer::Anywhere;
    };

    struct Case
    {
        const char* name;
        std::vector<Expected> steps;
    };

    const std::vector<Case> kCases = {
        {"held before the focus comes", {{Step::Show, false}, {Step::Hold, false}, {Step::Activate, true}}},
        {"held with the focus, then freed",
         {{Step::Show, false}, {Step::Activate, false}, {Step::Hold, true}, {Step::Free, false, Pointer::InTheMiddle}}},
        {"held before the focus, then freed",
         {{Step::Show, false}, {Step::Hold, false}, {Step::Activate, true}, {Step::Free, false, Pointer::InTheMiddle}}},
        {"freed before the focus comes", {{Step::Show, false}, {Step::Hold, false}, {Step::Free, false}, {Step::Activate, false}}},
        {"held across another window's focus",
         {{Step::Show, false}, {Step::Activate, false}, {Step::Hold, true}, {Step::Deactivate, false}, {Step::Activate, true},
          {Step::Free, false, Pointer::InTheMiddle}}},
        {"freed while another window has the focus",
         {{Step::Show, false}, {Step::Activate, false}, {Step::Hold, true}, {Step::Deactivate, false}, {Step::Free, false},
          {Step::Activate, false}}},
        {"destroyed while held", {{Step::Show, false}, {Step::Activate, false}, {Step::Hold, true}, {Step::Destroy, false}}},
        {"destroyed while held, before the focus", {{Step::Show, false}, {Step::Hold, false}, {Step::Activate, true}, {Step::Destroy, false}}},
    };

    const char* StepName(Step step)
    {
        switch (step)
        {
        case Step::Show: return "show";
        case Step::Hold: return "hold";
        case Step::Free: return "free";
        case Step::Activate: return "activate";
        case Step::Deactivate: return "deactivate";
        case Step::Destroy: return "destroy";
        }
        return "?";
    }

    LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    class PointerMode : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
#if defined(__SANITIZE_ADDRESS__)
            // The X libraries SDL loads for its X11 driver leak a block the leak checker reports
            // from an unloaded module it cannot name; the release build runs these cases.
            GTEST_SKIP() << "runs in the release build, not under the leak checker";
#endif
            display = std::make_unique<TestSupport::OwnDisplay>("800x600x24");
            if (!display->Ready())
                GTEST_SKIP() << "Xvfb is needed";
            // The other tests' headless video driver gives way to the display's.
            if (SDL_WasInit(SDL_INIT_VIDEO))
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &Proc;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = "PointerModeTest";
            ASSERT_NE(RegisterClassExA(&wc), 0);
        }

        void TearDown() override
        {
            if (!display || !display->Ready())
                return;
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
            if (other)
                SDL_DestroyWindow(other);
            other = nullptr;
            UnregisterClassA("PointerModeTest", nullptr);
            Pump();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            display.reset();
        }

        static void Pump()
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }

        // Pumps the messages until the window has the input focus (or, focused false, no longer
        // has it); false after ten seconds.
        static bool PumpUntilFocus(SDL_Window* window, bool focused)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0) != focused)
            {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                Pump();
                SDL_WaitEventTimeout(nullptr, 20);
            }
            Pump();
            return true;
        }

        SDL_Window* Sdl() const { return reinterpret_cast<SDL_Window*>(hwnd); }

        // The main window's hold and free: its client rectangle confines the pointer, the cursor
        // goes; or the confinement ends and the arrow comes back.
        void Hold()
        {
            WINDOWINFO info = {};
            info.cbSize = sizeof info;
            GetWindowInfo(hwnd, &info);
            ClipCursor(&info.rcClient);
            SetCursor(nullptr);
        }

        void Free()
        {
            ClipCursor(nullptr);
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }

        void Run(Step step)
        {
            switch (step)
            {
            case Step::Show: ShowWindow(hwnd, SW_SHOW); break;
            case Step::Hold: Hold(); break;
            case Step::Free: Free(); break;
            case Step::Activate:
                SDL_SetWindowInputFocus(Sdl());
                EXPECT_TRUE(PumpUntilFocus(Sdl(), true)) << "the window did not get the focus";
                break;
            case Step::Deactivate:
                if (!other)
                    other = SDL_CreateWindow("other", 500, 400, 200, 150, 0);
                ASSERT_NE(other, nullptr);
                SDL_SetWindowInputFocus(other);
                EXPECT_TRUE(PumpUntilFocus(other, true)) << "the other window did not get the focus";
                EXPECT_TRUE(PumpUntilFocus(Sdl(), false));
                break;
            case Step::Destroy:
                DestroyWindow(hwnd);
                Pump();
                break;
            }
        }

        bool PointerInTheMiddle(std::string* where) const
        {
            int px = 0, py = 0, x = 0, y = 0, w = 0, h = 0;
            SDL_GetGlobalMouseState(&px, &py);
            SDL_GetWindowPosition(Sdl(), &x, &y);
            SDL_GetWindowSize(Sdl(), &w, &h);
            *where = "pointer at " + std::to_string(px) + "," + std::to_string(py) + ", middle " +
                     std::to_string(x + w / 2) + "," + std::to_string(y + h / 2);
            return std::abs(px - (x + w / 2)) <= 1 && std::abs(py - (y + h / 2)) <= 1;
        }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        HWND hwnd = nullptr;
        SDL_Window* other = nullptr;
    };

    TEST_F(PointerMode, FollowsTheHoldTheFocusAndTheWindowsEnd)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            // The pointer starts outside the window, free.
            hwnd = CreateWindowExA(0, "PointerModeTest", "Pointer", WS_CAPTION, 100, 100, 320, 200, nullptr, nullptr,
                                   nullptr, nullptr);
            ASSERT_NE(hwnd, nullptr);
            Free();
            SDL_WarpMouseGlobal(5, 5);
            Pump();
            std::string done;
            for (const Expected& e : c.steps)
            {
                done += std::string(done.empty() ? "" : ", ") + StepName(e.step);
                Run(e.step);
                EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, e.relative) << "after " << done;
                std::string where;
                if (e.pointer == Pointer::InTheMiddle)
                {
                    EXPECT_TRUE(PointerInTheMiddle(&where)) << "after " << done << ": " << where;
                }
            }
            if (IsWindow(hwnd))
            {
                Free();
                DestroyWindow(hwnd);
            }
            hwnd = nullptr;
            Pump();
        }
    }
}
