// The Direct3D 9 layer on its recording backend: defaults, validation, loss and reset, state
// blocks, resources and the call log.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"
#include "platform/dinput.h"
#include "platform/dxerr.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace
{
    // Render states are DWORDs, and float ones such as the point size travel as their bit pattern:
    // 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through a DWORD pointer,
    // which the aliasing rules forbid.
    DWORD Bits(float f)
    {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    }

    using TestSupport::WindowedParams;

    class RecordingDevice : public TestSupport::RecordingDeviceTest
    {
    protected:
        DWORD Render(D3DRENDERSTATETYPE state)
        {
            // Starts with a value no tested state has, so a getter that succeeds without writing
            // cannot pass for a default of zero or FALSE.
            DWORD value = 0xdeadbeef;
            EXPECT_EQ(device->GetRenderState(state, &value), D3D_OK);
            return value;
        }
    };

    struct RenderDefault
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };

    const RenderDefault kRenderDefaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_POINTSIZE, Bits(1.0f)},
        {D3DRS_POINTSIZE_MAX, Bits(64.0f)},
        {D3DRS_FOGEND, Bits(1.0f)},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    };

TEST_F(RecordingDevice, StartsInTheDocumentedDefaultState)
{
    for (const RenderDefault& row : kRenderDefaults)
        EXPECT_EQ(Render(row.state), row.value) << "render state " << row.state;
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    // Only stage 0 starts switched on; a disabled stage ends the chain, so one texture is blended
    // by default.
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    // Each stage starts with the coordinate set of its own number, so stage 3 must give 3, not 0.
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    device->GetSamplerState(5, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    device->GetSamplerState(5, D3DSAMP_MAXANISOTROPY, &value);
    EXPECT_EQ(value, 1u);
    // No viewport has been set, so it must cover the whole back buffer.
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
}

TEST_F(RecordingDevice, ResetReturnsToTheDefaultsAndTheNewSize)
{
    // Both states are moved off their defaults first, otherwise the checks after the reset would
    // prove nothing.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    D3DPRESENT_PARAMETERS pp = WindowedParams(640, 480);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    DWORD value = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
}

TEST_F(RecordingDevice, RecordsTheCallsMade)
{
    // Drops what was logged while the device was set up, so that the comparison below can be
    // exact.
    D3D9TestClearCalls(device);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->BeginScene();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // Arguments are logged as plain numbers: 22 is D3DRS_CULLMODE and 1 is D3DCULL_NONE; in the
    // stage call, state 1 is D3DTSS_COLOROP and 4 is D3DTOP_MODULATE. Present is logged without
    // its arguments.
    const std::vector<std::string> expected = {"SetRenderState(22, 1)", "SetTextureStageState(1, 1, 4)",
                                               "BeginScene()", "EndScene()", "Present()"};
    EXPECT_EQ(D3D9TestCalls(device), expected);
}

TEST_F(RecordingDevice, LostDeviceIsReportedUntilReset)
{
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // With false the device is lost and cannot be reset yet; the later call with true moves it on
    // to the state where a reset is allowed.
    D3D9TestLoseDevice(device, false);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3D9TestLoseDevice(device, true);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // A live default-pool resource makes the reset fail, and the device stays lost.
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK);
    EXPECT_EQ(D3D9TestDefaultPoolResources(device), 1);
    D3DPRESENT_PARAMETERS pp = WindowedParams(800, 600);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Default-pool resources must be gone before a reset, so the count has to fall to zero here
    // for the later Reset to succeed.
    surface->Release();
    EXPECT_EQ(D3D9TestDefaultPoolResources(device), 0);

    // Makes just the next reset fail, with no resource in the way. The device must stay in the
    // not-reset state, so that a second try with the same parameters can bring it back.
    D3D9TestFailResets(device, 1);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(RecordingDevice, StateBlockRecordsWithoutApplyingAndRestores)
{
    // From here to EndStateBlock the setters write into the block instead of the device, which is
    // why lighting still reads TRUE afterwards.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    EXPECT_EQ(Render(D3DRS_LIGHTING), DWORD(TRUE));

    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Render(D3DRS_LIGHTING), DWORD(FALSE));
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_SELECTARG1));
    device->GetFVF(&value);
    EXPECT_EQ(value, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));

    // Capture takes the current values of the recorded states only.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Depth testing was not set while the block was recorded, so neither Capture nor Apply may
    // touch it and FALSE has to survive both.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    block->Capture();
    // Changed away from the captured TRUE, so that Apply has something to bring back.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    block->Apply();
    EXPECT_EQ(Render(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(Render(D3DRS_ZENABLE), DWORD(FALSE));
    block->Release();
}

TEST_F(RecordingDevice, TexturesLockTheirLevels)
{
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain: 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1 make 7.
    // A side that has reached 1 stays there. Level 2 is therefore 16x4.
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 4u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // 64 pixels of 4 bytes each, with no padding at the end of the row.
    EXPECT_EQ(locked.Pitch, 256);
    static_cast<DWORD*>(locked.pBits)[3] = 0x11223344;
    texture->UnlockRect(0);
    // Right and bottom are exclusive, so this is the single pixel at x 3, y 0. The locked pointer
    // starts at the rectangle, not at the row, and so reads the value written at index 3 above.
    const RECT rect{3, 0, 4, 1};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0x11223344u);
    texture->UnlockRect(0);
    // Levels run from 0 to 6, so 7 is one past the end.
    EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
    texture->Release();

    IDirect3DTexture9* autogen = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &autogen,
                                    nullptr),
              D3D_OK);
    // With generated mipmaps only the top level is open to the caller, although the same count of
    // 0 was asked for.
    EXPECT_EQ(autogen->GetLevelCount(), 1u);
    autogen->Release();
}

