// The Direct3D 9 layer over OpenGL in a real window: clearing, presenting, fixed-function
// drawing read back as pixels, and a reset to another size.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"
#include "platform/d3dx9math.h"

#include "BackBufferReadback.h"
#include "RecordingDevice.h"
#include "ScratchDir.h"
#include "WindowDevice.h"
#include "WindowShot.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    struct ScreenVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };

    struct ColourVertex
    {
        float x, y, z;
        D3DCOLOR colour;
    };

    struct TexturedVertex
    {
        float x, y, z, rhw;
        float u, v;
    };

    using TestSupport::WindowedParams;

    class WindowDevice : public TestSupport::WindowDeviceTest
    {
    protected:
        std::vector<DWORD> ReadBack(UINT width, UINT height) { return TestSupport::ReadBackBuffer(device, width, height); }

        void DrawScreenQuad(float x1, float y1, float x2, float y2, float z, D3DCOLOR colour)
        {
            const ScreenVertex quad[4] = {{x1, y1, z, 1, colour}, {x2, y1, z, 1, colour}, {x1, y2, z, 1, colour},
                                          {x2, y2, z, 1, colour}};
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
        }

        // A 4 x 4 plain surface in the default pool, each pixel colour(x, y); null when it failed.
        template <typename Colour>
        IDirect3DSurface9* PlainSurface(Colour colour)
        {
            IDirect3DSurface9* surface = nullptr;
            D3DLOCKED_RECT locked;
            if (device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr) != D3D_OK)
                return nullptr;
            if (surface->LockRect(&locked, nullptr, 0) != D3D_OK)
            {
                surface->Release();
                return nullptr;
            }
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colour(x, y);
            surface->UnlockRect();
            return surface;
        }

    };

    // A device whose window is alone on a display of its own (made before SetUp opens the
    // window on it), so that what the screen shows is what the window shows.
    class ShownWindowDevice : public WindowDevice
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(display.Ready());
            WindowDevice::SetUp();
        }

        // The window's pixel (at the screen's top left), as 0xFFRRGGBB; 0 when there is no shot.
        DWORD Shown(const TestSupport::Image& shot, int x, int y) const
        {
            if (x >= shot.width || y >= shot.height)
                return 0;
            const unsigned char* p = shot.At(x, y);
            return 0xFF000000u | DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | p[2];
        }

        TestSupport::OwnDisplay display;
        ScratchDir scratch;
    };

    DWORD At(const std::vector<DWORD>& pixels, UINT width, UINT x, UINT y) { return pixels[size_t(y) * width + x]; }

TEST_F(WindowDevice, AdapterListsTheStandardModes)
{
    bool found = false;
    D3DDISPLAYMODE mode;
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8); ++i)
        if (d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode) == D3D_OK && mode.Width == 800 && mode.Height == 600)
            found = true;
    EXPECT_TRUE(found);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_GE(caps.MaxTextureWidth, 512u);
    EXPECT_GE(caps.MaxActiveLights, 2u);
    EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
}

// A renderer on the CPU offers no multisampling, so a device asking for the lowest level draws
// single-sampled there; hardware offers what GL allows.
TEST_F(WindowDevice, MultisampleLevelsFollowTheRenderer)
{
    using GetIntegerv = void (*)(unsigned, int*);
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    ASSERT_TRUE(getIntegerv);
    const unsigned kMaxSamples = 0x8D57;
    const char* renderer = RendererName();
    ASSERT_NE(renderer, nullptr);
    int maxSamples = 0;
    getIntegerv(kMaxSamples, &maxSamples);
    const bool software = D3D9TestSoftwareRasteriser(renderer);
    DWORD levels = 99;
    const HRESULT result = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                           D3DMULTISAMPLE_NONMASKABLE, &levels);
    if (software || maxSamples < 2)
    {
        EXPECT_EQ(result, D3DERR_NOTAVAILABLE) << renderer;
        EXPECT_EQ(levels, 0u) << renderer;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_TYPE(2),
                                                  nullptr),
                  D3DERR_NOTAVAILABLE);
    }
    else
    {
        EXPECT_EQ(result, D3D_OK) << renderer;
        EXPECT_GE(levels, 1u) << renderer;
    }
}

