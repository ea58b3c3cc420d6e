/*
 * Fits one rectangle into another by comparing cross products, in whole numbers throughout.
 */
#include "PresentArea.h"

namespace d3d9
{
    PresentArea FitBackBuffer(int backWidth, int backHeight, int drawableWidth, int drawableHeight)
    {
        // Leaves early on an empty size, which also keeps zero out of the divisions below.
        if (backWidth <= 0 || backHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
            return PresentArea{0, 0, drawableWidth > 0 ? drawableWidth : 0, drawableHeight > 0 ? drawableHeight : 0};
        int width = drawableWidth, height = drawableHeight;
        // 640 x 480 in 1920 x 1080: 921600 against 691200, so width is 691200 / 480 = 1440 and x
        // is 240.
        const long long across = static_cast<long long>(drawableWidth) * backHeight;
        const long long down = static_cast<long long>(drawableHeight) * backWidth;
        if (across > down)
            width = static_cast<int>(down / backHeight);   // bars left and right
        else if (across < down)
            height = static_cast<int>(across / backWidth);  // bars above and below
        return PresentArea{(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
    }
}
