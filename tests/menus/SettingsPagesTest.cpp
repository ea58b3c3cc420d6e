/*
 * Drives the mouse, sound, video and controls pages with clicks, keys and drawn frames on a fake
 * engine, then compares the controls, the saved settings and the engine. SetUp fills the engine
 * before building the menus, because the video page takes slider ranges from its modes and limits.
 * Opening the menu sets the video controls from the user's display, a drawn frame rebuilds the
 * refresh rates for the chosen resolution, Apply copies the choice into the saved settings, and
 * closing the menu brings those to the engine. Volume, mouse and gamma changes skip that path and
 * reach the engine at once.
 */
#include "MenuTestSupport.h"

#include "core/GameInput.h"
#include "menus/ApplySetting.h"
#include "menus/Binder.h"
#include "menus/SettingsPages.h"
#include "menus/controls/Checkbox.h"
#include "menus/controls/Function.h"
#include "menus/controls/SliderBar.h"

#include "platform/dinput.h"

#include <cmath>

namespace
{
    using Vandrel::DisplayMode;

    // SetUp copies this list into the engine, so a test can clear the engine's modes without
    // touching the shared one. Resolution positions 0, 1 and 2 are 640x480, 800x600 and 1024x768.
    const std::vector<DisplayMode>& kModes = kTestModes;
    // In order: width, height, refresh rate, bits per pixel, gamma, anti-aliasing, anisotropy,
    // windowed, vsync. Every field but gamma differs from the restored defaults, so kept settings
    // can be told from reset ones.
    const Vandrel::DisplaySettings kUserDisplay{1024, 768, 85, 32, 1.25f, 2, 4, false, true};

    class SettingsPagesTest : public MenuFixture
    {
    protected:
        void SetUp() override
        {
            MenuFixture::SetUp();
            UseMenuPictureSizes();
            engine.modes = kModes;
            engine.display = kUserDisplay;
            // Volumes run to 255 and their sliders to 100: 255 shows as 100, and 128 as 50, since
            // 128 * 100 / 255 is 50.2.
            engine.volumes[0] = 255;
            engine.volumes[1] = 128;
            MakeMenus();
        }

        KR::SliderBar* Slider(const std::string& path, const std::string& name)
        {
            return Control<KR::SliderBar>(path, name);
        }
        KR::Checkbox* Box(const std::string& path, const std::string& name)
        {
            return Control<KR::Checkbox>(path, name);
        }

        // Where the knob of a 0..100 slider at that value is drawn.
        static float SliderKnob(int value) { return value / 100.0f * (180.0f - 30.0f) + 402.0f + 10.0f; }

        // The left and right arrows of a slider.
        void ClickLeftArrow(const KR::SliderBar* s) { Click(s->m_left + 5, s->m_top + 20); }
        void ClickRightArrow(const KR::SliderBar* s) { Click(s->m_right - 5, s->m_top + 20); }

        // What each control of a page is: kind, name, caption, top-left corner, setting id and,
        // for sliders, range and value.
        std::vector<std::string> Describe(const std::string& path)
        {
            std::vector<std::string> lines;
            // Lines keep the order in which the page holds its controls, so comparing them checks
            // that order too, and a test can pick a line by index.
            for (KR::Control* c : menus->FindPage(path.c_str())->m_controls)
            {
                std::string kind = "control";
                std::string extra;
                if (auto* s = dynamic_cast<KR::SliderBar*>(c))
                {
                    kind = "slider";
                    extra = " " + std::to_string(s->m_minimum) + ".." + std::to_string(s->m_maximum) + "=" +
                            std::to_string(s->m_value);
                }
                else if (auto* b = dynamic_cast<KR::Checkbox*>(c))
                    kind = b->m_checked ? "checked" : "unchecked";
                else if (dynamic_cast<KR::Binder*>(c))
                    kind = "binder";
                else if (auto* f = dynamic_cast<KR::Function*>(c))
                    kind = "function" + std::to_string(f->m_mode);
                lines.push_back(kind + " '" + c->m_name.path.ToStd() + "' '" + c->m_caption.ToStd() + "' " +
                                std::to_string(c->m_left) + "," + std::to_string(c->m_top) + " #" +
                                std::to_string(c->m_settingId) + extra);
            }
            return lines;
        }
    };

