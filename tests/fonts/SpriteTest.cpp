// Pictures: their size, the default picture, and drawing with source rectangles and scales.
#include "FontTestSupport.h"

#include "BmpWriter.h"
#include "Exception.h"

#include <string>

using namespace Vandrel;

namespace
{
    // Adds a writer of plain white pictures whose size is chosen by the test, so that the size
    // reported or drawn tells which picture was loaded.
    class Sprites : public FontTest::Fixture
    {
    protected:
        void WriteBmp(const std::string& path, int w, int h)
        {
            const auto bmp = TestSupport::MakeBmp(w, h, [](int, int) { return 0xFFFFFFu; });
            Write(path, std::string(bmp.begin(), bmp.end()));
        }
    };

TEST_F(Sprites, SizeIsThePictures)
{
    WriteBmp("pics/titlescreen.bmp", 300, 200);
    // The bare name is enough to find pics/titlescreen.bmp. The empty error stream shows that the
    // picture was found and not replaced by the default.
    ISprite* sprite = Cached<SpriteTexture>::Get("titlescreen", true);
    EXPECT_EQ(sprite->GetWidth(), 300u);
    EXPECT_EQ(sprite->GetHeight(), 200u);
    EXPECT_EQ(Err(), "");
}

TEST_F(Sprites, MissingPictureGivesTheDefault)
{
    // The size of 4 x 2 identifies the default picture when it stands in for the missing one.
    WriteBmp("pics/default.bmp", 4, 2);
    ISprite* sprite = Cached<SpriteTexture>::Get("nosuch", true);
    EXPECT_EQ(sprite->GetWidth(), 4u);
    EXPECT_EQ(sprite->GetHeight(), 2u);
    EXPECT_EQ(Err(), "pics/nosuch.* sprite not found\n");
}

TEST_F(Sprites, MissingDefaultOrUnreadablePictureRaises)
{
    try
    {
        Cached<SpriteTexture>::Get("nosuch", true);
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("pics/default.bmp default sprite not found."), std::string::npos) << e.what();
    }
    Write("pics/broken.bmp", "BM not a picture");
    // This file is found, so it is the decoding of its contents that fails. Neither failed load
    // may leave an entry in the cache.
    EXPECT_THROW(Cached<SpriteTexture>::Get("broken", true), Exception);
    EXPECT_EQ(Cached<SpriteTexture>::Count(), 0u);
}

TEST_F(Sprites, SourceRectangleScaleAndTransformReset)
{
    WriteBmp("pics/picture.bmp", 32, 24);
    // A full path with its extension works as a name too.
    ISprite* sprite = Cached<SpriteTexture>::Get("pics/picture.bmp", true);
    const D3DXVECTOR2 at(100.0f, 50.0f), twice(2.0f, 2.0f);
    const RECT part{0, 0, 16, 16};
    BeginBatch();
    sprite->Draw(&at, nullptr, nullptr, nullptr, 0, 0xFFFFFFFF);
    sprite->Draw(&at, &part, nullptr, nullptr, 0, 0xFFFFFFFF);
    // The scale applies to the position as well as the size: (100, 50) becomes (200, 100), and 32
    // x 24 becomes 64 x 48.
    sprite->Draw(&at, nullptr, &twice, nullptr, 0, 0xFFFFFFFF);
    D3DXMATRIX after;
    // Read straight after the scaled draw: the shared sprite must be back at the identity, or the
    // scale would carry over to whatever is drawn next in the batch. The fourth draw, at x 100 and
    // 32 wide again, confirms it.
    m_graphics->GetSprite()->GetTransform(&after);
    sprite->Draw(&at, nullptr, nullptr, nullptr, 0, 0xFFFFFFFF);
    EndBatch();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(quads[0].x, 100.0f);
    EXPECT_FLOAT_EQ(quads[0].y, 50.0f);
    EXPECT_FLOAT_EQ(quads[0].w, 32.0f);
    EXPECT_FLOAT_EQ(quads[0].h, 24.0f);
    EXPECT_FLOAT_EQ(quads[1].w, 16.0f);
    EXPECT_FLOAT_EQ(quads[1].h, 16.0f);
    EXPECT_FLOAT_EQ(quads[2].x, 200.0f);
    EXPECT_FLOAT_EQ(quads[2].y, 100.0f);
    EXPECT_FLOAT_EQ(quads[2].w, 64.0f);
    EXPECT_FLOAT_EQ(quads[2].h, 48.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(&after, &identity, sizeof identity), 0);
    EXPECT_FLOAT_EQ(quads[3].x, 100.0f);
    EXPECT_FLOAT_EQ(quads[3].w, 32.0f);
}
}  // namespace
