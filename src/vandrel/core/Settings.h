// The start-up settings records that Engine::LoadSettings fills from "vandrel.ini".
#pragma once

#include "interface/DisplaySettings.h"
#include "platform/String.h"
#include "platform/d3d9types.h"

namespace Vandrel
{
    // The members have no initialisers, so a plain local record holds indeterminate values until
    // it is filled.
    struct SoundSettings
    {
        unsigned device;
        int sfxVolume;     // 0 to 255
        int musicVolume;   // 0 to 255
    };

    struct ConsoleSettings
    {
        float heightFraction;
        int lines;
        String prompt;
        String background;
        String font;
        // Packed as 8 bits each of alpha, red, green and blue, alpha highest.
        D3DCOLOR textColour;
    };

    // Gathers the settings of the separate parts in one record.
    struct EngineSettings
    {
        unsigned adapter;
        DisplaySettings display;
        SoundSettings sound;
        ConsoleSettings console;
    };
}