    TEST_F(SettingsPagesTest, EachPageHoldsItsControls)
    {
        // Ids 1 to 6 mark the volumes, the mouse settings and gamma, which later tests see change
        // in the engine at the click. The video controls marked #0 wait for Apply Changes.
        EXPECT_EQ(Describe(kMousePagePath), (std::vector<std::string>{
                                                "function0 '' 'Apply Changes' 53,498 #0",
                                                "slider 'sensitivity' 'Mouse Sensitivity' 368,125 #3 1..50=10",
                                                "unchecked 'smoothing' 'Mouse Smoothing' 368,200 #4",
                                                "unchecked 'invert' 'Invert Y-Axis' 368,275 #5",
                                            }));
        EXPECT_EQ(Describe(kAudioPagePath), (std::vector<std::string>{
                                                "function0 '' 'Apply Changes' 53,498 #0",
                                                "slider 'sound_effects' 'Sound Effects' 368,125 #1 0..100=100",
                                                "slider 'music' 'Music' 368,200 #2 0..100=50",
                                            }));
        // The menus are built but not opened here, so the gamma slider stands at 50 although the
        // user's gamma is 1.25; opening the menu turns that into 25. At 32 bits 1024x768 has two
        // rates, which gives the refresh slider 0..1 with 85 Hz at 1.
        EXPECT_EQ(Describe(kVideoPagePath), (std::vector<std::string>{
                                                "function0 '' 'Apply Changes' 53,498 #0",
                                                "slider 'resolution' 'Resolution' 368,125 #0 0..2=2",
                                                "checked 'bitdepth' '32-Bit Color' 368,200 #0",
                                                "slider 'refreshrate' 'Refresh Rate' 368,275 #0 0..1=1",
                                                "slider 'gamma' 'Gamma' 368,350 #6 0..100=50",
                                                "slider 'aalevel' 'Anti-Aliasing Level' 368,425 #0 0..3=2",
                                                "slider 'aflevel' 'Anisotropic Filtering' 368,500 #0 0..16=4",
                                                "function1 'Restore Defaults' 'Restore Defaults' 50,122 #0",
                                                "checked 'vsync' 'Vertical Sync' 670,200 #0",
                                            }));
        // Cancel here and Restore Defaults on the video page, both of mode 1, put a confirm popup
        // before their action; Apply Changes, of mode 0, acts at once.
        EXPECT_EQ(Describe(kControlsPagePath), (std::vector<std::string>{
                                                   "function0 '' 'Apply Changes' 53,498 #0",
                                                   "function1 'Cancel' 'Cancel' 50,122 #0",
                                                   "binder 'controls' 'Select a control to bind.' 228,125 #0",
                                               }));
        const KR::Binder* binder = Control<KR::Binder>(kControlsPagePath, "controls");
        EXPECT_EQ(binder->m_right, 799);
        EXPECT_EQ(binder->m_bottom, 600);
        EXPECT_EQ(binder->m_rows.size(), 8u);
        EXPECT_EQ(menus->FindPage(kVideoPagePath)->m_picture, &engine.Sprite("menu_title_video"));
        EXPECT_EQ(menus->FindPage(kAudioPagePath)->m_picture, &engine.Sprite("menu_title_sound"));
        EXPECT_EQ(menus->FindPage(kMousePagePath)->m_picture, &engine.Sprite("menu_title_mouse"));
        EXPECT_EQ(menus->FindPage(kControlsPagePath)->m_picture, &engine.Sprite("menu_title_controls"));
    }