TEST_F(RecordingDevice, BuffersKeepWhatWasWrittenAndCheckLockRanges)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    // Offset 16 and size 16 cover bytes 16 to 31.
    ASSERT_EQ(vb->Lock(16, 16, &data, 0), D3D_OK);
    std::memset(data, 7, 16);
    vb->Unlock();
    // Offset 0 with size 0 locks the whole buffer, so the pointer now starts at byte 0 and index
    // 20 falls inside the range written before.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(data)[20], 7);
    vb->Unlock();
    // 60 + 8 = 68 runs past the 64 bytes, so the lock is refused and there is nothing to unlock.
    EXPECT_EQ(vb->Lock(60, 8, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(RecordingDevice, DrawsAreCheckedAgainstTheirSources)
{
    // Laid out to match the format set below: 12 bytes of position, then 4 of colour, a stride of
    // 16.
    struct Vertex
    {
        float x, y, z;
        DWORD colour;
    } vertices[3] = {};
    // Refused because no vertex format has been set yet; the same call passes once SetFVF has been
    // made.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex)), D3DERR_INVALIDCALL);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex)), D3D_OK);
    // A primitive count computed as a negative number is refused, not drawn.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, UINT(-1)), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    // Room for exactly three vertices, 48 bytes. A triangle from vertex 0 uses 0 to 2 and fits;
    // one from vertex 1 would need vertex 3, which starts at byte 48.
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    // The stream is unbound first, so the device no longer refers to the buffer when it is
    // released.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(RecordingDevice, VertexDeclarationsKeepTheirElements)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    UINT count = 0;
    // A null array asks only for the count. It includes the end marker, hence 3 for two real
    // elements, and the array passed next must have room for all three.
    decl->GetDeclaration(nullptr, &count);
    EXPECT_EQ(count, 3u);
    D3DVERTEXELEMENT9 out[3];
    decl->GetDeclaration(out, &count);
    // The texture coordinates begin after three floats of 4 bytes.
    EXPECT_EQ(out[1].Offset, 12);
    EXPECT_EQ(out[1].UsageIndex, 1);
    EXPECT_EQ(out[2].Stream, 0xFF);
    decl->Release();
}

TEST(RecordingAdapter, EnumeratesModesPerFormatAndChecksFormats)
{
    // This test has no fixture, so it switches the recording backend on and resets the adapter
    // itself, and undoes both at the end: the settings are shared with the tests that run after
    // it.
    D3D9TestUseRecording(true);
    D3D9TestResetAdapter();
    // Only this format gets multisample levels, so the same question about R5G6B5 below must
    // answer that none are available.
    D3D9TestGetAdapter().windowedLevels = {{D3DFMT_X8R8G8B8, 2}};
    IDirect3D9* d3d = Direct3DCreate9(31);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 3u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Format, DWORD(D3DFMT_X8R8G8B8));
    // The format has three modes, 0 to 2, so index 3 is refused.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3DERR_INVALIDCALL);
    DWORD levels = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                              &levels),
              D3D_OK);
    EXPECT_EQ(levels, 2u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                              &levels),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8), D3D_OK);
    // FALSE asks for full screen, where a 16-bit display mode cannot take a 32-bit back buffer.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
    d3d->Release();
    D3D9TestResetAdapter();
    D3D9TestUseRecording(false);
}

