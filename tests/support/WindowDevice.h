// A device of the Direct3D 9 layer on its GL backend, in a real window of its own (needs a
// display: the test is skipped without one).
#pragma once

#include "platform/d3d9.h"

#include "BackBufferReadback.h"
#include "RecordingDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace TestSupport
{
    // The window and device are made in SetUp; TearDown expects the test to have released all it
    // took from the device.
    class WindowDeviceTest : public ::testing::Test
    {
    protected:
        explicit WindowDeviceTest(UINT width = 800, UINT height = 600) : m_width(width), m_height(height) {}

        void SetUp() override
        {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "no display";
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            // The buffers the program's main window is made with.
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            window = SDL_CreateWindow("device test", 0, 0, int(m_width), int(m_height), SDL_WINDOW_OPENGL);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            d3d = Direct3DCreate9(31);
            ASSERT_NE(d3d, nullptr);
            D3DPRESENT_PARAMETERS pp = WindowedParams(m_width, m_height);
            ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(window),
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                      D3D_OK);
        }

        void TearDown() override
        {
            if (device)
            {
                EXPECT_EQ(device->Release(), 0u);
            }
            if (d3d)
                d3d->Release();
            if (window)
                SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }

        // The back buffer of the size the device was made with.
        std::vector<DWORD> ReadBack() { return ReadBackBuffer(device, m_width, m_height); }

        // GL's name of the renderer the window's context draws with (GL_RENDERER).
        static const char* RendererName()
        {
            using GetString = const unsigned char* (*)(unsigned);
            const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned kRenderer = 0x1F01;
            return getString ? reinterpret_cast<const char*>(getString(kRenderer)) : nullptr;
        }

        const UINT m_width, m_height;
        SDL_Window* window = nullptr;
        IDirect3D9* d3d = nullptr;
        IDirect3DDevice9* device = nullptr;
    };
}