    TEST_F(SettingsPagesTest, AnAdapterWithLittleToChooseGivesSinglePositionSliders)
    {
        engine.modes.clear();   // the one mode of the display
        engine.display = {800, 600, 60, 32, 1.0f, 0, 0, true, false};
        engine.aaLevels = 0;
        engine.maxAnisotropy = 0;
        // SetUp has already built menus for the full adapter. They have to be built again, since
        // changing the engine does not change the ranges of existing sliders.
        menus.reset();
        MakeMenus();
        const std::vector<std::string> lines = Describe(kVideoPagePath);
        EXPECT_EQ(lines[1], "slider 'resolution' 'Resolution' 368,125 #0 0..0=0");
        EXPECT_EQ(lines[3], "slider 'refreshrate' 'Refresh Rate' 368,275 #0 0..0=0");
        EXPECT_EQ(lines[5], "slider 'aalevel' 'Anti-Aliasing Level' 368,425 #0 0..0=0");
        EXPECT_EQ(lines[6], "slider 'aflevel' 'Anisotropic Filtering' 368,500 #0 0..0=0");
        // Drawn, every knob stands at its bar's start.
        OpenAt(kVideoPagePath);
        engine.draws.clear();
        menus->Render(engine.GetFont("cgmono"));
        std::vector<float> knobs;
        for (const FakeDraw& d : engine.draws)
            if (d.source == "menu_control_sliderbar_slider")
                knobs.push_back(d.position.x);
        // The slider's left edge 368 plus 22 and 12 is the bar's left end, 402; the knob starts 10
        // further, at 412, as SliderKnob(0) gives too. An empty range has no fraction of the bar
        // to take, so the start is the expected place.
        const float knobAtStart = 368.0f + 22.0f + 12.0f + 10.0f;
        // In the page's order: resolution, refresh rate, gamma, anti-aliasing, anisotropic
        // filtering. Gamma does not depend on what the adapter offers, so its knob is placed by
        // its value.
        const std::vector<float> expected = {knobAtStart, knobAtStart, SliderKnob(GammaToSlider(1.0f)), knobAtStart,
                                             knobAtStart};
        ASSERT_EQ(knobs.size(), expected.size());
        for (size_t i = 0; i < knobs.size(); ++i)
            EXPECT_NEAR(knobs[i], expected[i], 0.001f) << i;
    }

    TEST_F(SettingsPagesTest, TheEffectsSliderDraggedToTheEndGivesFullVolume)
    {
        OpenAt(kAudioPagePath);
        const KR::SliderBar* effects = Slider(kAudioPagePath, "sound_effects");
        const int barX = static_cast<int>(effects->m_barPosition.x);
        engine.ClearCalls();
        // The press lands half way along the 180-pixel bar and the move ends 120 pixels past its
        // end, so the value has to stop at 100. The release out there must still end the drag, or
        // the arrow click below would not be a single step.
        Send(Mouse(WM_LBUTTONDOWN, barX + 90, effects->m_top + 20, MK_LBUTTON));
        Send(Mouse(WM_MOUSEMOVE, barX + 300, effects->m_top + 20, MK_LBUTTON));
        Send(Mouse(WM_LBUTTONUP, barX + 300, effects->m_top + 20));
        EXPECT_EQ(effects->m_value, 100);
        EXPECT_EQ(engine.volumes[0], 255);
        // An arrow click after the drag steps once.
        ClickLeftArrow(effects);
        EXPECT_EQ(effects->m_value, 99);
        EXPECT_EQ(engine.volumes[0], SliderToVolume(99));
        // Half way on the music slider.
        const KR::SliderBar* music = Slider(kAudioPagePath, "music");
        // Three steps from 50 give 53, and 53 * 255 / 100 is 135.15, which reaches the engine as
        // 135.
        for (int i = 0; i < 3; ++i)
            ClickRightArrow(music);
        EXPECT_EQ(music->m_value, 53);
        EXPECT_EQ(engine.volumes[1], 135);
    }

