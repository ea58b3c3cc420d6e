/*
 * Draws random values from rand() and builds a pair of vectors perpendicular to an axis, from
 * which emission angles and directions are made. The random functions share the state of rand(),
 * so the order of calls decides what each returns.
 */
#include "particles/ParticleMath.h"

#include "platform/crt.h"

#include <algorithm>
#include <cmath>

static_assert(RAND_MAX == 32767, "the emission patterns divide rand() by 32767");

namespace Vandrel
{
    float RandomRange(float lo, float hi) { return lo + float(rand() / double(RAND_MAX)) * (hi - lo); }

    D3DXVECTOR3 RandomUnitVector()
    {
        // Equal bands of z cover equal areas of a sphere, so a uniform z with a uniform angle
        // favours no direction.
        const float z = RandomRange(-1.0f, 1.0f);
        const float t = RandomRange(-D3DX_PI, D3DX_PI);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return D3DXVECTOR3(std::cos(t) * r, std::sin(t) * r, z);
    }

    void PerpendicularBasis(const D3DXVECTOR3& given, D3DXVECTOR3& u, D3DXVECTOR3& v)
    {
        const auto build = [&u, &v](const D3DXVECTOR3& axis) {
            // Dividing by the larger of x and y, joined with z, keeps inv finite for tilted axes.
            // Axis (0, 0, 1) gives u (1, 0, 0) and v (0, 1, 0).
            const bool flat = std::fabs(axis.y) <= std::fabs(axis.x);
            const float inv = 1.0f / std::sqrt(flat ? axis.x * axis.x + axis.z * axis.z : axis.y * axis.y + axis.z * axis.z);
            u = flat ? D3DXVECTOR3(axis.z * inv, 0.0f, -axis.x * inv) : D3DXVECTOR3(0.0f, axis.z * inv, -axis.y * inv);
            D3DXVec3Cross(&v, &axis, &u);
            return std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(u.z) && std::isfinite(v.x) &&
                   std::isfinite(v.y) && std::isfinite(v.z) && inv > 0.0f;
        };
        // An axis without a direction (zero, too short, not finite) has no perpendicular: world up
        // stands in for it.
        if (!build(given))
            build(D3DXVECTOR3(0, 0, 1));
    }
}
