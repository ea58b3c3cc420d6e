/*
 * Builds the four settings pages and carries values between their controls and the engine or the
 * video-mode list. The builders fill pages the menu manager already holds, with starting values
 * read from the engine or fixed here, and name the controls so that later code can find them
 * again. SyncVideoPage follows the resolution slider and colour box, ApplyVideoSettings gathers
 * the controls into one Choice, and RestoreVideoDefaults resets both controls and list. The
 * refresh slider's positions depend on the current mode, so SetupRefreshSlider has to run after a
 * change of mode and before the position is read.
 */
#include "menus/SettingsPages.h"

#include "core/GameGlobals.h"
#include "menus/ApplySetting.h"
#include "menus/Binder.h"
#include "menus/MenuManager.h"
#include "menus/MenuPage.h"
#include "menus/controls/Checkbox.h"
#include "menus/controls/Function.h"
#include "menus/controls/SliderBar.h"

#include <algorithm>
#include <string>

const char* const kControlsPagePath = "root->settings->controls";
const char* const kVideoPagePath = "root->settings->video";
const char* const kAudioPagePath = "root->settings->audio";
const char* const kMousePagePath = "root->settings->mouse";

namespace
{
    const D3DXVECTOR2 kApplyPosition(53.0f, 498.0f);
    const D3DXVECTOR2 kDefaultsPosition(50.0f, 122.0f);
    const D3DXVECTOR2 kVsyncPosition(670.0f, 200.0f);

    // Appends a control with its texts; the tooltips are numbered in the page's order.
    template <class T>
    T* Add(MenuPage& page, T* control, const char* name, const char* caption)
    {
        control->m_name.path = name;
        control->m_caption = caption;
        // The size is taken before the control joins the page, hence the added one: the first
        // control gets "Tooltip - Link #1.".
        control->m_tooltip = String("Tooltip - Link #") + String(std::to_string(page.m_controls.size() + 1)) + ".";
        page.Add(control);
        return control;
    }

    MenuPage& StartPage(MenuManager& menus, const char* path, const char* picture)
    {
        // The page must have been added under this path beforehand, as the builders fill the
        // reference returned here.
        MenuPage* page = menus.FindPage(path);
        page->m_picture = g_Engine->GetSprite(picture);
        return *page;
    }

    // The page's first control, at the foot of the page.
    void AddApply(MenuPage& page, KR::Callback callback)
    {
        auto* apply = new KR::Function(callback, KR::FUNCTION_Run);
        apply->SetPicture("menu_button_apply_inactive");
        apply->SetPosition(kApplyPosition);
        Add(page, apply, "", "Apply Changes");
    }

    // A slider placed by index; the name goes on before it joins the page.
    KR::SliderBar* AddSlider(MenuPage& page, const char* name, const char* caption, int minimum, int maximum,
                             int value, int setting)
    {
        // The slider takes its place while the page does not hold it yet. Setup comes last with
        // both the end and the value corrected: a range of 0 to -1 becomes 0 to 0 and the value
        // becomes 0. std::clamp needs an upper bound that is not below the lower one, so the same
        // max appears in both arguments.
        auto* slider = new KR::SliderBar();
        slider->SetPositionByIndex(page);
        slider->m_settingId = setting;
        Add(page, slider, name, caption);
        // A range that would end below its start (no modes, no antialiasing) is a single position.
        slider->Setup(minimum, std::max(minimum, maximum), 1, std::clamp(value, minimum, std::max(minimum, maximum)));
        return slider;
    }

    KR::Checkbox* AddCheckbox(MenuPage& page, const char* name, const char* caption, bool checked, int setting)
    {
        auto* box = new KR::Checkbox(checked);
        box->SetPositionByIndex(page);
        box->m_settingId = setting;
        return Add(page, box, name, caption);
    }

    // Gives null when the page is missing, when it has no control of that name, or when the
    // control is of another type. The setters and readers below accept that null.
    template <class T>
    T* Find(MenuManager& menus, const char* path, const char* name)
    {
        MenuPage* page = menus.FindPage(path);
        return page ? dynamic_cast<T*>(page->FindControl(name)) : nullptr;
    }

    // Moves the slider without touching its range, so a range that changes has to be set up first.
    // Values outside it stop at the ends: 16 on a slider from 0 to 8 becomes 8.
    void SetSlider(KR::SliderBar* slider, int value)
    {
        if (slider)
            slider->m_value = std::clamp(value, slider->m_minimum, std::max(slider->m_minimum, slider->m_maximum));
    }

    void SetBox(KR::Checkbox* box, bool on)
    {
        if (box)
            box->SetChecked(on);
    }

