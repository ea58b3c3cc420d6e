// One device of the recording backend (no GL, no display) for the targets that make textures and
// meshes, made once per process.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3d9test.h"

namespace VandrelFuzz
{
    inline IDirect3DDevice9* RecordingDevice()
    {
        static IDirect3DDevice9* device = [] {
            D3D9TestUseRecording(true);
            IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
            D3DPRESENT_PARAMETERS pp{};
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.Windowed = TRUE;   // a back buffer of the default size
            IDirect3DDevice9* made = nullptr;
            if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &made)))
                __builtin_trap();
            d3d->Release();
            return made;
        }();
        return device;
    }

    // Releases an object the caller holds the last reference of; one still held elsewhere is a leak.
    inline void ReleaseLast(IUnknown* object)
    {
        if (object && object->Release() != 0)
            __builtin_trap();
    }
}