    TEST_F(SettingsPagesTest, MouseCheckboxesToggleTheEngineAndTwiceChangeNothing)
    {
        OpenAt(kMousePagePath);
        KR::Checkbox* smoothing = Box(kMousePagePath, "smoothing");
        int x, y;
        ClickPoint(smoothing, x, y);
        Click(x, y);
        EXPECT_TRUE(engine.axes[kMouseAxisY].smoothing);
        EXPECT_TRUE(smoothing->m_checked);
        Click(x, y);
        EXPECT_FALSE(engine.axes[kMouseAxisY].smoothing);
        EXPECT_FALSE(smoothing->m_checked);

        KR::Checkbox* invert = Box(kMousePagePath, "invert");
        ClickPoint(invert, x, y);
        Click(x, y);
        // Inversion goes to the vertical axis alone, while the sensitivity step below goes to both
        // axes: 10 becomes 11 on each.
        EXPECT_TRUE(engine.axes[kMouseAxisY].invert);
        EXPECT_FALSE(engine.axes[kMouseAxisX].invert);

        const KR::SliderBar* sensitivity = Slider(kMousePagePath, "sensitivity");
        ClickRightArrow(sensitivity);
        EXPECT_FLOAT_EQ(engine.axes[kMouseAxisY].sensitivity, 11.0f);
        EXPECT_FLOAT_EQ(engine.axes[kMouseAxisX].sensitivity, 11.0f);
    }

    TEST_F(SettingsPagesTest, OpeningTheMenuSetsTheVideoPageFromTheUserSettings)
    {
        // Changed after the menus were built, so the values below can come only from OpenMenu
        // reading the engine again.
        engine.display = {1024, 768, 85, 16, 1.25f, 1, 8, false, true};
        menus->OpenMenu();
        EXPECT_TRUE(Box(kVideoPagePath, "vsync")->m_checked);
        EXPECT_FALSE(Box(kVideoPagePath, "bitdepth")->m_checked);
        EXPECT_EQ(Slider(kVideoPagePath, "aalevel")->m_value, 1);
        EXPECT_EQ(Slider(kVideoPagePath, "aflevel")->m_value, 8);
        EXPECT_EQ(Slider(kVideoPagePath, "gamma")->m_value, 25);
        // The pictures follow the boxes.
        EXPECT_EQ(Box(kVideoPagePath, "bitdepth")->m_picture, &engine.Sprite("menu_control_checkbox_unchecked"));
    }

    TEST_F(SettingsPagesTest, TheRefreshSliderFollowsTheResolution)
    {
        OpenAt(kVideoPagePath);
        KR::SliderBar* resolution = Slider(kVideoPagePath, "resolution");
        const KR::SliderBar* refresh = Slider(kVideoPagePath, "refreshrate");
        struct Step
        {
            int resolution;
            int maximum, value;
            unsigned rate;
        };
        // The rate is kept by its value in Hz, not by its position: 85 Hz is position 1 at
        // 1024x768 but 2 at 800x600. The repeated last step shows that a further frame leaves the
        // fallback to 60 Hz alone.
        const Step steps[] = {
            {2, 1, 1, 85},   // untouched: the user's 85 Hz
            {1, 2, 2, 85},   // 800 x 600 offers 85 Hz too: kept
            {0, 1, 0, 60},   // 640 x 480 does not: its first rate
            {0, 1, 0, 60},
        };
        for (const Step& s : steps)
        {
            // Writing m_value stands for a finished drag. The refresh slider is brought into line
            // by the next frame, so the checks have to follow Render.
            resolution->m_value = s.resolution;
            menus->Render(engine.GetFont("cgmono"));
            EXPECT_EQ(refresh->m_maximum, s.maximum) << s.resolution;
            EXPECT_EQ(refresh->m_value, s.value) << s.resolution;
            EXPECT_EQ(menus->GetVideoModes().RefreshAt(refresh->m_value), s.rate) << s.resolution;
        }
        // Unchecking the depth box lists the 16-bit rates.
        int x, y;
        ClickPoint(Box(kVideoPagePath, "bitdepth"), x, y);
        Click(x, y);
        // The rates depend on the depth as well as the size: 1024x768 has two at 32 bits but 60 Hz
        // alone at 16, hence a range of 0..0.
        resolution->m_value = 2;
        menus->Render(engine.GetFont("cgmono"));
        EXPECT_EQ(menus->GetVideoModes().refreshRates, (std::vector<unsigned>{60}));
        EXPECT_EQ(refresh->m_maximum, 0);
    }

