// The display settings the video page edits: the user's settings (applied when the menu closes),
// the settings being edited, and the adapter's modes with their distinct sizes and the refresh
// rates of the chosen size and colour depth.
#pragma once

#include "interface/DisplaySettings.h"

#include <vector>

class VideoModeList
{
public:
    // Reads the adapter's modes and the engine's current settings.
    VideoModeList();

    // Current width, height, refresh and bits = distinct mode index.
    void SelectMode(int index);
    // The rates of the current size at bits per pixel bpp, in adapter order; the index of the
    // current rate among them (the first when it is not there). No rates: -1.
    int BuildRefreshRates(unsigned bpp);
    // Follows the resolution slider (a distinct mode index) and the colour depth: when either
    // changes the current size or depth, the current mode becomes that size at that depth,
    // keeping the current refresh rate when the new size offers it, and the rates are rebuilt.
    // Returns whether anything changed (the refresh slider then needs a new range).
    bool Follow(int index, unsigned bpp);
    // The rate at a refresh slider position; the current rate when there is none there.
    unsigned RefreshAt(int position) const;
    // The index of the first distinct mode of that size (0 when none has it).
    int FindMode(unsigned width, unsigned height) const;

    // What "Apply Changes" puts into the saved settings.
    struct Choice
    {
        bool vsync;
        int aaQuality;
        int anisotropy;
        int refreshPosition;
        bool bits32;
        int gammaPosition;
    };
    void Apply(const Choice& choice);
    // The default record (800 x 600, 16 bits, 60 Hz, windowed, no antialiasing, anisotropy or
    // vertical sync; the saved gamma) becomes the current and the saved settings.
    void RestoreDefaults();

    Vandrel::DisplaySettings saved;
    Vandrel::DisplaySettings current;
    int modeIndex;
    std::vector<Vandrel::DisplayMode> allModes;
    std::vector<Vandrel::DisplayMode> uniqueModes;
    std::vector<unsigned> refreshRates;
};
