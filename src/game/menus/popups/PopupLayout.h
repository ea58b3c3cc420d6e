// Where a popup sits and which of its two buttons a point is on. A popup picture is centred on a
// screen; its buttons are whole-pixel areas relative to the whole part of its position, borders
// included.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct ISprite;
}

enum PopupButton
{
    POPUP_None = 0,
    POPUP_Left = 1,    // accept
    POPUP_Right = 2,   // back
};

struct PopupLayout
{
    PopupLayout(Vandrel::ISprite* picture, unsigned screenWidth, unsigned screenHeight);
    PopupButton ButtonAt(int x, int y) const;

    Vandrel::ISprite* picture;
    D3DXVECTOR2 position;
};
