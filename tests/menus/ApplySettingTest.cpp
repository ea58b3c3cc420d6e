/*
 * Checks how a menu setting's id and slider value become engine calls, and how slider positions
 * convert to gamma and volume and back. The table test gives each case a fresh fake engine and
 * compares the complete call list. The slider tests need no fixture, as they call the conversion
 * functions directly.
 */
#include "MenuTestSupport.h"

#include "menus/ApplySetting.h"

namespace
{
    class ApplySettingTest : public MenuFixture
    {
    };

    // One call of ApplySetting and the exact engine calls it should cause, in order. An empty list
    // means that the id is ignored.
    struct SettingCase
    {
        int id;
        int value;
        std::vector<std::string> calls;
    };

    TEST_F(ApplySettingTest, EachIdReachesTheEngine)
    {
        // Volumes scale 0..100 to 0..255 and drop the fraction: 50 gives 127.5 and so 127, 1 gives
        // 2.55 and so 2. Gamma is 0.5 + 0.03 per position: 25 gives 1.25 and 100 gives 3.5.
        const SettingCase cases[] = {
            {SETTING_EffectsVolume, 100, {"SetVolume 255 0"}},   // single precision: 255, not 254
            {SETTING_EffectsVolume, 50, {"SetVolume 127 0"}},
            {SETTING_EffectsVolume, 0, {"SetVolume 0 0"}},
            {SETTING_MusicVolume, 100, {"SetVolume 255 1"}},
            {SETTING_MusicVolume, 1, {"SetVolume 2 1"}},
            {SETTING_MouseSensitivity, 17, {"SetAxisSensitivity 5 17", "SetAxisSensitivity 4 17"}},
            {SETTING_MouseSmoothing, -1, {"SetAxisSmoothing 5 1"}},
            {SETTING_MouseInvert, -1, {"SetAxisInvert 5 1"}},
            {SETTING_Gamma, 50, {"ExecuteCommand g_gamma 2"}},
            {SETTING_Gamma, 25, {"ExecuteCommand g_gamma 1.25"}},
            {SETTING_Gamma, 0, {"ExecuteCommand g_gamma 0.5"}},
            {SETTING_Gamma, 100, {"ExecuteCommand g_gamma 3.5"}},
            {SETTING_Gamma, 1, {"ExecuteCommand g_gamma 0.53"}},
            {SETTING_None, 40, {}},
            {7, 40, {}},
            {-3, 40, {}},
        };
        for (const SettingCase& c : cases)
        {
            // A new engine per case starts with no recorded calls and both toggles off, which is
            // why a toggle always shows as 1 in the table.
            FakeEngine fresh;
            fresh.Install();
            ApplySetting(c.id, c.value);
            EXPECT_EQ(fresh.calls, c.calls) << "id " << c.id << " value " << c.value;
        }
    }

    TEST_F(ApplySettingTest, TheToggleSettingsIgnoreTheValueAndTwiceChangeNothing)
    {
        for (int id : {SETTING_MouseSmoothing, SETTING_MouseInvert})
        {
            ApplySetting(id, 1);
            EXPECT_TRUE(id == SETTING_MouseSmoothing ? engine.axes[kMouseAxisY].smoothing
                                                     : engine.axes[kMouseAxisY].invert);
            // The second call flips the flag back, so the next id starts with both flags off.
            ApplySetting(id, 0);
            EXPECT_FALSE(engine.axes[kMouseAxisY].smoothing);
            EXPECT_FALSE(engine.axes[kMouseAxisY].invert);
            // The horizontal axis is not touched.
            EXPECT_FALSE(engine.axes[kMouseAxisX].smoothing);
            EXPECT_FALSE(engine.axes[kMouseAxisX].invert);
        }
    }

    TEST_F(ApplySettingTest, TheGammaAlsoBecomesTheSettingRestoredAtClose)
    {
        // Starting from 1.0 means that the 1.25 found below has to come from ApplySetting.
        engine.display.gamma = 1.0f;
        MenuManager& manager = MakeMenus();
        ApplySetting(SETTING_Gamma, 25);
        EXPECT_FLOAT_EQ(manager.GetVideoModes().saved.gamma, 1.25f);
        // Other settings leave the saved gamma alone.
        ApplySetting(SETTING_EffectsVolume, 10);
        EXPECT_FLOAT_EQ(manager.GetVideoModes().saved.gamma, 1.25f);
    }

    // Every slider position comes back from the gamma it sets, through the console's text too.
    TEST(GammaSlider, EveryPositionReadsBackAsItself)
    {
        for (int value = 0; value <= 100; ++value)
        {
            const float gamma = SliderToGamma(value);
            EXPECT_EQ(GammaToSlider(gamma), value) << value;
            const std::string line = GammaCommand(gamma).ToStd();
            // Parses the number after the first space, as in "g_gamma 1.25". Positions are 0.03
            // apart, so the rounding done for the text must stay below half of that.
            const float parsed = std::stof(line.substr(line.find(' ') + 1));
            EXPECT_EQ(GammaToSlider(parsed), value) << line;
        }
    }

    TEST(GammaSlider, OutOfRangeGammasClampToTheEnds)
    {
        // Between positions the nearest one wins: 0.51 is a third of a step above 0.5 and gives 0,
        // 0.52 is two thirds and gives 1.
        const std::pair<float, int> cases[] = {{0.0f, 0}, {0.5f, 0}, {0.51f, 0}, {0.52f, 1}, {3.5f, 100},
                                               {9.0f, 100}, {-1.0f, 0}};
        for (const auto& [gamma, value] : cases)
            EXPECT_EQ(GammaToSlider(gamma), value) << gamma;
    }

    TEST(VolumeSlider, VolumesShowAsHundredths)
    {
        // The fraction is dropped here: 127 * 100 / 255 is 49.8 and shows as 49. Volume therefore
        // does not survive the round trip as gamma does: position 50 sets 127, which reads back as
        // 49.
        const std::pair<int, int> cases[] = {{255, 100}, {0, 0}, {127, 49}, {128, 50}, {100, 39}};
        for (const auto& [volume, value] : cases)
            EXPECT_EQ(VolumeToSlider(volume), value) << volume;
    }
}
