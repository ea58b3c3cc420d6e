// The random numbers and the basis the emission patterns are built from. They use the run time's
// rand, whose RAND_MAX is 32767.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    // lo + rand() / 32767 x (hi - lo): both ends can come out.
    float RandomRange(float lo, float hi);
    // A direction spread evenly over the sphere; always of unit length.
    D3DXVECTOR3 RandomUnitVector();
    // Two unit vectors u and v = axis x u, perpendicular to the (unit) axis and to each other. An
    // axis with no direction (zero, not finite) is taken as world up (0, 0, 1).
    void PerpendicularBasis(const D3DXVECTOR3& axis, D3DXVECTOR3& u, D3DXVECTOR3& v);
}
