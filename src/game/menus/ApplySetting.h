// The settings that sliders and checkboxes of the menu apply at once.
#pragma once

#include "platform/String.h"

enum SettingId
{
    SETTING_None = 0,
    SETTING_EffectsVolume = 1,      // 0..100 shown, 0..255 applied
    SETTING_MusicVolume = 2,
    SETTING_MouseSensitivity = 3,   // both mouse axes
    SETTING_MouseSmoothing = 4,     // toggles the vertical mouse axis' smoothing
    SETTING_MouseInvert = 5,        // toggles the vertical mouse axis' inversion
    SETTING_Gamma = 6,              // 0..100 for gamma 0.5..3.5
};

// The mouse axes of the game input: 4 horizontal, 5 vertical.
constexpr unsigned kMouseAxisX = 4;
constexpr unsigned kMouseAxisY = 5;

// Sliders pass their value; checkboxes pass -1 (their settings toggle the engine's state).
void ApplySetting(int id, int value);

// Volume as the engine takes it (0..255) from the slider's 0..100, and back.
int SliderToVolume(int value);
int VolumeToSlider(int volume);

// Gamma from the gamma slider's 0..100, and the slider position for a gamma (nearest step).
float SliderToGamma(int value);
int GammaToSlider(float gamma);
// The console line that sets the gamma: "g_gamma " and the value as a stream prints it.
String GammaCommand(float gamma);
