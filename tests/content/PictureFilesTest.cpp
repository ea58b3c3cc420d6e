#include "ContentFiles.h"

#include "menus/MenuLayout.h"

#include <algorithm>
#include <cmath>

using namespace ContentFiles;

namespace
{
    struct Expected
    {
        const char* file;
        unsigned width, height;
    };

    // Every picture the game and the engine ask for, with the size its layout needs.
    const Expected kPictures[] = {
        {"pics/default.bmp", 64, 64},
        {"pics/conback.bmp", 320, 240},
        {"pics/titlescreen.png", 800, 600},
        {"pics/loading.png", 800, 600},
        {"pics/bar.tga", 120, 200},
        {"pics/life.tga", 48, 187},
        {"pics/hud_energy_frame.tga", 40, 170},
        {"pics/hud_energy_bar.tga", 24, 128},
        {"pics/hud_bar_backing.tga", 48, 187},
        {"pics/hud_global_hurt.tga", 128, 128},
        {"pics/menu_title_background.png", 800, 600},
        {"pics/menu_title_mainmenu.png", 800, 600},
        {"pics/menu_title_game.png", 800, 600},
        {"pics/menu_title_settings.png", 800, 600},
        {"pics/menu_title_controls.png", 800, 600},
        {"pics/menu_title_video.png", 800, 600},
        {"pics/menu_title_sound.png", 800, 600},
        {"pics/menu_title_mouse.png", 800, 600},
        {"pics/menu_control_sliderbar_leftarrow.tga", 22, 32},
        {"pics/menu_control_sliderbar_bar.tga", 180, 43},
        {"pics/menu_control_sliderbar_rightarrow.tga", 22, 32},
        {"pics/menu_control_sliderbar_slider.tga", 12, 24},
        {"pics/menu_textbox.tga", 110, 43},
        {"pics/menu_control_checkbox_checked.bmp", 32, 32},
        {"pics/menu_control_checkbox_unchecked.bmp", 32, 32},
        // The binder takes a binding's clicks on this size.
        {"pics/menu_button_controls_inputbox.tga", MenuLayout::kBindingBoxWidth, MenuLayout::kBindingBoxHeight},
        {"pics/menu_press_any_key.png", 300, 80},
        {"pics/menu_savebox.png", 540, 95},
        {"pics/menu_confirm.png", 600, 200},
        {"pics/menu_enter_name.png", 600, 200},
        {"pics/popup_death.png", 600, 200},
        {"pics/upgrade_background.png", 700, 560},
        {"pics/upgrade_purchased.png", 460, 36},
        {"pics/upgrade_available.png", 460, 36},
        {"pics/OHYEAH.bmp", 24, 24},
    };

    const char* kMenuButtons[] = {
        "playgame", "settings", "changeaccount", "quit", "backtogame", "back", "settings_controls",
        "settings_video", "settings_sound", "settings_mouse", "apply", "defaults", "game_continue",
        "game_new", "game_delete", "game_stage",
    };

    // The purchase screen's direction pictures and the way each points on screen (y down).
    struct Direction
    {
        const char* name;
        int dx, dy;
    };
    const Direction kDirections[] = {{"u", 0, -1}, {"ur", 1, -1}, {"r", 1, 0},  {"dr", 1, 1},
                                     {"d", 0, 1},  {"dl", -1, 1}, {"l", -1, 0}, {"ul", -1, -1}};

    // The arrow's white; the panel under it is a dark blue.
    bool ArrowInk(const uint8_t* rgba) { return rgba[0] >= 160 && rgba[1] >= 160 && rgba[2] >= 160 && rgba[3] > 0; }

    const char* kUpgradeStates[] = {"_inactive", "_hovered", "_active", "_active_hovered"};
}

TEST(PictureFiles, EveryNamedPictureHasItsSize)
{
    REQUIRE_CONTENT();
    for (const Expected& e : kPictures)
    {
        SCOPED_TRACE(e.file);
        Picture p;
        ASSERT_NO_THROW(p = ReadPicture(e.file));
        EXPECT_EQ(p.width, e.width);
        EXPECT_EQ(p.height, e.height);
    }
}