TEST_F(WindowDevice, ClearAndPresent)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0), D3D_OK);
    const D3DRECT rect{10, 20, 30, 40};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    const std::vector<DWORD> pixels = ReadBack(800, 600);
    EXPECT_EQ(At(pixels, 800, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 800, 10, 20), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 800, 29, 39), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 800, 30, 39), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 800, 29, 40), 0xFFFF0000u);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3D9TestLoseDevice(device);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp = WindowedParams(800, 600);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(WindowDevice, ScreenQuadsCoverWholePixelsAndClockwiseFacesOnly)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    DrawScreenQuad(10, 10, 20, 20, 0.5f, D3DCOLOR_XRGB(0, 255, 0));
    // Counter-clockwise on screen: culled by the default cull mode.
    const ScreenVertex back[3] = {{100, 100, 0.5f, 1, 0xFFFFFFFF}, {100, 200, 0.5f, 1, 0xFFFFFFFF},
                                  {200, 100, 0.5f, 1, 0xFFFFFFFF}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(ScreenVertex));
    device->EndScene();
    const std::vector<DWORD> pixels = ReadBack(800, 600);
    EXPECT_EQ(At(pixels, 800, 10, 10), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 800, 19, 19), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 800, 9, 15), 0xFF000000u);
    EXPECT_EQ(At(pixels, 800, 20, 15), 0xFF000000u);
    EXPECT_EQ(At(pixels, 800, 15, 20), 0xFF000000u);
    EXPECT_EQ(At(pixels, 800, 110, 110), 0xFF000000u);
}

// Two quads, the left half of the screen then the right, in one buffer: the draw reads from the
// stream's offset and start vertex, and a lock between draws changes what the next draw shows,
// whether the buffer is drawn from a GL copy (managed) or from memory (dynamic).
TEST_F(WindowDevice, BuffersDrawWhatTheirLastLockWroteFromTheStreamsOffset)
{
    for (const DWORD usage : {DWORD(D3DUSAGE_WRITEONLY), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)})
    {
        SCOPED_TRACE(usage);
        const D3DPOOL pool = usage & D3DUSAGE_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        IDirect3DVertexBuffer9* vb = nullptr;
        // One spare vertex first, skipped by the stream offset.
        ASSERT_EQ(device->CreateVertexBuffer(9 * sizeof(ColourVertex), usage, D3DFVF_XYZ | D3DFVF_DIFFUSE, pool, &vb,
                                             nullptr),
                  D3D_OK);
        const auto fill = [&](D3DCOLOR left, D3DCOLOR right) {
            ColourVertex* v = nullptr;
            ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), usage & D3DUSAGE_DYNAMIC ? D3DLOCK_DISCARD : 0),
                      D3D_OK);
            v[0] = {0, 0, 0, 0};
            const ColourVertex quads[8] = {{-1, 1, 0.5f, left},  {0, 1, 0.5f, left},  {-1, -1, 0.5f, left},
                                           {0, -1, 0.5f, left},  {0, 1, 0.5f, right}, {1, 1, 0.5f, right},
                                           {0, -1, 0.5f, right}, {1, -1, 0.5f, right}};
            std::memcpy(v + 1, quads, sizeof(quads));
            ASSERT_EQ(vb->Unlock(), D3D_OK);
        };
        const auto draw = [&]() {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            device->SetStreamSource(0, vb, sizeof(ColourVertex), sizeof(ColourVertex));
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
            device->EndScene();
            return ReadBack(800, 600);
        };
        fill(D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 0, 255));
        std::vector<DWORD> pixels = draw();
        EXPECT_EQ(At(pixels, 800, 200, 300), 0xFFFF0000u);
        EXPECT_EQ(At(pixels, 800, 600, 300), 0xFF0000FFu);
        fill(D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(255, 255, 0));
        pixels = draw();
        EXPECT_EQ(At(pixels, 800, 200, 300), 0xFF00FF00u);
        EXPECT_EQ(At(pixels, 800, 600, 300), 0xFFFFFF00u);
        device->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
    }
}

