// Fonts: the file reader and its refusals, measuring, and the glyphs drawn through the sprite.
#include "FontTestSupport.h"

#include "Exception.h"

#include <array>
#include <cstdint>
#include <string>

using namespace Vandrel;
using FontTest::FontFile;
using FontTest::Width;

namespace
{
    // Writes font files under fonts/ and loads them through Cached<Font> by bare name, the way a
    // refused, missing or good font is reached in each test below.
    class Fonts : public FontTest::Fixture
    {
    protected:
        Font* Load(const FontFile& file, const char* name = "test")
        {
            Write(std::string("fonts/") + name + ".qjvfont", file.Bytes());
            return Cached<Font>::Get(name, false);
        }

        // The message of the exception a load raises, or "" when it loads.
        std::string Refusal(const std::string& bytes)
        {
            Write("fonts/bad.qjvfont", bytes);
            try
            {
                // Every call reuses the name "bad". That works because a refused font leaves no
                // cache entry; one left behind could be returned in place of the newly written
                // bytes.
                Cached<Font>::Get("bad", false);
            }
            catch (const Exception& e)
            {
                return e.what();
            }
            return "";
        }
    };

TEST_F(Fonts, HeaderFieldsAndTexture)
{
    FontFile file;
    // Every bit except bit 0 is set, so a reader that tested the whole field for non-zero would
    // report the flag as set.
    file.flags = 0xFFFFFFFE;   // only bit 0 counts
    Font* font = Load(file);
    EXPECT_EQ(font->GetHeight(), 10u);
    EXPECT_EQ(font->GetSize(), 6u);
    EXPECT_FALSE(font->GetFlag());
    EXPECT_STREQ(font->GetName(), "Test Mono");
    bool created = false;
    for (const std::string& call : D3D9TestCalls(Device()))
        created = created || call == "CreateTexture(16, 16, 1, 0, 21, 1)";
    EXPECT_TRUE(created);
}

TEST_F(Fonts, NameFieldReadAtMostThirtyTwoBytes)
{
    FontFile file;
    file.name = std::string(32, 'N');
    // The four bytes after the name are all the letter 'A', so a reader that ran on to the next
    // zero would return a name longer than 32 letters.
    file.size = 0x41414141;   // no zero right after the field either
    EXPECT_EQ(std::string(Load(file)->GetName()), std::string(32, 'N'));
}

TEST_F(Fonts, MeasureTable)
{
    Font* font = Load(FontFile());
    const int a = Width('a'), b = Width('b'), c = Width('c'), d = Width('d'), e = Width('e'), sp = Width(' ');
    // The width is that of the widest line, and the height is 10 for each line, counting one more
    // line than there are line breaks: "a\n\nb" gives 30 and an empty text 10. The last text is
    // split after \xC9 because 'b' is a hex digit and would otherwise be read as part of the
    // escape.
    struct Case
    {
        const char* text;
        LONG cx, cy;
    } cases[] = {
        {"", 0, 10},
        {"ab", a + b, 10},
        {"ab\ncde", std::max(a + b, c + d + e), 20},
        {"\nab", a + b, 20},
        {"ab\n", a + b, 20},
        {"a\n\nb", std::max(a, b), 30},
        {"a b", a + sp + b, 10},
        // Codes without a glyph count as spaces.
        {"a\x01\xC9"
         "b",
         a + 2 * sp + b, 10},
    };
    for (const Case& k : cases)
    {
        // Starting from -1 shows up a field that Measure leaves unwritten.
        SIZE size{-1, -1};
        font->Measure(&size, k.text);
        EXPECT_EQ(size.cx, k.cx) << k.text;
        EXPECT_EQ(size.cy, k.cy) << k.text;
    }
}

TEST_F(Fonts, BadFilesRefused)
{
    FontFile wrongId;
    // The length of 8 takes in the terminating zero, so this id differs from a good one only in
    // its last letter. The next one has the right seven letters but an 'S' where the zero belongs.
    wrongId.id = std::string("QJVFONX", 8);
    FontFile unterminatedId;
    unterminatedId.id = "QJVFONTS";
    FontFile tooWide, tooTall;
    // One more than the test adapter's own limit, so the refusal is checked right at the boundary
    // and follows the adapter if its caps change.
    tooWide.cxTex = D3D9TestGetAdapter().caps.MaxTextureWidth + 1;
    tooTall.cyTex = D3D9TestGetAdapter().caps.MaxTextureHeight + 1;
    const std::string good = FontFile().Bytes();
    // The three cuts end the file inside the header, inside the glyph table and one byte before
    // the end of the atlas, so each stage of reading meets a short file.
    struct Case
    {
        const char* what;
        std::string bytes, message;
    } cases[] = {
        {"wrong id", wrongId.Bytes(), "fonts/bad.qjvfont is not a font file."},
        {"id without its zero", unterminatedId.Bytes(), "fonts/bad.qjvfont is not a font file."},
        {"short header", good.substr(0, 59), "File read operation failed to fill the entire buffer."},
        {"short glyph table", good.substr(0, 1000), "File read operation failed to fill the entire buffer."},
        {"short atlas", good.substr(0, good.size() - 1), "File read operation failed to fill the entire buffer."},
        {"too wide", tooWide.Bytes(), "fonts/bad.qjvfont: font file texture is larger than max texture dimensions."},
        {"too tall", tooTall.Bytes(), "fonts/bad.qjvfont: font file texture is larger than max texture dimensions."},
    };
    for (const Case& k : cases)
    {
        const std::string message = Refusal(k.bytes);
        EXPECT_NE(message.find(k.message), std::string::npos) << k.what << ": " << message;
        // A refused load must leave neither an entry nor the cache's constructing state behind, or
        // later loads would be affected.
        EXPECT_EQ(Cached<Font>::Count(), 0u) << k.what;
        EXPECT_FALSE(Cached<Font>::IsConstructing());
    }
    // Nothing half-built stays on the device.
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 0);
}

