// A Direct3D 9 device on the recording backend (no GL, no display) for tests of the platform
// layer, with the presentation parameters of a windowed back buffer and a depth buffer.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3d9test.h"

#include <gtest/gtest.h>

namespace TestSupport
{
    inline D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height)
    {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return pp;
    }

    // The device is made in SetUp; TearDown expects the test to have released all it took.
    class RecordingDeviceTest : public ::testing::Test
    {
    protected:
        explicit RecordingDeviceTest(UINT width = 800, UINT height = 600) : m_width(width), m_height(height) {}

        void SetUp() override
        {
            D3D9TestUseRecording(true);
            D3D9TestResetAdapter();
            d3d = Direct3DCreate9(31);
            ASSERT_NE(d3d, nullptr);
            D3DPRESENT_PARAMETERS pp = WindowedParams(m_width, m_height);
            ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                      D3D_OK);
        }

        void TearDown() override
        {
            if (device)
            {
                EXPECT_EQ(device->Release(), 0u);
            }
            if (d3d)
            {
                EXPECT_EQ(d3d->Release(), 0u);
            }
            D3D9TestUseRecording(false);
        }

        IDirect3D9* d3d = nullptr;
        IDirect3DDevice9* device = nullptr;

    private:
        UINT m_width, m_height;
    };
}
