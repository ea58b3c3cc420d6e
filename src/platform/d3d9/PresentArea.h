// Inside the Direct3D 9 layer: where Present puts the back buffer in the window.
#pragma once

namespace d3d9
{
    struct PresentArea
    {
        int x, y, width, height;
    };

    // The largest rectangle of the back buffer's proportions inside the drawable, centred: the whole
    // drawable when the proportions match (1:1 when the sizes do), bars on two sides otherwise.
    PresentArea FitBackBuffer(int backWidth, int backHeight, int drawableWidth, int drawableHeight);
}