    // A control that was not found reads as position 0 or as unchecked, so callers need no test of
    // their own.
    int ValueOf(const KR::SliderBar* slider) { return slider ? slider->m_value : 0; }
    bool IsChecked(const KR::Checkbox* box) { return box && box->m_checked; }
    unsigned ChosenBits(MenuManager& menus)
    {
        return IsChecked(Find<KR::Checkbox>(menus, kVideoPagePath, "bitdepth")) ? 32u : 16u;
    }
}

void BuildMousePage(MenuManager& menus)
{
    MenuPage& page = StartPage(menus, kMousePagePath, "menu_title_mouse");
    // Apply merely goes back here, because the controls below carry setting ids and take effect at
    // once.
    AddApply(page, &MenuManager::BackCallback);
    AddSlider(page, "sensitivity", "Mouse Sensitivity", 1, 50, 10, SETTING_MouseSensitivity);
    AddCheckbox(page, "smoothing", "Mouse Smoothing", g_Engine->GetAxisSmoothing(kMouseAxisY), SETTING_MouseSmoothing);
    AddCheckbox(page, "invert", "Invert Y-Axis", g_Engine->GetAxisInvert(kMouseAxisY), SETTING_MouseInvert);
}

void BuildAudioPage(MenuManager& menus)
{
    MenuPage& page = StartPage(menus, kAudioPagePath, "menu_title_sound");
    AddApply(page, &MenuManager::BackCallback);
    AddSlider(page, "sound_effects", "Sound Effects", 0, 100, VolumeToSlider(g_Engine->GetVolume(0)),
              SETTING_EffectsVolume);
    AddSlider(page, "music", "Music", 0, 100, VolumeToSlider(g_Engine->GetVolume(1)), SETTING_MusicVolume);
}

void BuildVideoPage(MenuManager& menus)
{
    VideoModeList& modes = menus.GetVideoModes();
    const Vandrel::DisplaySettings engine = *g_Engine->GetDisplaySettings();
    MenuPage& page = StartPage(menus, kVideoPagePath, "menu_title_video");
    AddApply(page, &ApplyVideoSettings);
    // Positions are indices into uniqueModes: 12 modes give 0 to 11. The size is cast to int
    // before the subtraction, so an empty list gives -1, which AddSlider turns into the single
    // position 0, instead of wrapping to a huge unsigned number.
    AddSlider(page, "resolution", "Resolution", 0, static_cast<int>(modes.uniqueModes.size()) - 1, modes.modeIndex,
              SETTING_None);
    AddCheckbox(page, "bitdepth", "32-Bit Color", engine.bpp == 32, SETTING_None);
    // Starts with the single position 0; SetupRefreshSlider then gives it the range and place for
    // the current mode.
    KR::SliderBar* refresh = AddSlider(page, "refreshrate", "Refresh Rate", 0, 0, 0, SETTING_None);
    SetupRefreshSlider(menus, refresh);
    AddSlider(page, "gamma", "Gamma", 0, 100, 50, SETTING_Gamma);
    // Qualities run from 0 to one below the number of levels.
    AddSlider(page, "aalevel", "Anti-Aliasing Level", 0, g_Engine->GetAALevels() - 1,
              static_cast<int>(engine.aaQuality), SETTING_None);
    AddSlider(page, "aflevel", "Anisotropic Filtering", 0, g_Engine->GetMaxAnisotropy(),
              static_cast<int>(engine.anisotropy), SETTING_None);

    auto* defaults = new KR::Function(&RestoreVideoDefaults, KR::FUNCTION_Confirm);
    defaults->SetPicture("menu_button_defaults_inactive");
    defaults->SetPosition(kDefaultsPosition);
    Add(page, defaults, "Restore Defaults", "Restore Defaults");

    // Built by hand rather than with AddCheckbox because it has a fixed place instead of one by
    // index. ApplyVideoSettings later reads it by name.
    auto* vsync = new KR::Checkbox(engine.vsync);
    vsync->SetPosition(kVsyncPosition);
    Add(page, vsync, "vsync", "Vertical Sync");
}

void BuildControlsPage(MenuManager& menus)
{
    MenuPage& page = StartPage(menus, kControlsPagePath, "menu_title_controls");
    AddApply(page, &MenuManager::BackCallback);

    // A lookup of this button has to use the name Cancel, although its callback restores the
    // default bindings.
    auto* cancel = new KR::Function(&RestoreControlDefaults, KR::FUNCTION_Confirm);
    cancel->SetPicture("menu_button_defaults_inactive");
    cancel->SetPosition(kDefaultsPosition);
    Add(page, cancel, "Cancel", "Cancel");

    auto* binder = new KR::Binder();
    binder->m_left = 228;
    binder->m_top = 125;
    binder->m_right = 799;
    binder->m_bottom = 600;
    Add(page, binder, "controls", "Select a control to bind.");
    binder->RefreshRows();
}

