// Scripted input for the tests: SDL on its dummy video driver, events fed straight to the
// observers the devices listen on.
#pragma once

#include "platform/dinput.h"
#include "platform/sdl_events.h"
#include "platform/win32_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace inputtest
{
    // SDL with the dummy video driver for the life of a test.
    class SdlVideo
    {
    public:
        SdlVideo()
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        }
        ~SdlVideo() { SDL_Quit(); }
        bool ok;
    };

    inline void Notify(const SDL_Event& event) { PlatformNotifySdlEvent(event); }

    inline void Key(SDL_Scancode scancode, bool down, Uint32 time = 0)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.timestamp = time;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        Notify(event);
    }

    inline void MouseMove(int dx, int dy, Uint32 time = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.timestamp = time;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        Notify(event);
    }

    inline void MouseButton(Uint8 button, bool down, Uint32 time = 0)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.timestamp = time;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        Notify(event);
    }

    inline void MouseWheel(int notches, Uint32 time = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.timestamp = time;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Notify(event);
    }

    // Takes SDL's queued events (a virtual joystick's, for one) to the observers.
    inline void PumpSdl()
    {
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Notify(event);
    }

    // A virtual joystick with the given objects; detached at the end of the test.
    class VirtualStick
    {
    public:
        VirtualStick(int axes, int buttons, int hats)
        {
            index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
            if (index >= 0)
                stick = SDL_JoystickOpen(index);
        }
        ~VirtualStick()
        {
            if (stick)
                SDL_JoystickClose(stick);
            if (index >= 0)
                SDL_JoystickDetachVirtual(index);
        }
        int index = -1;
        SDL_Joystick* stick = nullptr;
    };

    template <typename T>
    T* Created(HRESULT result, T* object)
    {
        EXPECT_EQ(result, DI_OK);
        return object;
    }

    inline std::vector<DIDEVICEOBJECTDATA> ReadData(IDirectInputDevice8* device, DWORD room = 64)
    {
        std::vector<DIDEVICEOBJECTDATA> data(room);
        DWORD count = room;
        const HRESULT result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &count, 0);
        EXPECT_TRUE(SUCCEEDED(result)) << std::hex << result;
        data.resize(SUCCEEDED(result) ? count : 0);
        return data;
    }

    // The run loop's message handling: every queued message taken and dispatched.
    inline void PumpMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    inline LRESULT PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    // A shown window of a class of its own, named name, with its first messages handled; null when
    // it could not be made. CloseTestWindow ends both.
    inline HWND OpenTestWindow(const char* name, UINT classStyle = 0)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.style = classStyle;
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = name;
        if (RegisterClassExA(&wc) == 0)
            return nullptr;
        HWND window = CreateWindowExA(0, name, name, WS_OVERLAPPED, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        if (!window)
            return nullptr;
        ShowWindow(window, SW_SHOW);
        PumpMessages();
        return window;
    }

    inline void CloseTestWindow(HWND window, const char* name)
    {
        if (window)
            DestroyWindow(window);
        UnregisterClassA(name, nullptr);
    }
}