TEST_F(Fonts, GlyphRectanglesMustLieInThePicture)
{
    // Each rectangle is left, top, right, bottom. In the last two rows, right minus left overflows
    // an int32_t, so a check based on the width could let them pass; the coordinates themselves
    // have to be compared.
    struct Case
    {
        int code;
        std::array<int32_t, 4> rect;
    } cases[] = {
        {'A', {-1, 0, 4, 10}},            // left of the picture
        {'A', {12, 0, 17, 10}},           // right of it (16 wide)
        {'~', {0, -1, 4, 10}},            // above it
        {'~', {0, 0, 4, 17}},             // below it (16 high)
        {' ', {5, 0, 4, 10}},             // reversed across
        {'b', {0, 10, 4, 0}},             // reversed down
        {'b', {INT32_MIN, 0, INT32_MAX, 10}},
        {'b', {INT32_MAX, 0, INT32_MIN, 10}},
    };
    for (const Case& k : cases)
    {
        FontFile file;
        // Only one glyph is changed, so the code in the message, such as 65 for 'A', has to come
        // from the entry that is at fault.
        file.glyphs[k.code] = k.rect;
        const std::string message = Refusal(file.Bytes());
        const std::string expected = "fonts/bad.qjvfont: the rectangle (" + std::to_string(k.rect[0]) + ", " + std::to_string(k.rect[1]) +
                                     ", " + std::to_string(k.rect[2]) + ", " + std::to_string(k.rect[3]) + ") of glyph " +
                                     std::to_string(k.code) + " does not lie in the 16 x 16 picture.";
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        EXPECT_EQ(Cached<Font>::Count(), 0u);
    }
    EXPECT_EQ(D3D9TestDefaultPoolResources(Device()), 0);

    // Rectangles on the picture's edges, and empty ones, are glyphs.
    FontFile edges;
    edges.glyphs['A'] = {0, 0, 16, 16};
    // Right and bottom are exclusive, so 16 is still within the 16 x 16 picture. This glyph is
    // empty and adds nothing to the width: "AB" measures 16 + 0.
    edges.glyphs['B'] = {16, 16, 16, 16};
    SIZE size{};
    Load(edges)->Measure(&size, "AB");
    EXPECT_EQ(size.cx, 16);
}

