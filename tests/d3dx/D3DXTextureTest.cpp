/*
 * Tests the D3DX texture helpers on a recording device: loading pictures from memory, building mip
 * levels, computing normal maps and filling surfaces. Small bitmaps are made from a colour
 * function, handed to the helper as bytes, and the resulting texels are read back through a lock.
 * The recording device also logs its calls, which lets a test prove that an oversized picture is
 * turned down before the device is asked for a texture. Textures are released by the test that
 * made them.
 */
#include "platform/d3d9test.h"
#include "platform/d3dx9tex.h"

#include "BmpWriter.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
    class D3DXTexture : public TestSupport::RecordingDeviceTest
    {
    protected:
        D3DXTexture() : RecordingDeviceTest(640, 480) {}

        // Reads one texel of a level as a 32-bit value, so it suits four-byte formats only. Rows
        // lie Pitch bytes apart, which may be more than the width times 4.
        static uint32_t Pixel(IDirect3DTexture9* texture, UINT level, int x, int y)
        {
            D3DLOCKED_RECT locked;
            EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            texture->UnlockRect(level);
            return value;
        }
    };

TEST_F(D3DXTexture, DefaultsKeepTheSizeAndMakeTheFullChain)
{
    // Columns 0 to 2 are black and 3 to 5 white. Halving pairs column 2 with 3, so the middle
    // texel of level 1 is (0 + 255) / 2, rounded to 0x80.
    const auto bmp = TestSupport::MakeBmp(6, 4, [](int x, int) { return x < 3 ? 0x000000u : 0xFFFFFFu; });
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bmp.data(), static_cast<UINT>(bmp.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, 6u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, bmp.data(), static_cast<UINT>(bmp.size()), &texture), D3D_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 6u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 3u);   // 6x4, 3x2, 1x1
    // The top byte of X8R8G8B8 has no meaning, so it is masked off before comparing.
    EXPECT_EQ(Pixel(texture, 0, 0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(Pixel(texture, 0, 5, 3) & 0xFFFFFF, 0xFFFFFFu);
    // The middle column of level 1 averages black and white.
    EXPECT_EQ(Pixel(texture, 1, 1, 0) & 0xFF, 0x80u);
    texture->Release();
}

TEST_F(D3DXTexture, ExactSizeOneLevelForPictures)
{
    const auto bmp = TestSupport::MakeBmp(30, 20, [](int, int) { return 0x336699u; });
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<UINT>(bmp.size()), 30, 20, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    // The picture gives no alpha, so the alpha channel is expected to be full.
    EXPECT_EQ(Pixel(texture, 0, 29, 19), 0xFF336699u);
    texture->Release();
}

TEST_F(D3DXTexture, BadDataMakesNoTexture)
{
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device, junk, sizeof junk, &texture), D3DXERR_INVALIDDATA);
    // A failed load has to leave the pointer null, since a caller may test it instead of the
    // result.
    EXPECT_EQ(texture, nullptr);
    D3DXIMAGE_INFO info;
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof junk, &info), D3DXERR_INVALIDDATA);
}

TEST_F(D3DXTexture, PicturesBeyondTheLargestTextureAreRefusedFirst)
{
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    // The limit is taken from the device, so the cases stay one texel past it whatever it is.
    const UINT max = caps.MaxTextureWidth;
    struct Case
    {
        UINT fileWidth, fileHeight, width, height;
    } cases[] = {
        {max + 1, 1, D3DX_DEFAULT, D3DX_DEFAULT},   // the picture's own size
        {1, max + 1, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, 4, max + 1, 4},                           // a size asked for
        {4, 4, 4, max + 1},
    };
    for (const Case& c : cases)
    {
        // A strip max + 1 long and 1 wide breaks the limit on one side while staying small in
        // memory.
        const auto bmp = TestSupport::MakeBmp(int(c.fileWidth), int(c.fileHeight), [](int, int) { return 0x102030u; });
        // Clearing here keeps calls from earlier cases out of the search below.
        D3D9TestClearCalls(device);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bmp.data(), static_cast<UINT>(bmp.size()), c.width, c.height, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                      nullptr, &texture),
                  D3DERR_INVALIDCALL)
            << c.fileWidth << " x " << c.fileHeight;
        EXPECT_EQ(texture, nullptr);
        for (const std::string& call : D3D9TestCalls(device))
            EXPECT_EQ(call.find("CreateTexture"), std::string::npos) << call;
    }
    // The largest size itself is made, and the log shows it.
    const auto bmp = TestSupport::MakeBmp(int(max), 1, [](int, int) { return 0x102030u; });
    D3D9TestClearCalls(device);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, bmp.data(), static_cast<UINT>(bmp.size()), &texture), D3D_OK);
    const auto& calls = D3D9TestCalls(device);
    // The logged text starts with the name and may go on with arguments, so only the start is
    // compared. Finding it here shows that its absence above means something.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.find("CreateTexture") == 0; }));
    EXPECT_EQ(Pixel(texture, 0, int(max) - 1, 0) & 0xFFFFFF, 0x102030u);
    texture->Release();
}

TEST_F(D3DXTexture, NormalMapFromHeights)
{
    // Flat on the left half, rising to the right on the right half.
    const auto bmp = TestSupport::MakeBmp(8, 8, [](int x, int) {
        // Heights run 50, 100, 150, 200 from column 4 to 7. The shift puts them into red, the
        // channel the normal map is told to read.
        const uint32_t h = x < 4 ? 0 : static_cast<uint32_t>((x - 3) * 50);
        return h << 16;
    });
    IDirect3DTexture9* heights = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, bmp.data(), static_cast<UINT>(bmp.size()), &heights), D3D_OK);
    IDirect3DTexture9* normals = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals), D3D_OK);
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_RED, 10.0f), D3D_OK);

    // Columns 0 to 2 are all at height 0, so the normal points straight out: (0, 0, 1) stored as
    // 0x80, 0x80, 0xFF with full alpha.
    const uint32_t flat = Pixel(normals, 0, 1, 3);
    EXPECT_EQ(flat, 0xFF8080FFu);
    // Column 5 lies between heights 50 and 150, so its normal tilts towards negative x and red
    // drops below the middle value.
    const uint32_t slope = Pixel(normals, 0, 5, 3);
    EXPECT_LT((slope >> 16) & 255, 0x80u);            // leans away from the rise
    EXPECT_EQ((slope >> 8) & 255, 0x80u);             // no slope along y
    EXPECT_LT(slope & 255, 0xFFu);
    heights->Release();
    normals->Release();
}

TEST_F(D3DXTexture, SurfaceLoadScalesAndConverts)
{
    const auto bmp = TestSupport::MakeBmp(4, 4, [](int, int) { return 0xFF0000u; });
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 16, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    // Null rectangles take the whole picture and the whole surface, so 4x4 is stretched to 16x8.
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, bmp.data(), static_cast<UINT>(bmp.size()),
                                              nullptr, D3DX_DEFAULT, 0, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The last row is read by hand because R5G6B5 has two bytes per texel. Bytes 30 and 31 are
    // texel 15, low byte first, and pure red fills the top five bits: 0xF800.
    const auto* row = static_cast<const uint8_t*>(locked.pBits) + 7 * locked.Pitch;
    EXPECT_EQ(row[30] | row[31] << 8, 0xF800);
    surface->UnlockRect();
    // GetSurfaceLevel added a reference of its own, given back apart from the texture's.
    surface->Release();
    texture->Release();
}
}  // namespace