TEST_F(WindowDevice, TransformedPrimitivesUseRowVectorsAndTheDepthTest)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX world;
    std::memset(&world, 0, sizeof world);
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    world._41 = 0.5f;  // moved right by a quarter of the screen
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->BeginScene();
    // Near (z 0.2) red quad drawn first; the far (z 0.8) blue one behind it only shows beside it.
    const ColourVertex nearQuad[4] = {{-1, 1, 0.2f, 0xFFFF0000}, {0, 1, 0.2f, 0xFFFF0000}, {-1, -1, 0.2f, 0xFFFF0000},
                                      {0, -1, 0.2f, 0xFFFF0000}};
    const ColourVertex farQuad[4] = {{-2, 1, 0.8f, 0xFF0000FF}, {0, 1, 0.8f, 0xFF0000FF}, {-2, -1, 0.8f, 0xFF0000FF},
                                     {0, -1, 0.8f, 0xFF0000FF}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQuad, sizeof(ColourVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, farQuad, sizeof(ColourVertex));
    device->EndScene();
    const std::vector<DWORD> pixels = ReadBack(800, 600);
    // The near quad spans x from -0.5 to 0.5 in clip space: pixels 200 to 599.
    EXPECT_EQ(At(pixels, 800, 300, 300), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 800, 100, 300), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 800, 700, 300), 0xFF000000u);
}

TEST_F(WindowDevice, TextureStagesModulateAndSelect)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    DWORD* row0 = static_cast<DWORD*>(locked.pBits);
    DWORD* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
    row0[0] = 0xFFFF0000, row0[1] = 0xFF00FF00, row1[0] = 0xFF0000FF, row1[1] = 0xFFFFFFFF;
    texture->UnlockRect(0);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->BeginScene();
    // The whole texture over 100 x 100 pixels, the half-texel offset of the platform included.
    const TexturedVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {99.5f, -0.5f, 0.5f, 1, 1, 0},
                                    {-0.5f, 99.5f, 0.5f, 1, 0, 1}, {99.5f, 99.5f, 0.5f, 1, 1, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));

    // Debug-line colouring: the diffuse colour times itself.
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    DrawScreenQuad(200, 0, 300, 100, 0.5f, D3DCOLOR_XRGB(0x80, 0x80, 0xFF));
    // Select the texture factor.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(1, 2, 3));
    DrawScreenQuad(300, 0, 400, 100, 0.5f, 0xFFFFFFFF);
    device->EndScene();

    const std::vector<DWORD> pixels = ReadBack(800, 600);
    EXPECT_EQ(At(pixels, 800, 25, 25), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 800, 75, 25), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 800, 25, 75), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 800, 75, 75), 0xFFFFFFFFu);
    const DWORD squared = At(pixels, 800, 250, 50);
    EXPECT_NEAR(int((squared >> 16) & 0xFF), 0x40, 1);
    EXPECT_EQ(squared & 0xFF, 0xFFu);
    EXPECT_EQ(At(pixels, 800, 350, 50), 0xFF010203u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(WindowDevice, AlphaBlendingWithTheSourceAlpha)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->BeginScene();
    DrawScreenQuad(0, 0, 50, 50, 0.5f, D3DCOLOR_ARGB(0x80, 255, 0, 0));
    device->EndScene();
    const DWORD p = ReadBack(800, 600)[10 * 800 + 10];
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x80, 2);
    EXPECT_NEAR(int(p & 0xFF), 0x7F, 2);
}

TEST_F(WindowDevice, PlainSurfaceStretchesOntoTheBackBuffer)
{
    IDirect3DSurface9* surface = PlainSurface([](int, int y) { return y < 2 ? 0xFF00FF00u : 0xFFFF00FFu; });
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    const RECT source{0, 2, 4, 4};
    const RECT dest{0, 0, 400, 300};
    ASSERT_EQ(device->StretchRect(surface, &source, back, &dest, D3DTEXF_NONE), D3D_OK);
    back->Release();
    surface->Release();
    const std::vector<DWORD> pixels = ReadBack(800, 600);
    EXPECT_EQ(At(pixels, 800, 0, 0), 0xFFFF00FFu);
    EXPECT_EQ(At(pixels, 800, 399, 299), 0xFFFF00FFu);
    EXPECT_EQ(At(pixels, 800, 400, 300), 0xFF000000u);
}