    TEST_F(SettingsPagesTest, ApplyWithNothingTouchedKeepsTheUserSettings)
    {
        OpenAt(kVideoPagePath);
        menus->Render(engine.GetFont("cgmono"));
        Click(60, 505);   // "Apply Changes"
        EXPECT_EQ(menus->GetPageStack().back().path.ToStd(), "root->settings");
        // Apply leaves its result in saved and goes back one page; the engine's display is checked
        // after CloseMenu, which brings saved to it.
        const Vandrel::DisplaySettings& saved = menus->GetVideoModes().saved;
        EXPECT_EQ(saved.width, 1024u);
        EXPECT_EQ(saved.height, 768u);
        EXPECT_EQ(saved.refreshRate, 85u);
        EXPECT_EQ(saved.bpp, 32u);
        EXPECT_EQ(saved.aaQuality, 2u);
        EXPECT_EQ(saved.anisotropy, 4u);
        EXPECT_TRUE(saved.vsync);
        EXPECT_FALSE(saved.windowed);
        EXPECT_FLOAT_EQ(saved.gamma, 1.25f);
        menus->CloseMenu();
        EXPECT_EQ(engine.display.width, 1024u);
        EXPECT_EQ(engine.display.refreshRate, 85u);
        EXPECT_EQ(engine.display.bpp, 32u);
    }

    TEST_F(SettingsPagesTest, ApplyTakesTheChosenModeToTheCloseOfTheMenu)
    {
        OpenAt(kVideoPagePath);
        Slider(kVideoPagePath, "resolution")->m_value = 1;
        // This frame rebuilds the refresh slider for 800x600 with 85 Hz at position 2, so the left
        // arrow reaches 75 Hz. Without it the arrow would step through the rates of 1024x768.
        menus->Render(engine.GetFont("cgmono"));
        ClickLeftArrow(Slider(kVideoPagePath, "refreshrate"));   // 85 -> 75 Hz
        ClickLeftArrow(Slider(kVideoPagePath, "aalevel"));
        int x, y;
        ClickPoint(Box(kVideoPagePath, "vsync"), x, y);
        Click(x, y);
        Click(60, 505);
        menus->CloseMenu();
        EXPECT_EQ(engine.display.width, 800u);
        EXPECT_EQ(engine.display.height, 600u);
        EXPECT_EQ(engine.display.refreshRate, 75u);
        EXPECT_EQ(engine.display.bpp, 32u);
        EXPECT_EQ(engine.display.aaQuality, 1u);
        EXPECT_FALSE(engine.display.vsync);
    }

    TEST_F(SettingsPagesTest, LeavingWithEscapeKeepsAllButTheGamma)
    {
        OpenAt(kVideoPagePath);
        Slider(kVideoPagePath, "resolution")->m_value = 0;
        menus->Render(engine.GetFont("cgmono"));
        engine.ClearCalls();
        ClickRightArrow(Slider(kVideoPagePath, "gamma"));   // 25 -> 26
        // Gamma is sent as a console command at the click, without Apply. Position 25 is 1.25 and
        // 26 is 1.28, a step of 0.03.
        EXPECT_EQ(engine.executed.back(), "g_gamma 1.28");
        Key(VK_ESCAPE);
        EXPECT_EQ(menus->GetPageStack().back().path.ToStd(), "root->settings");
        menus->CloseMenu();
        EXPECT_EQ(engine.display.width, 1024u);
        EXPECT_EQ(engine.display.refreshRate, 85u);
        // The old size and rate return but the new gamma stays, so the click must have reached the
        // saved settings too; otherwise closing would bring back 1.25.
        EXPECT_FLOAT_EQ(engine.display.gamma, SliderToGamma(26));
        // Opened again, the gamma slider stands where it was left.
        menus->OpenMenu();
        EXPECT_EQ(Slider(kVideoPagePath, "gamma")->m_value, 26);
    }

