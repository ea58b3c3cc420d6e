// The frustum planes of a view and projection, and boxes and spheres tested against them.
#include "scene/Frustum.h"

#include <gtest/gtest.h>

using namespace Vandrel;

namespace
{
    // Eye at the origin looking along +x, z up, 90 degrees, square, near 4, far 6000.
    void Planes(D3DXPLANE planes[6])
    {
        D3DXMATRIX view, projection, vp;
        const D3DXVECTOR3 eye(0, 0, 0), at(1, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtRH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovRH(&projection, 1.5707964f, 1.0f, 4.0f, 6000.0f);
        D3DXMatrixMultiply(&vp, &view, &projection);
        ExtractFrustumPlanes(planes, vp);
    }
}

TEST(Frustum, PlanesAreNormalisedAndPointInwards)
{
    D3DXPLANE planes[6];
    Planes(planes);
    for (const D3DXPLANE& p : planes)
    {
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
        // A point in the middle of the view is inside every plane.
        EXPECT_GT(p.a * 100 + p.d, 0.0f);
    }
    // Near and far are the distances 4 and 6000 along the view.
    EXPECT_NEAR(planes[4].a * 4 + planes[4].d, 0.0f, 1e-3f);
    EXPECT_NEAR(planes[5].a * 6000 + planes[5].d, 0.0f, 0.5f);
    // The left plane of a 90 degree view is the diagonal y = x.
    EXPECT_NEAR(planes[0].a * 100 + planes[0].b * 100 + planes[0].d, 0.0f, 1e-3f);
}

TEST(Frustum, BoxesAndSpheresAreInsideOutsideOrCrossing)
{
    D3DXPLANE planes[6];
    Planes(planes);
    const struct
    {
        const char* what;
        D3DXVECTOR3 centre, halfExtents;
        int box, sphere;   // sphere of radius halfExtents.x
    } cases[] = {
        {"ahead", {100, 0, 0}, {10, 10, 10}, FRUSTUM_INSIDE, FRUSTUM_INSIDE},
        {"behind", {-100, 0, 0}, {10, 10, 10}, FRUSTUM_OUTSIDE, FRUSTUM_OUTSIDE},
        {"across the left edge", {100, 100, 0}, {10, 10, 10}, FRUSTUM_CROSSING, FRUSTUM_CROSSING},
        {"wide across the view", {100, 0, 0}, {10, 500, 10}, FRUSTUM_CROSSING, FRUSTUM_INSIDE},
        {"before the near plane", {2, 0, 0}, {1, 1, 1}, FRUSTUM_OUTSIDE, FRUSTUM_OUTSIDE},
        {"beyond the far plane", {7000, 0, 0}, {10, 10, 10}, FRUSTUM_OUTSIDE, FRUSTUM_OUTSIDE},
        {"right of the view", {100, -200, 0}, {10, 10, 10}, FRUSTUM_OUTSIDE, FRUSTUM_OUTSIDE},
        {"above the view", {100, 0, 150}, {10, 10, 10}, FRUSTUM_OUTSIDE, FRUSTUM_OUTSIDE},
        // A box's corner reaches further than a sphere of its half size.
        {"corner into the view", {100, 117, 0}, {10, 10, 10}, FRUSTUM_CROSSING, FRUSTUM_OUTSIDE},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BoxInFrustum(planes, c.centre, c.halfExtents), c.box) << c.what;
        EXPECT_EQ(SphereInFrustum(planes, c.centre, c.halfExtents.x), c.sphere) << c.what;
    }
}
