// A picture file made into textures through the library: the plain load, a load at a size, level
// count, format, pool and colour key taken from the input's last bytes, a surface loaded from the
// file, the lower levels filtered and a normal map computed (pictures of up to 128 x 128 pixels).
// Every texture ends with its last reference released and nothing left in the default pool.
#include "FuzzSupport.h"
#include "recording_device.h"

#include "platform/d3dx9tex.h"

VANDREL_FUZZ_QUIET()

namespace
{
    template <typename T, size_t N>
    T Pick(VandrelFuzz::Tail& tail, const T (&choices)[N])
    {
        return choices[tail.Take<uint8_t>() % N];
    }

    // A rectangle inside a w x h area (or just past it, to be refused).
    RECT PickRect(VandrelFuzz::Tail& tail, UINT w, UINT h)
    {
        const LONG left = LONG(tail.Take<uint8_t>() % (w + 1)), top = LONG(tail.Take<uint8_t>() % (h + 1));
        return RECT{left, top, left + 1 + LONG(tail.Take<uint8_t>() % w), top + 1 + LONG(tail.Take<uint8_t>() % h)};
    }

    void UseTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture, const uint8_t* data, UINT size,
                    VandrelFuzz::Tail& tail)
    {
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(0, &desc)))
            __builtin_trap();
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)))
        {
            const RECT dest = PickRect(tail, desc.Width, desc.Height);
            const RECT source = PickRect(tail, 64, 64);
            const bool whole = tail.Take<uint8_t>() & 1;
            D3DXLoadSurfaceFromFileInMemory(surface, nullptr, whole ? nullptr : &dest, data, size,
                                            whole ? nullptr : &source, D3DX_DEFAULT, tail.Take<uint32_t>(), nullptr);
            surface->Release();
        }
        D3DXFilterTexture(texture, nullptr, tail.Take<uint8_t>() % 4, D3DX_DEFAULT);

        IDirect3DTexture9* normals = nullptr;
        if (SUCCEEDED(D3DXCreateTexture(device, desc.Width, desc.Height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals)))
        {
            D3DXComputeNormalMap(normals, texture, nullptr, tail.Take<uint8_t>() & 15, tail.Take<uint8_t>() & 31,
                                 float(tail.Take<int8_t>()));
            VandrelFuzz::ReleaseLast(normals);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = VandrelFuzz::RecordingDevice();
    const UINT bytes = UINT(size);
    D3DXIMAGE_INFO info{};
    const bool known = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(data, bytes, &info));

    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemory(device, data, bytes, &texture)))
        return 0;
    D3DSURFACE_DESC desc;
    if (!known || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width != info.Width || desc.Height != info.Height)
        __builtin_trap();   // a texture that disagrees with the header read first
    VandrelFuzz::ReleaseLast(texture);
    // Large pictures take the plain path alone, which keeps a run of many inputs quick.
    if (info.Width * info.Height > 128 * 128)
        return 0;

    VandrelFuzz::Tail tail(data, size);
    static const UINT sides[] = {D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, 1, 3, 16, 64};
    static const UINT levels[] = {D3DX_DEFAULT, 0, 1, 2, D3DX_FROM_FILE};
    static const DWORD usages[] = {0, D3DUSAGE_AUTOGENMIPMAP};
    static const D3DFORMAT formats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8, D3DFMT_A8};
    static const D3DPOOL pools[] = {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DPOOL_DEFAULT};
    static const D3DCOLOR keys[] = {0, 0xFF000000u, 0xFFFF00FFu};
    const UINT width = Pick(tail, sides), height = Pick(tail, sides);
    D3DXIMAGE_INFO exInfo{};
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, bytes, width, height, Pick(tail, levels),
                                                      Pick(tail, usages), Pick(tail, formats), Pick(tail, pools),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, Pick(tail, keys), &exInfo, nullptr,
                                                      &texture)))
    {
        if (exInfo.Width != info.Width || exInfo.Height != info.Height)
            __builtin_trap();
        UseTexture(device, texture, data, bytes, tail);
        VandrelFuzz::ReleaseLast(texture);
    }
    if (D3D9TestDefaultPoolResources(device) != 0)
        __builtin_trap();
    return 0;
}