TEST(GLAdapter, RenderersOnTheCpuAreKnownByTheirNames)
{
    // One of the hardware names contains "LLVM" as well, so that word alone must not decide the
    // answer. An empty or null name counts as hardware, and null must be accepted without being
    // read.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false},
        {"Software Rasterizer", true},
        {"swrast", true},
        {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D3D9TestSoftwareRasteriser(c.first), c.second) << (c.first ? c.first : "(null)");
}

TEST(ErrorText, EveryResultOfTheLayerHasANameAndDescription)
{
    const HRESULT results[] = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE,
                               D3DERR_OUTOFVIDEOMEMORY, E_FAIL};
    for (HRESULT hr : results)
    {
        // "Unknown" and "n/a" are the answers for a code that has no entry, so getting either
        // means the table lacks one.
        EXPECT_STRNE(DXGetErrorString9A(hr), "Unknown") << std::hex << hr;
        EXPECT_STRNE(DXGetErrorDescription9A(hr), "n/a") << std::hex << hr;
    }
    EXPECT_STREQ(DXGetErrorString9A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    // HRESULT is signed and failures are negative, so the cast is needed to compare with the hex
    // value.
    EXPECT_EQ(uint32_t(D3DERR_INVALIDCALL), 0x8876086Cu);
    EXPECT_STREQ(DXGetErrorString9A(0x12345), "Unknown");
}

TEST(ErrorText, InputResultsAreNamed)
{
    // DIERR_INVALIDPARAM is defined as E_INVALIDARG. The lookup sees only the number, so it gives
    // the general name.
    const std::pair<HRESULT, const char*> results[] = {
        {DIERR_INPUTLOST, "DIERR_INPUTLOST"},     {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED"},
        {DIERR_ACQUIRED, "DIERR_ACQUIRED"},       {DIERR_NOTBUFFERED, "DIERR_NOTBUFFERED"},
        {DIERR_NOTFOUND, "DIERR_NOTFOUND"},       {DIERR_OLDDIRECTINPUTVERSION, "DIERR_OLDDIRECTINPUTVERSION"},
        {DIERR_INVALIDPARAM, "E_INVALIDARG"},     {DIERR_OTHERAPPHASPRIO, "DIERR_OTHERAPPHASPRIO"},
    };
    for (const auto& [hr, name] : results)
    {
        EXPECT_STREQ(DXGetErrorString9A(hr), name) << std::hex << hr;
        EXPECT_STRNE(DXGetErrorDescription9A(hr), "n/a") << std::hex << hr;
    }
}
}  // namespace
