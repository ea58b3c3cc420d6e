// Keys and clicks typed into a real window on an X display of the test's own, through the X
// server, SDL, the message pump, the input devices and the message hook.
#include "input/Input.h"

#include "WindowShot.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Vandrel::Input;

namespace
{
    bool HaveProgram(const char* name)
    {
        return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    class InputTyping : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!HaveProgram("Xvfb") || !HaveProgram("xdotool"))
                GTEST_SKIP() << "Xvfb and xdotool are needed";
            // An X server for this test alone, so no other test's window takes the focus.
            display = std::make_unique<TestSupport::OwnDisplay>();
            ASSERT_TRUE(display->Ready());
            unsetenv("SDL_VIDEODRIVER");
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = WindowProc;
            wc.lpszClassName = "InputTyping";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            title = "InputTyping" + std::to_string(getpid());
            window = CreateWindowExA(0, "InputTyping", title.c_str(), WS_OVERLAPPED, 0, 0, 320, 240, nullptr, nullptr,
                                     nullptr, nullptr);
            ASSERT_NE(window, nullptr);
            ShowWindow(window, SW_SHOW);
            PumpFor(200);

            ASSERT_EQ(Xdotool("search --sync --name " + title + " windowfocus --sync"), 0);
            for (int i = 0; i < 100 && SDL_GetKeyboardFocus() != reinterpret_cast<SDL_Window*>(window); ++i)
                PumpFor(20);
            ASSERT_EQ(SDL_GetKeyboardFocus(), reinterpret_cast<SDL_Window*>(window));

            input = std::make_unique<Input>(nullptr, window);
            input->RegisterAction(0, 4);
            input->RegisterAction(7, 4);
            const GUID keyboard = GUID_SysKeyboard, mouse = GUID_SysMouse;
            input->BindAction(0, 0, &keyboard, DIK_W);
            input->BindAction(7, 0, &mouse, 12);
            Frame();
        }

        void TearDown() override
        {
            input.reset();
            if (window)
                DestroyWindow(window);
            UnregisterClassA("InputTyping", nullptr);
            SDL_Quit();
        }

        int Xdotool(const std::string& arguments)
        {
            return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
        }

        void PumpFor(int milliseconds)
        {
            const Uint32 end = SDL_GetTicks() + milliseconds;
            do
            {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                SDL_Delay(5);
            } while (SDL_GetTicks() < end);
        }

        // One frame of the engine's input dispatch.
        void Frame()
        {
            PumpFor(10);
            input->Update();
            InputMessage message;
            while (input->PollMessage(&message))
                messages.push_back(message);
            InputEvent event;
            while (input->PollEvent(&event))
                events.push_back(event);
        }

        // The messages so far of the kinds first to last.
        std::vector<InputMessage> Taken(UINT first, UINT last) const
        {
            std::vector<InputMessage> wanted;
            for (const InputMessage& m : messages)
                if (m.message >= first && m.message <= last)
                    wanted.push_back(m);
            return wanted;
        }

        // Frames until count messages of the kinds first to last and at least events events have
        // come, or a time a loaded machine never needs has passed; those messages.
        std::vector<InputMessage> Wait(size_t count, UINT first, UINT last, size_t eventCount = 0)
        {
            const Uint32 end = SDL_GetTicks() + 30000;
            do
                Frame();
            while ((Taken(first, last).size() < count || events.size() < eventCount) && SDL_GetTicks() < end);
            return Taken(first, last);
        }

        // Pumps the window's messages, with no frame between, until one of the kind has come.
        bool PumpUntil(UINT message)
        {
            const Uint32 end = SDL_GetTicks() + 30000;
            while (SDL_GetTicks() < end)
            {
                PumpFor(10);
                InputMessage taken;
                while (input->PollMessage(&taken))
                    messages.push_back(taken);
                if (!Taken(message, message).empty())
                    return true;
            }
            return false;
        }

        // The events of one frame's device reads.
        std::vector<InputEvent> FrameEvents()
        {
            input->Update();
            std::vector<InputEvent> taken;
            InputEvent event;
            while (input->PollEvent(&event))
                taken.push_back(event);
            return taken;
        }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        std::string title;
        HWND window = nullptr;
        std::unique_ptr<Input> input;
        std::vector<InputMessage> messages;
        std::vector<InputEvent> events;
    };