    TEST_F(SettingsPagesTest, RestoreDefaultsAfterItsConfirmSwitchesToWindowed800x600At16Bits)
    {
        OpenAt(kVideoPagePath);
        engine.ClearCalls();
        Click(60, 130);   // "Restore Defaults": the confirm popup first
        EXPECT_EQ(menus->GetFocus(), FOCUS_Popup);
        EXPECT_EQ(menus->GetVideoModes().saved.width, 1024u);
        Key(VK_RETURN);
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
        EXPECT_EQ(engine.CountCalls("PlaySound " + std::to_string(g_MenuThudSound) + " "), 1u);
        EXPECT_FALSE(Box(kVideoPagePath, "vsync")->m_checked);
        EXPECT_FALSE(Box(kVideoPagePath, "bitdepth")->m_checked);
        EXPECT_EQ(Slider(kVideoPagePath, "aalevel")->m_value, 0);
        EXPECT_EQ(Slider(kVideoPagePath, "aflevel")->m_value, 0);
        // 800x600 is position 1; at 16 bits it has 60 and 75 Hz, and the default 60 is position 0.
        // No frame has been drawn since the reset, so the reset itself has to rebuild the rates.
        EXPECT_EQ(Slider(kVideoPagePath, "resolution")->m_value, 1);
        EXPECT_EQ(menus->GetVideoModes().refreshRates, (std::vector<unsigned>{60, 75}));
        EXPECT_EQ(Slider(kVideoPagePath, "refreshrate")->m_value, 0);
        // A frame of the menu changes nothing more; closing applies the defaults.
        menus->Render(engine.GetFont("cgmono"));
        menus->CloseMenu();
        // Gamma is the one field that the defaults leave at the user's value.
        const Vandrel::DisplaySettings expected{800, 600, 60, 16, 1.25f, 0, 0, true, false};
        EXPECT_EQ(engine.display.width, expected.width);
        EXPECT_EQ(engine.display.height, expected.height);
        EXPECT_EQ(engine.display.refreshRate, expected.refreshRate);
        EXPECT_EQ(engine.display.bpp, expected.bpp);
        EXPECT_EQ(engine.display.aaQuality, 0u);
        EXPECT_EQ(engine.display.anisotropy, 0u);
        EXPECT_TRUE(engine.display.windowed);
        EXPECT_FALSE(engine.display.vsync);
        EXPECT_FLOAT_EQ(engine.display.gamma, 1.25f);
    }

    TEST_F(SettingsPagesTest, CancelOnTheControlsPageRestoresTheBindingsWithOneThud)
    {
        // The global points at a local of this test, so the last line clears it before the object
        // goes.
        GameInput input;
        g_GameInput = &input;
        OpenAt(kControlsPagePath);
        // Removed straight in the engine after the page has opened, in place of a change made
        // through the binder. Cancel has to bring jump back on the space key.
        engine.ClearActionBinding(ACTION_JUMP, 0);
        ASSERT_FALSE(engine.IsBound(ACTION_JUMP, 0));
        engine.ClearCalls();
        Click(60, 130);
        ASSERT_EQ(menus->GetFocus(), FOCUS_Popup);
        Key(VK_RETURN);
        EXPECT_EQ(menus->GetFocus(), FOCUS_Menu);
        EXPECT_EQ(engine.CountCalls("PlaySound " + std::to_string(g_MenuThudSound) + " "), 1u);
        EXPECT_TRUE(engine.IsBound(ACTION_JUMP, 0));
        EXPECT_EQ(engine.bindings[std::make_pair(static_cast<unsigned>(ACTION_JUMP), 0)].object, static_cast<DWORD>(DIK_SPACE));
        g_GameInput = nullptr;
    }
}
