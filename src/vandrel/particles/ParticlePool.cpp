#include "particles/ParticlePool.h"

#include <boost/pool/pool.hpp>

#include <new>

namespace Vandrel
{
    namespace
    {
        struct Pool
        {
            boost::pool<> records{sizeof(Particle), 32};
            unsigned inUse = 0;
        };

        // Never destroyed, so systems that outlive static destruction can still give records back.
        Pool& TheParticlePool()
        {
            static Pool* pool = new Pool;
            return *pool;
        }
    }

    Particle* ParticlePool::Allocate()
    {
        Pool& pool = TheParticlePool();
        void* memory = pool.records.malloc();
        if (!memory)
            return nullptr;
        ++pool.inUse;
        return new (memory) Particle{};
    }

    void ParticlePool::ReleaseList(Particle* first)
    {
        Pool& pool = TheParticlePool();
        while (first)
        {
            Particle* next = first->next;
            pool.records.free(first);
            --pool.inUse;
            first = next;
        }
    }

    unsigned ParticlePool::InUse() { return TheParticlePool().inUse; }
}
