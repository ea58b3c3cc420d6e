/*
 * Checks how a 32-bit ARGB colour is packed into a pixel format and unpacked again. A table of
 * worked cases fixes byte order and rounding, and a loop over all 65536 values then covers three
 * 16-bit layouts in both directions, with Scaled as the independent reference for the arithmetic.
 * The last test takes the whole route: a BMP in memory goes through the D3DX loader into a
 * texture, which is locked and read back with ReadPixel.
 */
#include "d3d9/PixelFormat.h"

#include "platform/d3d9test.h"
#include "platform/d3dx9tex.h"

#include "BmpWriter.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using d3d9::FormatSize;
using d3d9::ReadPixel;
using d3d9::WritePixel;

namespace
{
    // The documented bit layouts: what a colour is stored as, and what the stored bits read back as.
    struct FormatCase
    {
        D3DFORMAT format;
        uint32_t written;
        std::vector<uint8_t> stored;   // little-endian bytes of one pixel
        uint32_t read;
    };

    // Channels that a format lacks read back as fixed values: missing alpha as ff, missing colour
    // as 0. Luminance formats store a weighted grey, so pure red becomes 4c and pure green 95.
    // One-bit alpha is rounded like the other channels, so 7f is stored as 0 and 80 as 1.
    const FormatCase kFormats[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
        {D3DFMT_X8R8G8B8, 0x00112233, {0x33, 0x22, 0x11, 0xff}, 0xff112233},
        {D3DFMT_A8B8G8R8, 0x80112233, {0x11, 0x22, 0x33, 0x80}, 0x80112233},
        {D3DFMT_X8B8G8R8, 0x00112233, {0x11, 0x22, 0x33, 0xff}, 0xff112233},
        {D3DFMT_R8G8B8, 0x80112233, {0x33, 0x22, 0x11}, 0xff112233},
        // R 15..11, G 10..5, B 4..0: 0x80 is 16 of 31 and 32 of 63.
        {D3DFMT_R5G6B5, 0xff808080, {0x10, 0x84}, 0xff848284},
        {D3DFMT_R5G6B5, 0x00ff0000, {0x00, 0xf8}, 0xffff0000},
        {D3DFMT_R5G6B5, 0xff00ff00, {0xe0, 0x07}, 0xff00ff00},
        {D3DFMT_R5G6B5, 0xff0000ff, {0x1f, 0x00}, 0xff0000ff},
        {D3DFMT_X1R5G5B5, 0x00ff0000, {0x00, 0xfc}, 0xffff0000},
        {D3DFMT_A1R5G5B5, 0x7f0000ff, {0x1f, 0x00}, 0x000000ff},
        {D3DFMT_A1R5G5B5, 0x80000000, {0x00, 0x80}, 0xff000000},
        {D3DFMT_A4R4G4B4, 0x80ff4000, {0x40, 0x8f}, 0x88ff4400},
        {D3DFMT_A8L8, 0x80ffffff, {0xff, 0x80}, 0x80ffffff},
        {D3DFMT_A8L8, 0x40ff0000, {0x4c, 0x40}, 0x404c4c4c},
        {D3DFMT_L8, 0xff00ff00, {0x95}, 0xff959595},
        {D3DFMT_A8, 0x7f123456, {0x7f}, 0x7f000000},
    };

    // Rescales between the two maximum values and rounds to the nearest, so full maps to full,
    // which a plain shift would not do. For example, 0x80 from 8 to 5 bits is 128 * 31 / 255 =
    // 15.56, so 16, and back again 16 * 255 / 31 = 131.6, so 132. fromBits must not be 0, as that
    // would divide by zero.
    uint32_t Scaled(uint32_t value, int fromBits, int toBits)
    {
        return static_cast<uint32_t>(std::lround(value * double((1 << toBits) - 1) / double((1 << fromBits) - 1)));
    }

    uint16_t Stored16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}

TEST(PixelFormat, StoresAndReadsTheDocumentedBitLayouts)
{
    for (const FormatCase& c : kFormats)
    {
        // Has to stop the test on a mismatch, because the buffers below are sized from the table
        // and not from FormatSize.
        ASSERT_EQ(FormatSize(c.format), c.stored.size()) << c.format;
        // The extra ee byte is a guard behind the pixel that shows a write that is too long.
        std::vector<uint8_t> bits(c.stored.size() + 1, 0xee);
        WritePixel(c.format, bits.data(), c.written);
        EXPECT_EQ(std::vector<uint8_t>(bits.begin(), bits.end() - 1), c.stored) << c.format << " " << std::hex << c.written;
        EXPECT_EQ(bits.back(), 0xee) << "wrote past the pixel of format " << c.format;
        EXPECT_EQ(ReadPixel(c.format, c.stored.data()), c.read) << c.format;
    }
}

TEST(PixelFormat, FormatsItCannotHoldHaveNoSize)
{
    for (D3DFORMAT format : {D3DFMT_UNKNOWN, D3DFMT_D24S8, D3DFMT_D16, D3DFMT_INDEX16})
        EXPECT_EQ(FormatSize(format), 0u) << format;
}

