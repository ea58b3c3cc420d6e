// The settings the drop-down console is built with.
#pragma once

#include "platform/String.h"
#include "platform/d3d9types.h"

namespace Vandrel
{
    struct ConsoleSettings
    {
        float heightFraction;   // of the screen, when open
        int lines;              // text rows kept for scroll-back
        String prompt;
        String background;      // picture behind the text
        String font;            // font file
        D3DCOLOR colour;        // of the text and the cursor
    };
}
