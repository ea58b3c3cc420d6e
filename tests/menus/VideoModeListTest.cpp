/*
 * Tests the model behind a video options page, driving it through its public fields and methods
 * against a fake engine. The engine's modes and display settings are set first, because
 * constructing a VideoModeList fills the mode lists, the starting index and the current selection
 * from them. Follow, SelectMode and BuildRefreshRates then move that selection or the rates
 * offered for it, and Apply carries the result into the saved settings. Apply receives a position
 * in the refresh list rather than a rate, so the list has to match the selected size and depth by
 * then.
 */
#include "MenuTestSupport.h"

#include "menus/VideoModeList.h"

namespace
{
    using Vandrel::DisplayMode;

    // The order of the entries matters as well as their content: the first mode of each size is
    // the one that lands in uniqueModes.
    const std::vector<DisplayMode>& kModes = kTestModes;

    class VideoModeListTest : public MenuFixture
    {
    protected:
        void SetUp() override
        {
            MenuFixture::SetUp();
            engine.modes = kModes;
            // 85 Hz at 32 bits is deliberately not the first mode of 1024x768, so a test can tell
            // the engine's own settings from those of the list entry.
            engine.display = {1024, 768, 85, 32, 1.0f, 2, 4, false, true};
        }
    };

    // Depth and rate are part of the text so that a comparison shows which mode of a size was
    // kept, not just that the size is there.
    std::vector<std::string> Sizes(const std::vector<DisplayMode>& modes)
    {
        std::vector<std::string> sizes;
        for (const DisplayMode& m : modes)
            sizes.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bpp) +
                            "@" + std::to_string(m.refreshRate));
        return sizes;
    }

    TEST_F(VideoModeListTest, ListsEveryModeAndTheFirstOfEachSize)
    {
        VideoModeList list;
        EXPECT_EQ(list.allModes.size(), kModes.size());
        EXPECT_EQ(Sizes(list.uniqueModes),
                  (std::vector<std::string>{"640x480x16@60", "800x600x16@60", "1024x768x16@60"}));
        // The index counts in uniqueModes, not allModes: 1024x768 is the third size. That entry is
        // the 60 Hz one, yet current keeps the engine's 85 Hz.
        EXPECT_EQ(list.modeIndex, 2);
        EXPECT_EQ(list.current.width, 1024u);
        EXPECT_EQ(list.current.refreshRate, 85u);
    }

    TEST_F(VideoModeListTest, RefreshRatesFollowSizeAndDepth)
    {
        struct Case
        {
            // The depth is passed as an argument, while size and rate are read from current.
            unsigned width, height, refresh, bpp;
            std::vector<unsigned> rates;
            // Position of the current rate within rates: 85 in {70, 85} gives 1. It is 0 when the
            // rate is missing and -1 when the list is empty.
            int index;
        };
        const Case cases[] = {
            {1024, 768, 85, 32, {70, 85}, 1},
            {1024, 768, 85, 16, {60}, 0},        // the current rate is not offered: the first
            {800, 600, 75, 32, {60, 75, 85}, 1},
            {800, 600, 75, 16, {60, 75}, 1},
            {320, 200, 60, 32, {}, -1},          // a size the adapter does not have
        };
        for (const Case& c : cases)
        {
            VideoModeList list;
            list.current.width = c.width;
            list.current.height = c.height;
            list.current.refreshRate = c.refresh;
            EXPECT_EQ(list.BuildRefreshRates(c.bpp), c.index) << c.width << " " << c.bpp;
            EXPECT_EQ(list.refreshRates, c.rates) << c.width << " " << c.bpp;
        }
    }

    TEST_F(VideoModeListTest, AnUntouchedPageChangesNothing)
    {
        VideoModeList list;
        list.BuildRefreshRates(list.current.bpp);
        // The resolution slider at the current size and the depth box as the engine's: nothing
        // moves, although the first mode of the size is the 16-bit one at 60 Hz.
        EXPECT_FALSE(list.Follow(list.modeIndex, 32));
        EXPECT_EQ(list.current.refreshRate, 85u);
        EXPECT_EQ(list.current.bpp, 32u);
        // The fourth value picks position 1 of {70, 85}, which is 85 Hz, and the true after it
        // stands for 32 bits.
        list.Apply({true, 2, 4, 1, true, 17});
        EXPECT_EQ(list.saved.width, 1024u);
        EXPECT_EQ(list.saved.height, 768u);
        EXPECT_EQ(list.saved.refreshRate, 85u);
        EXPECT_EQ(list.saved.bpp, 32u);
    }

    TEST_F(VideoModeListTest, FollowingTheSlidersReRangesTheRates)
    {
        struct Case
        {
            int index;
            unsigned bpp;
            bool changed;
            unsigned width, refresh;
            std::vector<unsigned> rates;
        };
        // Each step starts where the last one ended (1024x768x32 at 85 Hz).
        const Case steps[] = {
            {2, 32, false, 1024, 85, {70, 85}},
            {1, 32, true, 800, 85, {60, 75, 85}},   // 85 Hz is offered: kept
            {0, 32, true, 640, 60, {60, 75}},       // 85 Hz is not: the first rate
            {0, 16, true, 640, 60, {60, 75}},       // the depth alone changes the list
            {2, 16, true, 1024, 60, {60}},
            {7, 16, false, 1024, 60, {60}},         // no such size: nothing
            {-1, 16, false, 1024, 60, {60}},
        };
        VideoModeList list;
        // The first step reports no change yet expects {70, 85}, so the rates have to be built
        // before the loop.
        list.BuildRefreshRates(list.current.bpp);
        for (const Case& s : steps)
        {
            EXPECT_EQ(list.Follow(s.index, s.bpp), s.changed) << s.index << " " << s.bpp;
            EXPECT_EQ(list.current.width, s.width) << s.index;
            EXPECT_EQ(list.current.bpp, s.bpp) << s.index;
            EXPECT_EQ(list.current.refreshRate, s.refresh) << s.index;
            EXPECT_EQ(list.refreshRates, s.rates) << s.index;
        }
    }

    TEST_F(VideoModeListTest, ApplyPutsThePageIntoTheSavedSettings)
    {
        VideoModeList list;
        // Gives saved a known windowed flag, which Apply must leave as it is.
        list.saved = *engine.GetDisplaySettings();
        // At 800x600x16 the rates are {60, 75}, so 85 Hz falls back to 60, and position 0 below
        // also means 60 Hz.
        list.Follow(1, 16);
        list.Apply({false, 1, 8, 0, false, 25});
        EXPECT_EQ(list.saved.width, 800u);
        EXPECT_EQ(list.saved.height, 600u);
        EXPECT_EQ(list.saved.refreshRate, 60u);
        EXPECT_EQ(list.saved.bpp, 16u);
        EXPECT_EQ(list.saved.aaQuality, 1u);
        EXPECT_EQ(list.saved.anisotropy, 8u);
        EXPECT_FALSE(list.saved.vsync);
        EXPECT_FLOAT_EQ(list.saved.gamma, 1.25f);
        EXPECT_FALSE(list.saved.windowed);   // not on the page: kept
        // A refresh position outside the list keeps the current rate.
        list.Apply({false, 0, 0, 9, true, 50});
        EXPECT_EQ(list.saved.refreshRate, 60u);
        EXPECT_EQ(list.saved.bpp, 32u);
    }

    TEST_F(VideoModeListTest, RestoreDefaultsKeepsTheGammaAndFindsTheSize)
    {
        VideoModeList list;
        // Differs from the engine's 1.0, so a gamma that was reset or reloaded would show. The
        // loop below expects it in current too, although only saved is set here.
        list.saved.gamma = 1.7f;
        list.RestoreDefaults();
        for (const Vandrel::DisplaySettings* s : {&list.saved, &list.current})
        {
            EXPECT_EQ(s->width, 800u);
            EXPECT_EQ(s->height, 600u);
            EXPECT_EQ(s->bpp, 16u);
            EXPECT_EQ(s->refreshRate, 60u);
            EXPECT_EQ(s->aaQuality, 0u);
            EXPECT_EQ(s->anisotropy, 0u);
            EXPECT_TRUE(s->windowed);
            EXPECT_FALSE(s->vsync);
            EXPECT_FLOAT_EQ(s->gamma, 1.7f);
        }
        // The index moves from 2 to 1 along with the size, as 800x600 is the second unique size.
        EXPECT_EQ(list.modeIndex, 1);
    }

    TEST_F(VideoModeListTest, AnAdapterWithoutTheCurrentSizeStartsAtTheFirst)
    {
        // Has to happen before the list is constructed, since the starting index is looked up
        // then.
        engine.display.width = 1280;
        engine.display.height = 1024;
        VideoModeList list;
        EXPECT_EQ(list.modeIndex, 0);
        // Takes the depth and rate of the list entry along with its size, so 32 bits become 16;
        // Follow is given the depth by its caller instead.
        list.SelectMode(1);
        EXPECT_EQ(list.current.width, 800u);
        EXPECT_EQ(list.current.bpp, 16u);
        EXPECT_EQ(list.current.refreshRate, 60u);
    }
}
