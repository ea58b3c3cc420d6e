// The four pages under "root->settings": controls (the key binder), video, audio and mouse. The
// audio and mouse settings and the gamma apply at once; the other video settings are collected in
// the menu manager's video-mode list and reach the engine when the menu closes.
#pragma once

#include "menus/controls/ControlAction.h"

class MenuManager;
namespace KR
{
    struct SliderBar;
}

// Page paths.
extern const char* const kControlsPagePath;
extern const char* const kVideoPagePath;
extern const char* const kAudioPagePath;
extern const char* const kMousePagePath;

// The page builders, run once by the menu manager after the root and settings pages.
void BuildControlsPage(MenuManager& menus);
void BuildVideoPage(MenuManager& menus);
void BuildAudioPage(MenuManager& menus);
void BuildMousePage(MenuManager& menus);

// On opening the menu: the video page's controls from the saved settings (the resolution and
// refresh sliders keep their places).
void RefreshVideoPage(MenuManager& menus);
// Every menu frame: the current mode follows the resolution slider and the colour depth box.
void SyncVideoPage(MenuManager& menus);
// The refresh slider's range and place for the current mode.
void SetupRefreshSlider(MenuManager& menus, KR::SliderBar* slider);

// Button callbacks.
ControlAction ApplyVideoSettings();
ControlAction RestoreVideoDefaults();
ControlAction RestoreControlDefaults();
