#include "menus/ApplySetting.h"

#include "core/GameGlobals.h"
#include "menus/MenuManager.h"
#include "menus/VideoModeList.h"

#include <cmath>
#include <sstream>

// Single precision throughout: 100 x 2.55 must come out as 255.
int SliderToVolume(int value)
{
    const float volume = static_cast<float>(value) * 2.55f;
    return static_cast<int>(volume);
}

int VolumeToSlider(int volume)
{
    const float value = static_cast<float>(volume) * 0.39215687f;
    return static_cast<int>(value);
}

float SliderToGamma(int value)
{
    const float steps = static_cast<float>(value) * 0.03f;
    return steps + 0.5f;
}

// Rounded to the nearest step: the gamma went through text and single precision on its way, so
// truncating would read most positions back one step low.
int GammaToSlider(float gamma)
{
    const double value = std::floor((static_cast<double>(gamma) - 0.5) * (100.0 / 3.0) + 0.5);
    if (!(value > 0.0))
        return 0;
    return value > 100.0 ? 100 : static_cast<int>(value);
}

String GammaCommand(float gamma)
{
    std::ostringstream line;
    line << "g_gamma " << gamma;
    return String(line.str());
}

void ApplySetting(int id, int value)
{
    switch (id)
    {
    case SETTING_EffectsVolume:
        g_Engine->SetVolume(SliderToVolume(value), 0);
        break;
    case SETTING_MusicVolume:
        g_Engine->SetVolume(SliderToVolume(value), 1);
        break;
    case SETTING_MouseSensitivity:
        g_Engine->SetAxisSensitivity(kMouseAxisY, static_cast<float>(value));
        g_Engine->SetAxisSensitivity(kMouseAxisX, static_cast<float>(value));
        break;
    case SETTING_MouseSmoothing:
        g_Engine->SetAxisSmoothing(kMouseAxisY, !g_Engine->GetAxisSmoothing(kMouseAxisY));
        break;
    case SETTING_MouseInvert:
        g_Engine->SetAxisInvert(kMouseAxisY, !g_Engine->GetAxisInvert(kMouseAxisY));
        break;
    case SETTING_Gamma:
    {
        const float gamma = SliderToGamma(value);
        g_Engine->ExecuteCommand(GammaCommand(gamma));
        // The gamma is applied at once, so it also belongs to the settings the menu restores
        // when it closes.
        if (g_MenuManager)
            g_MenuManager->GetVideoModes().saved.gamma = gamma;
        break;
    }
    default:
        break;
    }
}
