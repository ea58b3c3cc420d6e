#include "particles/ParticlePool.h"

#include <boost/pool/pool.hpp>

#include <cstddef>
#include <new>

namespace Vandrel
{
    namespace
    {
        bool s_growthAllowed = true;

        // The blocks of records: null, as when the system has no memory left, while growth is off.
        struct BlockAllocator
        {
            typedef std::size_t size_type;
            typedef std::ptrdiff_t difference_type;
            static char* malloc(size_type bytes) { return s_growthAllowed ? new (std::nothrow) char[bytes] : nullptr; }
            static void free(char* block) { delete[] block; }
        };

        struct Pool
        {
            boost::pool<BlockAllocator> records{sizeof(Particle), 32};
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

    void ParticlePool::SetGrowthAllowed(bool allowed) { s_growthAllowed = allowed; }
}
