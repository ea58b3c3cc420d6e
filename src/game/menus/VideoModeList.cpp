/*
 * Gathers the adapter's display modes once and then keeps two settings records: current follows
 * the page's choices, while saved changes here only through Apply and RestoreDefaults. The
 * constructor fills the full mode list, the distinct sizes and both records. After that Follow
 * moves current and rebuilds the rates, which RefreshAt, and through it Apply, looks up by slider
 * position.
 */
#include "menus/VideoModeList.h"

#include "core/GameGlobals.h"
#include "menus/ApplySetting.h"

namespace
{
    bool SameSize(const Vandrel::DisplayMode& mode, unsigned width, unsigned height)
    {
        return mode.width == width && mode.height == height;
    }
}

VideoModeList::VideoModeList() : saved(), current(), modeIndex(0)
{
    const int count = g_Engine->GetDisplayModeCount();
    for (int i = 0; i < count; ++i)
    {
        Vandrel::DisplayMode mode{};
        g_Engine->GetDisplayMode(i, &mode);
        allModes.push_back(mode);
    }
    for (const Vandrel::DisplayMode& mode : allModes)
    {
        // The first mode listed for a size stands for it: 800 x 600 at 60 Hz and then at 75 Hz
        // leaves one entry, the 60 Hz one.
        bool known = false;
        for (const Vandrel::DisplayMode& unique : uniqueModes)
            known = known || SameSize(unique, mode.width, mode.height);
        if (!known)
            uniqueModes.push_back(mode);
    }
    current = *g_Engine->GetDisplaySettings();
    saved = current;
    modeIndex = FindMode(current.width, current.height);
}

// Unlike Follow, this also takes the listed mode's own rate and depth. An index out of range
// changes nothing.
void VideoModeList::SelectMode(int index)
{
    if (index < 0 || index >= static_cast<int>(uniqueModes.size()))
        return;
    const Vandrel::DisplayMode& mode = uniqueModes[index];
    current.width = mode.width;
    current.height = mode.height;
    current.refreshRate = mode.refreshRate;
    current.bpp = mode.bpp;
}

int VideoModeList::BuildRefreshRates(unsigned bpp)
{
    refreshRates.clear();
    for (const Vandrel::DisplayMode& mode : allModes)
        if (SameSize(mode, current.width, current.height) && mode.bpp == bpp)
            refreshRates.push_back(mode.refreshRate);
    // Reported apart from position 0, so that Follow does not index an empty list.
    if (refreshRates.empty())
        return -1;
    for (size_t i = 0; i < refreshRates.size(); ++i)
        if (refreshRates[i] == current.refreshRate)
            return static_cast<int>(i);
    return 0;
}

bool VideoModeList::Follow(int index, unsigned bpp)
{
    if (index < 0 || index >= static_cast<int>(uniqueModes.size()))
        return false;
    const Vandrel::DisplayMode& mode = uniqueModes[index];
    if (SameSize(mode, current.width, current.height) && current.bpp == bpp)
        return false;
    // Only the size and the depth decide: the first listed mode of a size is often the 16-bit
    // one at its lowest rate, which would change the user's rate behind their back.
    modeIndex = index;
    current.width = mode.width;
    current.height = mode.height;
    current.bpp = bpp;
    const int rate = BuildRefreshRates(bpp);
    // With current at 60 Hz and a new size offering 75 and 85, BuildRefreshRates falls back to 0
    // and the rate becomes 75. Without any rates the old one stays.
    if (rate >= 0)
        current.refreshRate = refreshRates[rate];
    return true;
}

unsigned VideoModeList::RefreshAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(refreshRates.size()))
        return current.refreshRate;
    return refreshRates[position];
}

int VideoModeList::FindMode(unsigned width, unsigned height) const
{
    for (size_t i = 0; i < uniqueModes.size(); ++i)
        if (SameSize(uniqueModes[i], width, height))
            return static_cast<int>(i);
    return 0;
}

void VideoModeList::Apply(const Choice& choice)
{
    saved.vsync = choice.vsync;
    // A negative choice becomes 0 first, because converting -1 to unsigned would give a huge
    // value.
    saved.aaQuality = choice.aaQuality < 0 ? 0u : static_cast<unsigned>(choice.aaQuality);
    saved.anisotropy = choice.anisotropy < 0 ? 0u : static_cast<unsigned>(choice.anisotropy);
    saved.width = current.width;
    saved.height = current.height;
    // The position counts within the list from the last BuildRefreshRates call.
    saved.refreshRate = RefreshAt(choice.refreshPosition);
    saved.bpp = choice.bits32 ? 32u : 16u;
    saved.gamma = SliderToGamma(choice.gammaPosition);
}

void VideoModeList::RestoreDefaults()
{
    // Read before saved is overwritten below, otherwise the user's gamma would be lost.
    const float gamma = saved.gamma;
    Vandrel::DisplaySettings defaults{};
    defaults.width = 800;
    defaults.height = 600;
    defaults.refreshRate = 60;
    defaults.bpp = 16;
    defaults.gamma = gamma;
    defaults.aaQuality = 0;
    defaults.anisotropy = 0;
    defaults.windowed = true;
    defaults.vsync = false;
    current = defaults;
    saved = defaults;
    modeIndex = FindMode(800, 600);
}