TEST(PictureFiles, DigitsAndKeyComboIcons)
{
    REQUIRE_CONTENT();
    for (char d = '0'; d <= '9'; ++d)
    {
        auto file = FindWithAnyExtension("pics", std::string(1, d));
        ASSERT_TRUE(file) << d;
        Picture p = ReadPicture(*file);
        EXPECT_EQ(p.width, 90u);
        EXPECT_EQ(p.height, 110u);
    }
    for (const char* k : {"punch", "kick", "u", "d", "l", "r", "ul", "ur", "dl", "dr"})
    {
        auto file = FindWithAnyExtension("pics", std::string("keycombo_") + k + "_small");
        ASSERT_TRUE(file) << k;
        Picture p = ReadPicture(*file);
        EXPECT_EQ(p.width, 24u);
        EXPECT_EQ(p.height, 24u);
    }
}

// Each direction's picture is an arrow that points its way: the tip, the ink farthest that way from
// the centre, lies well out from the centre, and the head narrows to it; the head ahead of the
// centre is at least twice as wide as the shaft behind it, and the shaft reaches well back.
TEST(PictureFiles, DirectionIconsAreArrowsThatPointTheirWay)
{
    REQUIRE_CONTENT();
    for (const Direction& d : kDirections)
    {
        const std::string file = std::string("pics/keycombo_") + d.name + "_small.tga";
        SCOPED_TRACE(file);
        Pixels p;
        ASSERT_NO_THROW(p = TgaPixels(ReadData(file)));
        const float length = std::hypot(float(d.dx), float(d.dy));
        const float ax = d.dx / length, ay = d.dy / length;
        // Each ink pixel's centre along the direction and across it, from the picture's centre.
        std::vector<std::pair<float, float>> ink;
        for (unsigned y = 0; y < p.height; ++y)
            for (unsigned x = 0; x < p.width; ++x)
                if (ArrowInk(p.At(x, y)))
                {
                    const float px = x + 0.5f - p.width / 2.0f, py = y + 0.5f - p.height / 2.0f;
                    ink.emplace_back(px * ax + py * ay, py * ax - px * ay);
                }
        ASSERT_GT(ink.size(), 20u) << "no arrow";
        float tip = -1e9f, tail = 1e9f;
        for (const auto& [along, across] : ink)
        {
            tip = std::max(tip, along);
            tail = std::min(tail, along);
        }
        float tipWidth = 0.0f, headWidth = 0.0f, shaftWidth = 0.0f;
        for (const auto& [along, across] : ink)
        {
            if (along >= tip - 1.0f)
                tipWidth = std::max(tipWidth, std::abs(across));
            if (along > 0.0f)
                headWidth = std::max(headWidth, std::abs(across));
            if (along < -2.0f)
                shaftWidth = std::max(shaftWidth, std::abs(across));
        }
        // The pixels at the very tip are only partly covered, more or less as the edge is smoothed:
        // the check stands a pixel back from it, where the head covers them wholly.
        EXPECT_GE(tip, 7.5f) << "the arrow does not reach out that way";
        EXPECT_LT(tipWidth, headWidth / 2.0f) << "the head does not narrow to a point at its tip";
        EXPECT_LE(tail, -6.0f) << "no shaft behind the centre";
        EXPECT_GE(headWidth, 2.0f * shaftWidth) << "the head ahead (half width " << headWidth
                                                << ") is not twice as wide as the shaft behind (" << shaftWidth << ")";
    }
}

