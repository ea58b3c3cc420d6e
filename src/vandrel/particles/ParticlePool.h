// The one pool of particle records shared by every particle system: blocks of 32 records at first,
// doubling each time the pool grows; memory is kept until the program ends.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct Particle
    {
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        float birthTime;
        Particle* next;
    };

    class ParticlePool
    {
    public:
        // A record from the pool, or null when the pool cannot grow.
        static Particle* Allocate();
        // Gives a whole list (linked by next) back to the pool.
        static void ReleaseList(Particle* first);
        // Records handed out and not yet given back, over all systems.
        static unsigned InUse();
        // Whether the pool may take more memory when its records run out (the tests' way to an
        // exhausted pool).
        static void SetGrowthAllowed(bool allowed);
    };
}
