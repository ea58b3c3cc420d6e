// The view frustum as six planes and the tests of boxes and spheres against it.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    // Results of the frustum tests.
    enum FrustumResult
    {
        FRUSTUM_INSIDE = 0,
        FRUSTUM_OUTSIDE = 1,
        FRUSTUM_CROSSING = 2,
    };

    // Left, right, top, bottom, near and far of the view-projection matrix m, normalised, so that
    // a . p + d is the signed distance, positive inside.
    void ExtractFrustumPlanes(D3DXPLANE planes[6], const D3DXMATRIX& m);
    int BoxInFrustum(const D3DXPLANE planes[6], const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtents);
    int SphereInFrustum(const D3DXPLANE planes[6], const D3DXVECTOR3& centre, float radius);
}