TEST_F(WindowDevice, StretchRectInsideASceneLandsBetweenTheDrawsAroundIt)
{
    IDirect3DSurface9* surface = PlainSurface([](int, int) { return 0xFF00FF00u; });
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Red under the copy, the copy, then blue blended half over it: each on top of the one before.
    DrawScreenQuad(0, 0, 200, 200, 0.5f, D3DCOLOR_XRGB(255, 0, 0));
    const RECT dest{100, 100, 300, 300};
    EXPECT_EQ(device->StretchRect(surface, nullptr, back, &dest, D3DTEXF_NONE), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    DrawScreenQuad(250, 250, 400, 400, 0.5f, D3DCOLOR_ARGB(128, 0, 0, 255));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    back->Release();
    surface->Release();

    const std::vector<DWORD> pixels = ReadBack(800, 600);
    struct Expected
    {
        UINT x, y;
        DWORD colour;
    } expected[] = {
        {50, 50, 0xFFFF0000u},    // the first draw alone
        {150, 150, 0xFF00FF00u},  // the copy over it
        {199, 120, 0xFF00FF00u},
        {280, 120, 0xFF00FF00u},  // the copy alone
        {450, 450, 0xFF000000u},  // nothing
    };
    for (const Expected& e : expected)
        EXPECT_EQ(At(pixels, 800, e.x, e.y), e.colour) << e.x << ", " << e.y;
    // The blended draw over the cleared buffer: half blue.
    const DWORD alone = At(pixels, 800, 350, 350);
    EXPECT_EQ(alone & 0xFFFFFF00u, 0xFF000000u) << std::hex << alone;
    EXPECT_NEAR(int(alone & 0xFF), 128, 2) << std::hex << alone;
    // Over the copy, the blend mixes the copy's green with the blue.
    const DWORD mixed = At(pixels, 800, 275, 275);
    EXPECT_NEAR(int((mixed >> 8) & 0xFF), 127, 2) << std::hex << mixed;
    EXPECT_NEAR(int(mixed & 0xFF), 128, 2) << std::hex << mixed;
    EXPECT_EQ((mixed >> 16) & 0xFF, 0u) << std::hex << mixed;
}

TEST_F(WindowDevice, PresentDiscardsTheBackBufferUnlessTheSwapEffectCopies)
{
    struct Case
    {
        D3DSWAPEFFECT effect;
        DWORD after;
    } cases[] = {
        {D3DSWAPEFFECT_DISCARD, 0xFF000000u},
        {D3DSWAPEFFECT_COPY, 0xFF204060u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.effect);
        D3DPRESENT_PARAMETERS pp = WindowedParams(800, 600);
        pp.SwapEffect = c.effect;
        ASSERT_EQ(device->Reset(&pp), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0x20, 0x40, 0x60), 1.0f, 0);
        device->BeginScene();
        DrawScreenQuad(10, 10, 20, 20, 0.5f, D3DCOLOR_XRGB(255, 255, 255));
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // The next frame draws nothing: what the last one left shows only when it was kept.
        const std::vector<DWORD> pixels = ReadBack(800, 600);
        EXPECT_EQ(At(pixels, 800, 400, 300), c.after);
        EXPECT_EQ(At(pixels, 800, 15, 15), c.effect == D3DSWAPEFFECT_COPY ? 0xFFFFFFFFu : 0xFF000000u);
    }
}