TEST_F(Fonts, MissingFontGivesTheDefault)
{
    FontFile standard;
    standard.name = "Default Mono";
    Write("fonts/cgmono.qjvfont", standard.Bytes());
    Font* font = Cached<Font>::Get("nosuch", false);
    // The default file carries a name of its own, which shows that the fallback was loaded. The
    // missing font is reported on the error stream and does not raise.
    EXPECT_STREQ(font->GetName(), "Default Mono");
    EXPECT_EQ(Err(), "fonts/nosuch.qjvfont font not found.");
}

TEST_F(Fonts, MissingDefaultFontRaises)
{
    try
    {
        // Neither the font nor the default exists here, so the fallback fails as well and the load
        // has to raise.
        Cached<Font>::Get("nosuch", false);
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("fonts/cgmono.qjvfont default font not found."), std::string::npos)
            << e.what();
    }
}

TEST_F(Fonts, DrawSkipsSpacesAndStartsLinesAtX)
{
    Font* font = Load(FontFile());
    BeginBatch();
    font->Draw(5.0f, 7.0f, 0xFFFFFFFF, "a b");
    EndBatch();
    auto quads = Quads();
    // Two quads for three characters: the space draws nothing, but the second glyph still starts
    // after its width.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].x, 5.0f);
    EXPECT_FLOAT_EQ(quads[0].y, 7.0f);
    EXPECT_FLOAT_EQ(quads[0].w, float(Width('a')));
    EXPECT_FLOAT_EQ(quads[0].h, 10.0f);
    EXPECT_FLOAT_EQ(quads[1].x, 5.0f + Width('a') + Width(' '));

    BeginBatch();
    font->Draw(5.0f, 7.0f, 0xFFFFFFFF, "ab\ncd");
    EndBatch();
    quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    // The line break takes x back to the starting 5 and moves y down one font height, from 7 to
    // 17.
    EXPECT_FLOAT_EQ(quads[2].x, 5.0f);
    EXPECT_FLOAT_EQ(quads[2].y, 17.0f);
    EXPECT_FLOAT_EQ(quads[3].x, 5.0f + Width('c'));

    // Codes without a glyph draw nothing and advance like a space; an empty text draws nothing.
    BeginBatch();
    // The literal is split so that 'a' is not read as part of the \xFF escape. Both codes advance
    // by a space, which puts the 'a' at twice that width.
    font->Draw(0.0f, 0.0f, 0xFFFFFFFF, "\x01\xFF"
                                       "a");
    font->Draw(0.0f, 0.0f, 0xFFFFFFFF, "");
    EndBatch();
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x, 2.0f * Width(' '));
}

TEST_F(Fonts, DrawCenteredSkipsEmptyPieces)
{
    Font* font = Load(FontFile());
    BeginBatch();
    // The empty pieces before, between and after the words take up no line: "one" is at 20 and
    // "two" at 30, where counting them would give 30 and 50. Each piece is centred by its own
    // width in the 640-pixel back buffer, with quads 0 to 2 for "one" and 3 to 5 for "two".
    font->DrawCentered(20.0f, 0xFFFFFFFF, "\none\n\ntwo\n");
    EndBatch();
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 6u);
    const float one = float(Width('o') + Width('n') + Width('e'));
    const float two = float(Width('t') + Width('w') + Width('o'));
    EXPECT_FLOAT_EQ(quads[0].x, (640.0f - one) / 2.0f);
    EXPECT_FLOAT_EQ(quads[0].y, 20.0f);
    EXPECT_FLOAT_EQ(quads[3].x, (640.0f - two) / 2.0f);
    EXPECT_FLOAT_EQ(quads[3].y, 30.0f);

    // A piece wider than the back buffer starts left of 0.
    BeginBatch();
    // The start is negative here, so the subtraction must not be done in unsigned arithmetic or
    // limited to 0.
    font->DrawCentered(0.0f, 0xFFFFFFFF, std::string(200, 'c').c_str());
    EndBatch();
    quads = Quads();
    ASSERT_EQ(quads.size(), 200u);
    EXPECT_FLOAT_EQ(quads[0].x, (640.0f - 200.0f * Width('c')) / 2.0f);
    EXPECT_LT(quads[0].x, 0.0f);
}
}  // namespace
