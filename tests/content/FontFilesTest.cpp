#include "ContentFiles.h"

#include "menus/MenuLayout.h"

#include <algorithm>

using namespace ContentFiles;

namespace
{
    class FontFiles : public ::testing::TestWithParam<const char*>
    {
    };

TEST_P(FontFiles, HeaderGlyphsAndAtlasAreConsistent)
{
    REQUIRE_CONTENT();
    FontFile f = ReadFont(GetParam());
    EXPECT_EQ(f.name, GetParam());
    EXPECT_LT(f.name.size(), 32u);
    EXPECT_GT(f.size, 0u);
    EXPECT_GT(f.lineHeight, 0u);
    ASSERT_GT(f.width, 0u);
    ASSERT_GT(f.height, 0u);
    ASSERT_EQ(f.bytes.size(), 1580u + size_t(f.width) * f.height * 4) << "atlas size";

    for (size_t i = 0; i < f.glyphs.size(); ++i)
    {
        const Glyph& g = f.glyphs[i];
        SCOPED_TRACE("character " + std::to_string(i + 32));
        EXPECT_GE(g.left, 0);
        EXPECT_GE(g.top, 0);
        EXPECT_LE(g.right, int32_t(f.width));
        EXPECT_LE(g.bottom, int32_t(f.height));
        EXPECT_GT(g.Width(), 0);
        EXPECT_EQ(uint32_t(g.bottom - g.top), f.lineHeight);
    }

    // Printable characters carry coverage inside their own rectangle; the space has none.
    auto coverage = [&](char c) {
        const Glyph& g = f.glyphs[size_t(c - 32)];
        unsigned sum = 0;
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x)
                sum += f.Pixel(x, y) >> 24;
        return sum;
    };
    EXPECT_EQ(coverage(' '), 0u);
    for (char c : std::string("AMgW#0~"))
        EXPECT_GT(coverage(c), 255u) << c;

    // Colour is white everywhere; only alpha varies.
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            ASSERT_EQ(f.Pixel(int(x), int(y)) & 0x00FFFFFFu, 0x00FFFFFFu) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontFiles,
                         ::testing::Values("cgmono", "arial", "arialbd", "arial20", "coure", "verdana"));

TEST(FontLayout, CgmonoIsMonospaceAndFitsTheHelpText)
{
    REQUIRE_CONTENT();
    FontFile f = ReadFont("cgmono");
    int w = f.glyphs[0].Width();
    for (const Glyph& g : f.glyphs)
        EXPECT_EQ(g.Width(), w);
    EXPECT_LE(w, 7);
    EXPECT_LE(f.lineHeight, 14u);
    EXPECT_LE(76 * w, 572);
    EXPECT_LE(32 * int(f.lineHeight), 475);
    EXPECT_EQ(f.size, unsigned(w)) << "the console's block cursor is one character wide";
}

TEST(FontLayout, CaptionsFitTheirPlaces)
{
    REQUIRE_CONTENT();
    EXPECT_LE(ReadFont("arialbd").Measure("Anisotropic Filtering"), 140);
    // The purchase screen's XP numbers fit beside their labels in the 200 pixel wide XP box.
    EXPECT_LE(ReadFont("arial20").Measure("9999999"), 200 - 90);
    FontFile coure = ReadFont("coure");
    for (const Glyph& g : coure.glyphs)
        EXPECT_EQ(g.Width(), coure.glyphs[0].Width());
}

    // A text the menus draw at (x, y) of one of the content's pictures, in one of its fonts, with its
    // widest value: it stays inside the picture's visible part, with room on every side.
    struct TextInPicture
    {
        const char* what;
        const char* picture;
        int x, y;
        const char* font;
        const char* text;
    };

    // Where a slider's value starts in its text box: the slider writes it kSliderValueX right of the
    // right arrow's right edge and puts the box kSliderTextBoxX right of the arrow's left edge.
    int SliderValueX()
    {
        return int(ReadPicture("pics/menu_control_sliderbar_rightarrow.tga").width) + MenuLayout::kSliderValueX -
               MenuLayout::kSliderTextBoxX;
    }

    void ExpectInside(const TextInPicture& t)
    {
        SCOPED_TRACE(std::string(t.what) + ": \"" + t.text + "\" in " + t.picture);
        constexpr int kRoom = 4;
        const Bounds box = TgaOpaqueBounds(ReadData(t.picture));
        const FontFile font = ReadFont(t.font);
        EXPECT_GE(t.x, int(box.left) + kRoom);
        EXPECT_GE(t.y, int(box.top) + kRoom);
        EXPECT_LE(t.x + font.Measure(t.text), int(box.right) - kRoom);
        EXPECT_LE(t.y + int(font.lineHeight), int(box.bottom) - kRoom);
    }

TEST(FontLayout, SliderValuesAndKeyNamesStayInsideTheirBoxes)
{
    REQUIRE_CONTENT();
    const int x = SliderValueX(), y = MenuLayout::kSliderValueY;
    const int inset = MenuLayout::kBindingNameInset;
    // The longest value of each kind of slider: a resolution of four-digit width and height, a
    // refresh rate, a volume or the gamma, the mouse sensitivity.
    const TextInPicture texts[] = {
        {"resolution", "pics/menu_textbox.tga", x, y, "arial", "8888 X 8888"},
        {"refresh rate", "pics/menu_textbox.tga", x, y, "arial", "888"},
        {"volume", "pics/menu_textbox.tga", x, y, "arial", "100"},
        {"sensitivity", "pics/menu_textbox.tga", x, y, "arial", "50"},
        // The longest name the keyboard gives a key, in a binding's box.
        {"binding", "pics/menu_button_controls_inputbox.tga", inset, inset, "arial", "Right Windows"},
    };
    for (const TextInPicture& t : texts)
        ExpectInside(t);
    // A row's first binding box ends before its second begins.
    EXPECT_LT(int(ReadPicture("pics/menu_button_controls_inputbox.tga").width),
              MenuLayout::kBinderColumnX[1] - MenuLayout::kBinderColumnX[0]);
}
}  // namespace
