// The colours the menus draw their pictures and text in.
#pragma once

#include "platform/d3d9types.h"

namespace MenuColour
{
    // Pictures as they are, and text.
    constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    // The selected entry of a list.
    constexpr D3DCOLOR kRed = 0xFFFF0000;
}
