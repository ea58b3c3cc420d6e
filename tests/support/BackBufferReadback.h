// Reads the back buffer of a device on the GL backend, for integration tests that check what was
// drawn in a real window.
#pragma once

#include "platform/d3d9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace TestSupport
{
    // The back buffer as 0xAARRGGBB, top row first.
    inline std::vector<DWORD> ReadBackBuffer(IDirect3DDevice9* device, UINT width, UINT height)
    {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        std::vector<DWORD> pixels(size_t(width) * height);
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        if (!back || !copy)
        {
            if (back)
                back->Release();
            if (copy)
                copy->Release();
            return pixels;
        }
        EXPECT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(&pixels[size_t(y) * width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, width * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return pixels;
    }
}