TEST(PictureFiles, MenuButtonsFitBesideTheControls)
{
    REQUIRE_CONTENT();
    for (const char* b : kMenuButtons)
    {
        std::string stem = std::string("menu_button_") + b + "_inactive";
        auto file = FindWithAnyExtension("pics", stem);
        ASSERT_TRUE(file) << stem;
        Picture p = ReadPicture(*file);
        EXPECT_LT(p.width, 178u) << stem;   // controls start at x = 228, buttons at x = 50
        EXPECT_LT(p.height, 84u) << stem;   // the gap between stacked buttons
    }
}

TEST(PictureFiles, UpgradeButtonsHaveFourDistinctStates)
{
    REQUIRE_CONTENT();
    for (const char* word : {"punch", "kick", "move", "z", "yes", "health", "purchase", "xp"})
    {
        std::vector<Bytes> states;
        Picture first;
        for (const char* s : kUpgradeStates)
        {
            std::string file = std::string("pics/upgrade_") + word + s + ".png";
            SCOPED_TRACE(file);
            Picture p;
            ASSERT_NO_THROW(p = ReadPicture(file));
            if (states.empty())
                first = p;
            EXPECT_EQ(p.width, first.width);
            EXPECT_EQ(p.height, first.height);
            Bytes bytes = ReadData(file);
            for (const Bytes& other : states)
                EXPECT_NE(bytes, other) << "two states look the same";
            states.push_back(bytes);
        }
    }
    EXPECT_EQ(ReadPicture("pics/upgrade_purchase_inactive.png").width, 120u);
    EXPECT_EQ(ReadPicture("pics/upgrade_xp_inactive.png").width, 200u);
}

// The HUD draws a backing under each bar, over the bar's full extent from the backing picture's
// top-left corner: every see-through pixel of the frame over it must lie in that extent, where the
// backing is dark and opaque, so no part of the window shows the scene.
TEST(PictureFiles, HudFramesWindowsLieOverTheDarkOpaqueBacking)
{
    REQUIRE_CONTENT();
    struct Panel
    {
        const char* frame;
        const char* bar;
        unsigned x, y;   // the bar's place in the frame
    };
    const Panel panels[] = {{"pics/bar.tga", "pics/life.tga", 0, 0},
                            {"pics/hud_energy_frame.tga", "pics/hud_energy_bar.tga", 8, 30}};
    Pixels backing;
    ASSERT_NO_THROW(backing = TgaPixels(ReadData("pics/hud_bar_backing.tga")));
    for (const Panel& panel : panels)
    {
        SCOPED_TRACE(panel.frame);
        Pixels frame, bar;
        ASSERT_NO_THROW(frame = TgaPixels(ReadData(panel.frame)));
        ASSERT_NO_THROW(bar = TgaPixels(ReadData(panel.bar)));
        ASSERT_LE(bar.width, backing.width) << panel.bar;
        ASSERT_LE(bar.height, backing.height) << panel.bar;
        unsigned window = 0, outside = 0, bright = 0, clear = 0;
        for (unsigned y = 0; y < frame.height; ++y)
            for (unsigned x = 0; x < frame.width; ++x)
            {
                if (frame.At(x, y)[3] == 255)
                    continue;
                ++window;
                if (x < panel.x || x >= panel.x + bar.width || y < panel.y || y >= panel.y + bar.height)
                {
                    ++outside;
                    continue;
                }
                const uint8_t* under = backing.At(x - panel.x, y - panel.y);
                bright += std::max({under[0], under[1], under[2]}) > 64;
                clear += under[3] < 255;
            }
        EXPECT_GT(window, 1000u) << "no window to show the bar through";
        EXPECT_EQ(outside, 0u) << "see-through pixels of the frame beside its bar";
        EXPECT_EQ(bright, 0u) << "bright backing in the window";
        EXPECT_EQ(clear, 0u) << "see-through backing in the window";
    }
}

TEST(PictureFiles, NamesWithoutExtensionAreUnique)
{
    REQUIRE_CONTENT();
    // "pics/name.*" must not find two different files.
    std::set<std::string> stems;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "pics"))
        EXPECT_TRUE(stems.insert(entry.path().stem().string()).second) << entry.path();
}