TEST(PixelFormat, NarrowChannelsScaleToTheNearestValueBothWays)
{
    struct Layout
    {
        D3DFORMAT format;
        int shift[4];   // a, r, g, b; -1 when the format has no such channel
        int bits[4];
    };
    const Layout layouts[] = {
        {D3DFMT_R5G6B5, {-1, 11, 5, 0}, {0, 5, 6, 5}},
        {D3DFMT_A1R5G5B5, {15, 10, 5, 0}, {1, 5, 5, 5}},
        {D3DFMT_A4R4G4B4, {12, 8, 4, 0}, {4, 4, 4, 4}},
    };
    for (const Layout& layout : layouts)
    {
        // Every stored value reads as its channels scaled to 8 bits, and writing that gives it back.
        for (uint32_t value = 0; value < 0x10000; ++value)
        {
            const uint8_t stored[2] = {uint8_t(value), uint8_t(value >> 8)};
            const uint32_t argb = ReadPixel(layout.format, stored);
            for (int c = 0; c < 4; ++c)
            {
                // c runs through a, r, g, b, so the shift goes 24, 16, 8, 0.
                const uint32_t channel = (argb >> (24 - 8 * c)) & 0xff;
                // The sign is tested first because a shift by -1 is undefined and a width of 0
                // would make Scaled divide by zero.
                const uint32_t expected =
                    layout.shift[c] < 0 ? 0xff
                                        : Scaled((value >> layout.shift[c]) & ((1u << layout.bits[c]) - 1), layout.bits[c], 8);
                ASSERT_EQ(channel, expected) << layout.format << " value " << value << " channel " << c;
            }
            uint8_t again[2] = {};
            WritePixel(layout.format, again, argb);
            // The round trip is exact because one 5-bit step is about 8.2 in 8-bit units, so a
            // rounding error of at most 0.5 cannot reach the next value. Wider steps of 4-bit
            // channels leave even more room.
            ASSERT_EQ(Stored16(again), value) << layout.format;
        }
        // Every 8-bit grey is stored as the nearest value of each channel.
        for (uint32_t grey = 0; grey < 256; ++grey)
        {
            uint8_t stored[2] = {};
            // The multiplication copies the grey into r, g and b. Alpha is fixed at ff, so the
            // loop below starts at channel 1.
            WritePixel(layout.format, stored, 0xff000000u | grey * 0x010101u);
            for (int c = 1; c < 4; ++c)
                ASSERT_EQ((Stored16(stored) >> layout.shift[c]) & ((1u << layout.bits[c]) - 1),
                          Scaled(grey, 8, layout.bits[c]))
                    << layout.format << " grey " << grey << " channel " << c;
        }
    }
}

TEST(PixelFormat, AFullChainEndsAtOneByOne)
{
    struct Case
    {
        UINT width, height, levels;
    };
    // The longer side decides, halved and rounded down until it is 1: 6x4, 3x2, 1x1 makes 3
    // levels, and 512 halves nine times, which makes 10.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {6, 4, 3}, {256, 256, 9}, {1, 512, 10}, {640, 480, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(d3d9::MipLevelCount(c.width, c.height), c.levels) << c.width << "x" << c.height;
}

namespace
{
    class PixelFormatLoad : public TestSupport::RecordingDeviceTest
    {
    protected:
        PixelFormatLoad() : RecordingDeviceTest(640, 480) {}
    };

// A picture loaded through D3DX into a 16-bit texture holds what the device reads back as the colour.
TEST_F(PixelFormatLoad, APictureLoadedIntoASixteenBitTextureKeepsItsNearestColours)
{
    struct Case
    {
        D3DFORMAT format;
        uint32_t colour;
    };
    // Channels whose nearest narrow value lies above them (7 of 255 is nearer 1 of 31 than 0).
    const Case cases[] = {{D3DFMT_R5G6B5, 0x808080}, {D3DFMT_R5G6B5, 0x171f07}, {D3DFMT_A4R4G4B4, 0x0e1d2c},
                          {D3DFMT_X1R5G5B5, 0x070f17}};
    for (const Case& c : cases)
    {
        // One flat colour makes the result independent of row order and of which pixel is read.
        // The picture has the size of the surface, so no scaling mixes in.
        const auto bmp = TestSupport::MakeBmp(4, 2, [&](int, int) { return c.colour; });
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, 4, 2, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, bmp.data(), UINT(bmp.size()), nullptr,
                                                  D3DX_DEFAULT, 0, nullptr),
                  D3D_OK);
        // GetSurfaceLevel added a reference, which is given back here while the texture keeps the
        // level alive.
        surface->Release();
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Fourth pixel of the first row, at two bytes a pixel in these formats. The value is
        // copied out before the unlock, after which pBits is no longer valid.
        const uint32_t read = ReadPixel(c.format, static_cast<const uint8_t*>(locked.pBits) + 2 * 3);
        texture->UnlockRect(0);
        texture->Release();
        // Each channel is the 8-bit value nearest to the colour that the format can hold.
        const int bits = c.format == D3DFMT_A4R4G4B4 ? 4 : 5;
        for (int shift : {16, 8, 0})
        {
            const int channelBits = c.format == D3DFMT_R5G6B5 && shift == 8 ? 6 : bits;
            // Narrowed and widened again: 07 in 5 bits is 7 * 31 / 255 = 0.85, so 1, which reads
            // back as 8. Cutting off the low bits would give 0 instead.
            const uint32_t want = Scaled(Scaled((c.colour >> shift) & 0xff, 8, channelBits), channelBits, 8);
            EXPECT_EQ((read >> shift) & 0xff, want) << c.format << " " << std::hex << c.colour << " shift " << shift;
        }
    }
}
}  // namespace
