/*
 * Centres the picture when the layout is built and tests points against button areas kept as
 * offsets from its corner.
 */
#include "menus/popups/PopupLayout.h"

#include "interface/ISprite.h"

namespace
{
    constexpr int kLeftButton[2] = {75, 225};
    constexpr int kRightButton[2] = {375, 525};
    constexpr int kButtonRows[2] = {140, 187};
}

// Sizes become floats before the subtraction, so a picture larger than the screen gets a negative
// position instead of a wrapped unsigned one.
PopupLayout::PopupLayout(Vandrel::ISprite* picture, unsigned screenWidth, unsigned screenHeight)
    : picture(picture),
      position((static_cast<float>(screenWidth) - static_cast<float>(picture->GetWidth())) / 2.0f,
               (static_cast<float>(screenHeight) - static_cast<float>(picture->GetHeight())) / 2.0f)
{
}

PopupButton PopupLayout::ButtonAt(int x, int y) const
{
    // A position of 99.5 counts as 99, putting the left button at x 174 to 324.
    const int left = static_cast<int>(position.x), top = static_cast<int>(position.y);
    if (y < top + kButtonRows[0] || y > top + kButtonRows[1])
        return POPUP_None;
    if (x >= left + kLeftButton[0] && x <= left + kLeftButton[1])
        return POPUP_Left;
    if (x >= left + kRightButton[0] && x <= left + kRightButton[1])
        return POPUP_Right;
    return POPUP_None;
}
