// The settings pages of the real program write every slider's value inside its text box: each box
// looked for at its slider's place by its picture, and the value's white text all around it.
#include "PlayedScreens.h"

#include "menus/MenuLayout.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Played;

namespace
{
    // Buttons of the main menu and of the settings page (window pixels).
    constexpr int kSettings[2] = {265 + 60, 263 + 25};
    constexpr int kVideo[2] = {50 + 60, 206 + 25};
    constexpr int kAudio[2] = {50 + 60, 290 + 25};
    constexpr int kMouse[2] = {50 + 60, 374 + 25};

    // The value's text is white; the boxes, the page and the sliders' parts around them are dark.
    bool White(const Image& shot, int x, int y)
    {
        const unsigned char* p = shot.At(x, y);
        return p[0] > 180 && p[1] > 180 && p[2] > 180;
    }

    bool Inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }
}

class SliderValues : public PlayedScreens
{
protected:
    // The text box picture and its visible part (within the picture), and where the box stands
    // from a slider's top left: kSliderTextBoxX right of the right arrow, which follows the left
    // arrow and the bar, kSliderGap after each.
    void LoadBox()
    {
        boxPicture = Picture("menu_textbox.tga");
        const std::string file = box->Session() + "/textbox-alpha.ppm";
        ASSERT_EQ(std::system(("convert '" + std::string(VANDREL_BIN_DIR) + "/Data/pics/menu_textbox.tga' -alpha extract " +
                               "-depth 8 ppm:'" + file + "'").c_str()),
                  0);
        const Image alpha = TestSupport::ReadPpm(file);
        ASSERT_EQ(alpha.width, boxPicture.width);
        int left = alpha.width, top = alpha.height, right = 0, bottom = 0;
        for (int y = 0; y < alpha.height; ++y)
            for (int x = 0; x < alpha.width; ++x)
                if (alpha.At(x, y)[0] > 0)
                    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
                    bottom = std::max(bottom, y + 1);
        ASSERT_LT(left, right);
        visible = Rect{left, top, right - left, bottom - top};
        boxOffset = Picture("menu_control_sliderbar_leftarrow.tga").width + MenuLayout::kSliderGap +
                    Picture("menu_control_sliderbar_bar.tga").width + MenuLayout::kSliderGap +
                    MenuLayout::kSliderTextBoxX;
    }

    // Opens the settings page that the button leads to and expects the value of each of its
    // sliders, placed by index on the page, wholly inside the slider's box.
    void ExpectValuesInside(const int (&button)[2], const std::string& page, const std::vector<int>& indices)
    {
        ClickOn(button[0], button[1]);
        const Image shot = WaitForPage(page, page.substr(0, page.find('.')));
        for (const int index : indices)
        {
            const int x = kFirstIndexed[0] + boxOffset, y = kFirstIndexed[1] + kIndexStep * (index - 1);
            SCOPED_TRACE(page + ", the slider at " + std::to_string(kFirstIndexed[0]) + ", " + std::to_string(y));
            // The box is there: the first rows of its visible part, where no value is written.
            ASSERT_LT(PictureDifference(shot, boxPicture, x, y, Rect{visible.x, visible.y, visible.width, 4}), 6.0);
            // Around the box: as far again as it is high above and below it, its width either side.
            const Rect b{x + visible.x, y + visible.y, visible.width, visible.height};
            int inside = 0, outside = 0;
            for (int row = std::max(b.y - b.height, 0); row < std::min(b.y + 2 * b.height, shot.height); ++row)
                for (int column = std::max(b.x - b.width, 0); column < std::min(b.x + 2 * b.width, shot.width); ++column)
                    if (White(shot, column, row))
                        ++(Inside(b, column, row) ? inside : outside);
            EXPECT_GT(inside, 5) << "no value in the box";
            EXPECT_EQ(outside, 0) << "the value leaves the box (" << inside << " of its pixels are inside)";
        }
        Tap("Escape");
        WaitForPage("menu_title_settings.png", "settings-again");
    }

    // Controls placed by index, the first under each page's Apply Changes (index 0).
    static constexpr int kFirstIndexed[2] = {MenuLayout::kIndexedX, MenuLayout::kIndexedY + MenuLayout::kIndexedRowStep};
    static constexpr int kIndexStep = MenuLayout::kIndexedRowStep;

    Image boxPicture;
    Rect visible;
    int boxOffset = 0;
};

TEST_F(SliderValues, EverySettingsPageWritesItsSlidersValuesInsideTheirBoxes)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadBox());
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }, "menu"))) << Log();
    ClickOn(kSettings[0], kSettings[1]);
    WaitForPage("menu_title_settings.png", "settings");
    // By their places among the pages' controls: resolution, refresh rate, gamma, antialiasing and
    // anisotropy (the colour depth's checkbox between the first two); the two volumes; the
    // sensitivity.
    ExpectValuesInside(kVideo, "menu_title_video.png", {1, 3, 4, 5, 6});
    ExpectValuesInside(kAudio, "menu_title_sound.png", {1, 2});
    ExpectValuesInside(kMouse, "menu_title_mouse.png", {1});
    Quit();
}
