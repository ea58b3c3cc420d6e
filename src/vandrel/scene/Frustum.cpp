/*
 * Derives six normalised planes from a view-projection matrix and sorts boxes and spheres against
 * them in one shared loop, which the two tests call with their own radius for each plane.
 */
#include "scene/Frustum.h"

#include <cmath>

namespace Vandrel
{
    namespace
    {
        D3DXPLANE Add(const D3DXPLANE& x, const D3DXPLANE& y) { return D3DXPLANE(x.a + y.a, x.b + y.b, x.c + y.c, x.d + y.d); }
        D3DXPLANE Sub(const D3DXPLANE& x, const D3DXPLANE& y) { return D3DXPLANE(x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d); }
    }

    void ExtractFrustumPlanes(D3DXPLANE planes[6], const D3DXMATRIX& m)
    {
        // Direct3D multiplies row vectors, so each clip coordinate is the point's dot product with
        // a column. The bound x >= -w thus gives col4 + col1, and near is col3 alone because clip
        // depth starts at 0.
        const D3DXPLANE col1(m._11, m._21, m._31, m._41);
        const D3DXPLANE col2(m._12, m._22, m._32, m._42);
        const D3DXPLANE col3(m._13, m._23, m._33, m._43);
        const D3DXPLANE col4(m._14, m._24, m._34, m._44);
        const D3DXPLANE raw[6] = {
            Add(col4, col1),   // left
            Sub(col4, col1),   // right
            Sub(col4, col2),   // top
            Add(col4, col2),   // bottom
            col3,              // near
            Sub(col4, col3),   // far
        };
        for (int i = 0; i < 6; ++i)
            D3DXPlaneNormalize(&planes[i], &raw[i]);
    }

    namespace
    {
        // The test of a centre against the planes with a radius per plane.
        template <typename Radius>
        int InFrustum(const D3DXPLANE planes[6], const D3DXVECTOR3& c, Radius radius)
        {
            int inside = 0;
            for (int i = 0; i < 6; ++i)
            {
                const D3DXPLANE& p = planes[i];
                const float r = radius(p);
                const float dist = p.a * c.x + p.b * c.y + p.c * c.z + p.d;
                // One plane with the whole shape behind it settles the matter. With r = 2, a
                // distance of -3 is outside, 5 counts as inside and exactly 2 leaves it crossing.
                // A shape off a frustum corner may be behind no single plane and is then reported
                // as crossing.
                if (dist < -r)
                    return FRUSTUM_OUTSIDE;
                if (dist > r)
                    ++inside;
            }
            return inside == 6 ? FRUSTUM_INSIDE : FRUSTUM_CROSSING;
        }
    }

    int BoxInFrustum(const D3DXPLANE planes[6], const D3DXVECTOR3& centre, const D3DXVECTOR3& e)
    {
        // The absolute values sum the box's reach along the plane normal, whichever corner lies
        // farthest.
        return InFrustum(planes, centre, [&](const D3DXPLANE& p) {
            return std::fabs(p.a * e.x) + std::fabs(p.b * e.y) + std::fabs(p.c * e.z);
        });
    }

    int SphereInFrustum(const D3DXPLANE planes[6], const D3DXVECTOR3& centre, float radius)
    {
        return InFrustum(planes, centre, [radius](const D3DXPLANE&) { return radius; });
    }
}
