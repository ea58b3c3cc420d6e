/*
 * Loads textures through the name cache from small picture files that the tests build in memory,
 * then checks size, pixels, messages and reference counts. Each test writes its files to the
 * fixture's folder, calls Mount and then asks for a texture by name. A name without an extension
 * is searched for under textures/ and falls back to the default picture, while a broken file
 * raises an exception. The fixture clears the cache before the device goes away.
 */
#include "StreamCapture.h"
#include "graphics/Texture.h"

#include "BmpWriter.h"
#include "ResourceFixture.h"
#include "core/Exceptions.h"

#include <cstring>
#include <iostream>
#include <sstream>

using Vandrel::Texture;

using TestSupport::CerrCapture;

namespace
{
    std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    // A WAL file of width x height whose pixel (x, y) has palette index index(x, y).
    template <typename F>
    std::string MakeWal(uint32_t width, uint32_t height, F index, size_t keepBytes = ~size_t(0))
    {
        // A 100-byte header of zeros with the name at 0, width at 32, height at 36 and the offset
        // of the pixels at 40. The pixels follow it directly, one byte each, row by row.
        std::string wal(100, '\0');
        auto put = [&](size_t at, uint32_t v) { std::memcpy(&wal[at], &v, 4); };
        std::memcpy(&wal[0], "test", 4);
        put(32, width);
        put(36, height);
        put(40, 100);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                wal += static_cast<char>(index(x, y));
        // Cuts the file short to imitate a damaged one. The default is the largest size_t, which
        // keeps everything.
        if (keepBytes < wal.size())
            wal.resize(keepBytes);
        return wal;
    }

    uint32_t Pixel(IDirect3DTexture9* texture, int x, int y)
    {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t v;
        // Rows are Pitch bytes apart, which may be more than four times the width, so the row
        // offset must come from the lock and not from the texture's size.
        std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
        texture->UnlockRect(0);
        return v;
    }

    class TextureTest : public ResourceFixture
    {
    protected:
        void TearDown() override
        {
            Texture::Clear();
            ResourceFixture::TearDown();
        }
    };

TEST_F(TextureTest, WalThroughThePalette)
{
    // Column 0 gets palette index 0 and the other columns 255. Reading x = 0 and x = 1 in one row
    // therefore checks both ends of the palette, and that rows and columns are not swapped.
    m_dir.Write("textures/base/wall.wal", MakeWal(64, 32, [](uint32_t x, uint32_t) { return x == 0 ? 0 : 255; }));
    Mount();
    Texture* t = Texture::Get("base/wall", false);
    EXPECT_EQ(t->GetWidth(), 64u);
    EXPECT_EQ(t->GetHeight(), 32u);
    D3DSURFACE_DESC desc;
    t->GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(t->GetTexture(), 0, 5), 0xFF000000u);
    EXPECT_EQ(Pixel(t->GetTexture(), 1, 5), 0xFF9F5B53u);
}

TEST_F(TextureTest, OtherPicturesAndTheFirstMatch)
{
    // The two pictures differ in size, so the width alone tells which was loaded: 8 for the
    // bitmap, 2 for the WAL.
    m_dir.Write("textures/a/wall.bmp", Bytes(TestSupport::MakeBmp(8, 4, [](int, int) { return 0x123456u; })));
    m_dir.Write("textures/a/wall.wal", MakeWal(2, 2, [](uint32_t, uint32_t) { return 1; }));
    Mount();
    Texture* t = Texture::Get("a/wall", false);
    // The file system lists "wall.bmp" before "wall.wal".
    EXPECT_EQ(t->GetWidth(), 8u);
    // The mask leaves alpha out of the comparison.
    EXPECT_EQ(Pixel(t->GetTexture(), 3, 3) & 0xFFFFFF, 0x123456u);
    // Case matters to the cache, not to the file search.
    Texture* upper = Texture::Get("a/WALL", false);
    EXPECT_NE(upper, t);
    EXPECT_EQ(upper->GetWidth(), 8u);
}

TEST_F(TextureTest, MissingTextureFallsBackToTheDefault)
{
    m_dir.Write("textures/default.bmp", Bytes(TestSupport::MakeBmp(4, 4, [](int, int) { return 0xFF00FFu; })));
    Mount();
    CerrCapture capture;
    Texture* t = Texture::Get("nothing", false);
    EXPECT_EQ(t->GetWidth(), 4u);
    // The whole output is compared, so the fallback must log this one line and nothing more.
    EXPECT_EQ(capture.Text(), "textures/nothing.* texture not found\n");
}

TEST_F(TextureTest, BrokenFilesAreRefusedAndNotCached)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // short.wal keeps 228 of its 356 bytes: the header and 8 of 16 rows. header.wal ends after 40
    // bytes, inside the 100-byte header. huge.wal has a width of zero. junk.tga is no picture at
    // all, so the error comes from the DirectX call that reads it.
    const Case cases[] = {
        {"short.wal", MakeWal(16, 16, [](uint32_t, uint32_t) { return 3; }, 100 + 16 * 8), " is truncated."},
        {"header.wal", std::string(40, '\0'), "File read operation failed to fill the entire buffer."},
        {"huge.wal", MakeWal(0, 16, [](uint32_t, uint32_t) { return 0; }), " has a bad WAL size."},
        {"junk.tga", std::string("this is not a picture"), "DirectX method failed in "},
    };
    for (const Case& c : cases)
        m_dir.Write(std::string("textures/") + c.name, c.bytes);
    Mount();
    for (const Case& c : cases)
    {
        CerrCapture capture;
        try
        {
            Texture::Get((std::string("textures/") + c.name).c_str(), false);
            ADD_FAILURE() << c.name << " was accepted";
        }
        catch (const Vandrel::Exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // The count is taken after all four failures, so an entry left by any of them would show.
    EXPECT_EQ(Texture::Count(), 0u);
}

TEST_F(TextureTest, NoDefaultTextureIsAnError)
{
    Mount();
    CerrCapture capture;
    try
    {
        Texture::Get("nothing", false);
        ADD_FAILURE() << "no exception";
    }
    catch (const Vandrel::Exception& e)
    {
        // rfind with position 0 tests for a prefix. The text after "failed in " is left open
        // because it names a place in the source.
        EXPECT_EQ(std::string(e.what()).rfind("textures/default.bmp default texture not found.\nExpression 'fileIdx != -1' failed in ", 0), 0u)
            << e.what();
    }
}

TEST_F(TextureTest, SetTextureKeepsOneReference)
{
    m_dir.Write("textures/default.bmp", Bytes(TestSupport::MakeBmp(4, 4, [](int, int) { return 0u; })));
    Mount();
    CerrCapture capture;
    Texture* t = Texture::Get("x", false);
    IDirect3DTexture9* replacement = nullptr;
    ASSERT_EQ(Device()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &replacement, nullptr), D3D_OK);
    t->SetTexture(replacement);
    EXPECT_EQ(t->GetTexture(), replacement);
    replacement->AddRef();
    // COM offers no way to read a count, so AddRef raises it from 2 to 3 and Release returns the 2
    // that remain.
    EXPECT_EQ(replacement->Release(), 2u);   // ours and the texture's
    // Gives up the test's own reference. The cached texture keeps the last one until TearDown
    // clears the cache.
    replacement->Release();
}
}  // namespace