// The window shows the frame as drawn, or through the gamma ramp when the window system leaves
// the ramp to the device (a windowed one), whether the back buffer was the window's own buffer
// (discarded at Present, the ramp applied there in place where GL allows it) or one of its own;
// the back buffer holds what was drawn.
TEST_F(ShownWindowDevice, PresentShowsTheFrameThroughTheGammaRamp)
{
    // A ramp whose entries lie a little above i * 257 (their high bytes i); the engine's own at
    // gamma 1, (i + 1) * 65535 / 256 + 0.5, whose high bytes are i + 1 up to 126 and i from 127;
    // and one of its own per channel.
    D3DGAMMARAMP identity, inverse, gammaOne, engineGammaOne, perChannel;
    for (int i = 0; i < 256; ++i)
    {
        identity.red[i] = identity.green[i] = identity.blue[i] = WORD(i * 257);
        inverse.red[i] = inverse.green[i] = inverse.blue[i] = WORD((255 - i) * 257);
        gammaOne.red[i] = gammaOne.green[i] = gammaOne.blue[i] = WORD((i + 1) * 65535 / 256);
        engineGammaOne.red[i] = engineGammaOne.green[i] = engineGammaOne.blue[i] =
            WORD(float(i + 1) / 256.0f * 65535.0f + 0.5f);
        perChannel.red[i] = WORD(i / 2 * 257);
        perChannel.green[i] = WORD(std::min(65535, (255 - i) * 257 + 100));
        perChannel.blue[i] = WORD(std::min(255, i * 2) * 257);
    }
    struct Case
    {
        const char* name;
        D3DSWAPEFFECT effect;
        const D3DGAMMARAMP* ramp;
        DWORD background, quad;   // as shown
        bool throughRamp;         // applied by the device's own pass
    } cases[] = {
        {"discard, identity", D3DSWAPEFFECT_DISCARD, &identity, 0xFF204060u, 0xFFC86432u, false},
        {"discard, inverse", D3DSWAPEFFECT_DISCARD, &inverse, 0xFFDFBF9Fu, 0xFF379BCDu, true},
        {"discard, identity again", D3DSWAPEFFECT_DISCARD, &identity, 0xFF204060u, 0xFFC86432u, false},
        {"discard, gamma 1", D3DSWAPEFFECT_DISCARD, &gammaOne, 0xFF204060u, 0xFFC86432u, false},
        {"discard, the engine's gamma 1", D3DSWAPEFFECT_DISCARD, &engineGammaOne, 0xFF214161u, 0xFFC86533u, true},
        {"discard, per channel", D3DSWAPEFFECT_DISCARD, &perChannel, 0xFF10C0C0u, 0xFF649B64u, true},
        {"copy, identity", D3DSWAPEFFECT_COPY, &identity, 0xFF204060u, 0xFFC86432u, false},
        {"copy, inverse", D3DSWAPEFFECT_COPY, &inverse, 0xFFDFBF9Fu, 0xFF379BCDu, true},
    };
    for (const bool inPlace : {true, false})
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(inPlace ? "the ramp applied in place where GL allows it" : "never in place");
        const bool offered = D3D9TestAllowRampInPlace(device, inPlace);
        D3DPRESENT_PARAMETERS pp = WindowedParams(800, 600);
        pp.SwapEffect = c.effect;
        ASSERT_EQ(device->Reset(&pp), D3D_OK);
        device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, c.ramp);
        EXPECT_EQ(D3D9TestGammaInBackend(device), c.throughRamp);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0x20, 0x40, 0x60), 1.0f, 0);
        device->BeginScene();
        DrawScreenQuad(10, 10, 20, 20, 0.5f, D3DCOLOR_XRGB(200, 100, 50));
        device->EndScene();
        const std::vector<DWORD> drawn = ReadBack(800, 600);
        EXPECT_EQ(At(drawn, 800, 400, 300), 0xFF204060u);
        EXPECT_EQ(At(drawn, 800, 15, 15), 0xFFC86432u);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const TestSupport::Image shown = TestSupport::ShootWindow("root", scratch / "shown.ppm");
        ASSERT_GE(shown.width, 800);
        const auto pixel = [&](int x, int y) { return Shown(shown, x, y); };
        EXPECT_EQ(pixel(400, 300), c.background) << std::hex << pixel(400, 300);
        EXPECT_EQ(pixel(15, 15), c.quad) << std::hex << pixel(15, 15);
        EXPECT_EQ(pixel(9, 15), c.background);
        EXPECT_EQ(pixel(799, 599), c.background);
        // The window holds the next frame itself where nothing, or only the ramp in place, is
        // done to it on the way.
        EXPECT_EQ(D3D9TestBackBufferInWindow(device),
                  c.effect == D3DSWAPEFFECT_DISCARD && (!c.throughRamp || (inPlace && offered)));
        // Discarded, the next frame starts from black; kept, from this one.
        EXPECT_EQ(At(ReadBack(800, 600), 800, 400, 300),
                  c.effect == D3DSWAPEFFECT_DISCARD ? 0xFF000000u : 0xFF204060u);
    }
}