void SetupRefreshSlider(MenuManager& menus, KR::SliderBar* slider)
{
    if (!slider)
        return;
    VideoModeList& modes = menus.GetVideoModes();
    // This call fills refreshRates for the colour depth, so it must come before the size is read.
    // Five rates give positions 0 to 4; an empty list gives the single position 0, and a negative
    // index also becomes 0.
    const int index = modes.BuildRefreshRates(modes.current.bpp);
    const int last = std::max(0, static_cast<int>(modes.refreshRates.size()) - 1);
    slider->Setup(0, last, 1, std::max(0, index));
}

void RefreshVideoPage(MenuManager& menus)
{
    // Read from the saved copy rather than from the engine, since the display runs in the menu's
    // own mode while the menu is open.
    const Vandrel::DisplaySettings& saved = menus.GetVideoModes().saved;
    SetBox(Find<KR::Checkbox>(menus, kVideoPagePath, "vsync"), saved.vsync);
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "aalevel"), static_cast<int>(saved.aaQuality));
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "aflevel"), static_cast<int>(saved.anisotropy));
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "gamma"), GammaToSlider(saved.gamma));
    SetBox(Find<KR::Checkbox>(menus, kVideoPagePath, "bitdepth"), saved.bpp == 32);
}

void SyncVideoPage(MenuManager& menus)
{
    const KR::SliderBar* resolution = Find<KR::SliderBar>(menus, kVideoPagePath, "resolution");
    if (!resolution)
        return;
    // The refresh slider is set up again only when Follow reports true. Doing it on every call
    // would put the slider back to the list's index each frame and lose the position the player
    // chose.
    if (menus.GetVideoModes().Follow(resolution->m_value, ChosenBits(menus)))
        SetupRefreshSlider(menus, Find<KR::SliderBar>(menus, kVideoPagePath, "refreshrate"));
}

ControlAction ApplyVideoSettings()
{
    MenuManager& menus = *g_MenuManager;
    // Brings the mode and its refresh rates up to date first, so that the refresh position read
    // below refers to the list Apply will use.
    SyncVideoPage(menus);
    VideoModeList::Choice choice{};
    choice.vsync = IsChecked(Find<KR::Checkbox>(menus, kVideoPagePath, "vsync"));
    choice.aaQuality = ValueOf(Find<KR::SliderBar>(menus, kVideoPagePath, "aalevel"));
    choice.anisotropy = ValueOf(Find<KR::SliderBar>(menus, kVideoPagePath, "aflevel"));
    choice.refreshPosition = ValueOf(Find<KR::SliderBar>(menus, kVideoPagePath, "refreshrate"));
    choice.bits32 = IsChecked(Find<KR::Checkbox>(menus, kVideoPagePath, "bitdepth"));
    choice.gammaPosition = ValueOf(Find<KR::SliderBar>(menus, kVideoPagePath, "gamma"));
    menus.GetVideoModes().Apply(choice);
    // Comes after Apply because going back can close the menu, and closing is when the stored
    // settings reach the engine.
    menus.Back();
    return CA_Handled;
}

ControlAction RestoreVideoDefaults()
{
    MenuManager& menus = *g_MenuManager;
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "aalevel"), 0);
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "aflevel"), 0);
    SetBox(Find<KR::Checkbox>(menus, kVideoPagePath, "vsync"), false);
    SetBox(Find<KR::Checkbox>(menus, kVideoPagePath, "bitdepth"), false);
    VideoModeList& modes = menus.GetVideoModes();
    // The list is reset before the two sliders below, which take their places from it. The
    // resolution slider must move too, or the next SyncVideoPage would follow its old position
    // away from the default mode.
    modes.RestoreDefaults();
    SetupRefreshSlider(menus, Find<KR::SliderBar>(menus, kVideoPagePath, "refreshrate"));
    SetSlider(Find<KR::SliderBar>(menus, kVideoPagePath, "resolution"), modes.modeIndex);
    g_Engine->PlaySound(g_MenuThudSound, 0, nullptr);
    return CA_Handled;
}

ControlAction RestoreControlDefaults()
{
    if (auto* binder = Find<KR::Binder>(*g_MenuManager, kControlsPagePath, "controls"))
        binder->RestoreDefaults();
    g_Engine->PlaySound(g_MenuThudSound, 0, nullptr);
    return CA_Handled;
}
