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
        const float z = RandomRange(-1.0f, 1.0f);
        const float t = RandomRange(-D3DX_PI, D3DX_PI);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return D3DXVECTOR3(std::cos(t) * r, std::sin(t) * r, z);
    }

    void PerpendicularBasis(const D3DXVECTOR3& axis, D3DXVECTOR3& u, D3DXVECTOR3& v)
    {
        if (std::fabs(axis.y) <= std::fabs(axis.x))
        {
            const float inv = 1.0f / std::sqrt(axis.x * axis.x + axis.z * axis.z);
            u = D3DXVECTOR3(axis.z * inv, 0.0f, -axis.x * inv);
        }
        else
        {
            const float inv = 1.0f / std::sqrt(axis.y * axis.y + axis.z * axis.z);
            u = D3DXVECTOR3(0.0f, axis.z * inv, -axis.y * inv);
        }
        D3DXVec3Cross(&v, &axis, &u);
    }
}