// The draws set only the bindings that differ from the last draw's: a texture, a vertex array
// that goes, a stage left without texture, after draws that changed nothing and after a Present.
TEST_F(WindowDevice, ABindingThatChangesAfterUnchangedDrawsIsApplied)
{
    struct ColourTexturedVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    const auto texture = [&](D3DCOLOR colour) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        if (t && t->LockRect(0, &locked, nullptr, 0) == D3D_OK)
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colour;
            t->UnlockRect(0);
        }
        return t;
    };
    IDirect3DTexture9* white = texture(D3DCOLOR_XRGB(255, 255, 255));
    IDirect3DTexture9* green = texture(D3DCOLOR_XRGB(0, 255, 0));
    ASSERT_TRUE(white && green);
    const auto coloured = [&](float x, D3DCOLOR colour) {
        const ColourTexturedVertex quad[4] = {{x, 10, 0.5f, 1, colour, 0, 0}, {x + 10, 10, 0.5f, 1, colour, 1, 0},
                                              {x, 20, 0.5f, 1, colour, 0, 1}, {x + 10, 20, 0.5f, 1, colour, 1, 1}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourTexturedVertex)), D3D_OK);
    };
    const auto plain = [&](float x) {
        const TexturedVertex quad[4] = {{x, 10, 0.5f, 1, 0, 0}, {x + 10, 10, 0.5f, 1, 1, 0}, {x, 20, 0.5f, 1, 0, 1},
                                        {x + 10, 20, 0.5f, 1, 1, 1}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    };
    struct Case
    {
        const char* name;
        bool presentFirst;
    } cases[] = {{"within a frame", false}, {"after a present", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetTexture(0, white);
        coloured(10, D3DCOLOR_XRGB(0, 0, 255));
        coloured(30, D3DCOLOR_XRGB(0, 0, 255));
        if (c.presentFirst)
        {
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            device->BeginScene();
            coloured(10, D3DCOLOR_XRGB(0, 0, 255));
            coloured(30, D3DCOLOR_XRGB(0, 0, 255));
        }
        // Green texture, and no colour array: white stands in for the vertices' colour.
        device->SetTexture(0, green);
        plain(50);
        plain(70);
        // No texture on the stage: the vertices' colour alone.
        device->SetTexture(0, nullptr);
        coloured(90, D3DCOLOR_XRGB(255, 0, 0));
        // The first texture again.
        device->SetTexture(0, white);
        plain(110);
        device->EndScene();
        const std::vector<DWORD> pixels = ReadBack(800, 600);
        const std::pair<UINT, DWORD> expected[] = {{15, 0xFF0000FFu},  {35, 0xFF0000FFu},  {55, 0xFF00FF00u},
                                                   {75, 0xFF00FF00u},  {95, 0xFFFF0000u},  {115, 0xFFFFFFFFu},
                                                   {125, 0xFF000000u}};
        for (const auto& e : expected)
            EXPECT_EQ(At(pixels, 800, e.first, 15), e.second) << "x " << e.first << std::hex << " "
                                                              << At(pixels, 800, e.first, 15);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->SetTexture(0, nullptr);
    white->Release();
    green->Release();
}

TEST_F(WindowDevice, ResetToAnotherModeKeepsDrawing)
{
    D3DPRESENT_PARAMETERS pp = WindowedParams(640, 480);
    pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    pp.MultiSampleQuality = 0;
    DWORD levels = 0;
    if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                        &levels) != D3D_OK)
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 640u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
    device->BeginScene();
    DrawScreenQuad(600, 440, 640, 480, 0.5f, D3DCOLOR_XRGB(255, 255, 0));
    device->EndScene();
    const std::vector<DWORD> pixels = ReadBack(640, 480);
    EXPECT_EQ(At(pixels, 640, 639, 479), 0xFFFFFF00u);
    EXPECT_EQ(At(pixels, 640, 620, 430), 0xFF0A141Eu);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A point sprite shows its whole texture over its square, at its size in pixels or, scaled by
// distance, at the viewport height times its size over the distance. The texture here is white in
// its middle half and black around it, and its smaller mipmap levels are blue: a magnified sprite
// must show the first level. The distance-scaled sprite stands 170 units in front of the game's
// camera with the tractor beam's settings (size 18 over a 600-pixel viewport: 64 pixels).
TEST_F(WindowDevice, PointSpritesShowTheirWholeTexture)
{
    const UINT side = 16;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(side, side, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_GT(texture->GetLevelCount(), 1u);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level)
    {
        const UINT size = side >> level;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
            {
                const bool middle = x >= size / 4 && x < 3 * size / 4 && y >= size / 4 && y < 3 * size / 4;
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    level > 0 ? 0xFF0000FFu : middle ? 0xFFFFFFFFu : 0xFF000000u;
            }
        texture->UnlockRect(level);
    }
    const auto bits = [](float f) {
        DWORD d;
        std::memcpy(&d, &f, sizeof d);
        return d;
    };

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 96), 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->BeginScene();
    // 64 pixels at clip (-0.5, 0): pixel (200, 300).
    device->SetRenderState(D3DRS_POINTSIZE, bits(64.0f));
    const ColourVertex fixedSize{-0.5f, 0.0f, 0.5f, 0xFFFFFF00};
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &fixedSize, sizeof(ColourVertex));
    // Scaled by distance, in front of a right-handed camera looking along +x, z up: pixel (600, 300).
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 3, 4.0f / 3.0f, 4.0f, 6000.0f);
    const D3DXVECTOR3 eye(0, 0, 0), at(1, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    const float distance = 170.0f;
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, bits(distance * 64.0f / 600.0f));
    device->SetRenderState(D3DRS_POINTSCALE_A, bits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, bits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, bits(1.0f));
    const ColourVertex scaled{distance, -distance * std::tan(D3DX_PI / 6) * 4.0f / 3.0f / 2.0f, 0.0f, 0xFFFFFF00};
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &scaled, sizeof(ColourVertex));
    device->EndScene();

    const std::vector<DWORD> pixels = ReadBack(800, 600);
    for (const UINT x : {200u, 600u})
    {
        SCOPED_TRACE(x);
        // The white middle (16 pixels either side) modulated by the yellow point colour.
        EXPECT_EQ(At(pixels, 800, x, 300) & 0xFFFFFFu, 0xFFFF00u);
        EXPECT_EQ(At(pixels, 800, x - 12, 300 + 12) & 0xFFFFFFu, 0xFFFF00u);
        // The black rim, and the clear colour outside the square.
        EXPECT_EQ(At(pixels, 800, x + 24, 300 - 24) & 0xFFFFFFu, 0u);
        EXPECT_EQ(At(pixels, 800, x - 24, 300) & 0xFFFFFFu, 0u);
        EXPECT_EQ(At(pixels, 800, x + 40, 300) & 0xFFFFFFu, 0x000060u);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(WindowDevice, IndexedDrawsDrawEachTriangleOnceWhatTheLastIndexLockWrote)
{
    for (const DWORD usage : {DWORD(D3DUSAGE_WRITEONLY), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)})
    {
        SCOPED_TRACE(usage);
        const D3DPOOL pool = usage & D3DUSAGE_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        const D3DCOLOR grey = D3DCOLOR_XRGB(0x40, 0x40, 0x40);
        // Two triangles over the whole back buffer, as a list.
        const ScreenVertex corners[6] = {{0, 0, 0.5f, 1, grey},   {800, 0, 0.5f, 1, grey}, {0, 600, 0.5f, 1, grey},
                                         {800, 0, 0.5f, 1, grey}, {800, 600, 0.5f, 1, grey}, {0, 600, 0.5f, 1, grey}};
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(sizeof corners, usage, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, pool, &vb, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(6 * sizeof(WORD), usage, D3DFMT_INDEX16, pool, &ib, nullptr), D3D_OK);
        void* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, corners, sizeof corners);
        vb->Unlock();
        const auto fill = [&](const WORD (&indices)[6]) {
            void* out = nullptr;
            ASSERT_EQ(ib->Lock(0, 0, &out, usage & D3DUSAGE_DYNAMIC ? D3DLOCK_DISCARD : 0), D3D_OK);
            std::memcpy(out, indices, sizeof indices);
            ib->Unlock();
        };
        const auto draw = [&]() {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
            device->SetIndices(ib);
            EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
            device->EndScene();
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            return ReadBack(800, 600);
        };
        // Added once, each pixel is the vertex colour; a second draw would double it.
        fill({0, 1, 2, 3, 4, 5});
        std::vector<DWORD> pixels = draw();
        EXPECT_EQ(At(pixels, 800, 100, 100), 0xFF404040u);
        EXPECT_EQ(At(pixels, 800, 700, 500), 0xFF404040u);
        fill({0, 1, 2, 2, 2, 2});
        pixels = draw();
        EXPECT_EQ(At(pixels, 800, 100, 100), 0xFF404040u);
        EXPECT_EQ(At(pixels, 800, 700, 500), 0xFF000000u);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        ib->Release();
        vb->Release();
    }
}
}  // namespace