TEST_F(InputTyping, KeysArriveAsMessagesAndActions)
{
    messages.clear();
    events.clear();
    // Each key held as a person holds it.
    ASSERT_EQ(Xdotool("keydown w sleep 0.1 keyup w sleep 0.1 keydown grave sleep 0.1 keyup grave sleep 0.1 "
                      "keydown Return sleep 0.1 keyup Return"),
              0);
    const auto keys = Wait(9, WM_KEYDOWN, WM_CHAR, 2);
    struct Expected
    {
        UINT message;
        UINT wParam;
        int scanCode;
    };
    const Expected expected[] = {
        {WM_KEYDOWN, 'W', 0x11},       {WM_CHAR, 'w', 0x11},          {WM_KEYUP, 'W', 0x11},
        {WM_KEYDOWN, VK_OEM_3, 0x29},  {WM_CHAR, '`', 0x29},          {WM_KEYUP, VK_OEM_3, 0x29},
        {WM_KEYDOWN, VK_RETURN, 0x1C}, {WM_CHAR, 13, 0x1C},           {WM_KEYUP, VK_RETURN, 0x1C},
    };
    ASSERT_EQ(keys.size(), std::size(expected));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(keys[i].message, expected[i].message) << i;
        EXPECT_EQ(keys[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ((keys[i].lParam >> 16) & 0xFF, expected[i].scanCode) << i;
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, 0u);
    EXPECT_EQ(events[0].value, 0x80);
    EXPECT_EQ(events[1].action, 0u);
    EXPECT_EQ(events[1].value, 0);
}

TEST_F(InputTyping, ClicksArriveWithTheDoubleClickAndAsActions)
{
    ASSERT_EQ(Xdotool("search --name " + title + " mousemove --window %1 40 30"), 0);
    Wait(1, WM_MOUSEMOVE, WM_MOUSEMOVE);
    messages.clear();
    events.clear();
    // Two clicks, each press held a little, the presses 0.2 s apart.
    ASSERT_EQ(Xdotool("mousedown 1 sleep 0.1 mouseup 1 sleep 0.1 mousedown 1 sleep 0.1 mouseup 1"), 0);
    const auto clicks = Wait(4, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, 4);
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    ASSERT_EQ(clicks.size(), std::size(expected));
    for (size_t i = 0; i < clicks.size(); ++i)
    {
        EXPECT_EQ(clicks[i].message, expected[i]) << i;
        EXPECT_EQ(GET_X_LPARAM(clicks[i].lParam), 40) << i;
        EXPECT_EQ(GET_Y_LPARAM(clicks[i].lParam), 30) << i;
    }
    const int values[] = {0x80, 0, 0x80, 0};
    ASSERT_EQ(events.size(), std::size(values));
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].action, 7u);
        EXPECT_EQ(events[i].value, values[i]) << i;
    }
}

// Double clicks are timed by the presses themselves: two presses pumped together, as on a slow
// frame, are a double click only when they came within the double-click time.
TEST_F(InputTyping, ADoubleClickIsTimedByThePressesNotByThePump)
{
    ASSERT_EQ(Xdotool("search --name " + title + " mousemove --window %1 40 30"), 0);
    Wait(1, WM_MOUSEMOVE, WM_MOUSEMOVE);
    struct Case
    {
        const char* name;
        const char* gap;   // between the first release and the second press
        UINT second;
    };
    const Case cases[] = {{"0.2 s apart", "0.1", WM_LBUTTONDBLCLK}, {"0.7 s apart", "0.6", WM_LBUTTONDOWN}};
    for (const Case& c : cases)
    {
        messages.clear();
        // xdotool runs to its end before the test pumps again: both clicks wait in the queue.
        ASSERT_EQ(Xdotool(std::string("mousedown 1 sleep 0.1 mouseup 1 sleep ") + c.gap +
                          " mousedown 1 sleep 0.1 mouseup 1"),
                  0);
        const auto clicks = Wait(4, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK);
        ASSERT_EQ(clicks.size(), 4u) << c.name;
        EXPECT_EQ(clicks[0].message, UINT(WM_LBUTTONDOWN)) << c.name;
        EXPECT_EQ(clicks[2].message, c.second) << c.name;
    }
}

// A click and a key tap quicker than a frame: both the press and the release have come before the
// next frame reads the devices, and that frame has them both, the press first.
TEST_F(InputTyping, ATapBetweenTwoFramesComesWholeInTheNextFrame)
{
    ASSERT_EQ(Xdotool("search --name " + title + " mousemove --window %1 40 30"), 0);
    Wait(1, WM_MOUSEMOVE, WM_MOUSEMOVE);
    struct Case
    {
        const char* name;
        const char* tap;
        UINT release;
        unsigned action;
    };
    const Case cases[] = {{"click", "click 1", WM_LBUTTONUP, 7u}, {"key", "key w", WM_KEYUP, 0u}};
    for (const Case& c : cases)
    {
        FrameEvents();
        messages.clear();
        ASSERT_EQ(Xdotool(c.tap), 0);
        ASSERT_TRUE(PumpUntil(c.release)) << c.name;
        const auto tap = FrameEvents();
        ASSERT_EQ(tap.size(), 2u) << c.name;
        EXPECT_EQ(tap[0].action, c.action) << c.name;
        EXPECT_EQ(tap[0].value, 0x80) << c.name;
        EXPECT_EQ(tap[1].action, c.action) << c.name;
        EXPECT_EQ(tap[1].value, 0) << c.name;
        EXPECT_TRUE(FrameEvents().empty()) << c.name;
    }
}
}  // namespace
