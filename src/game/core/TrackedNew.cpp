#include "core/TrackedNew.h"

#include "core/GameGlobals.h"

#include <cstdlib>
#include <new>

void* TrackedNew(std::size_t size, const char* file, int line)
{
    // Before the engine is bound (static objects of the library) the run-time heap serves, which
    // is the heap the engine's operations use.
    if (!g_Engine)
    {
        void* block = std::malloc(size ? size : 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
#ifdef _DEBUG
    return g_Engine->AllocDbg(size, file, line);
#else
    return g_Engine->Alloc(size);
#endif
}

void* operator new(std::size_t size, const char* file, int line)
{
    return TrackedNew(size, file, line);
}

void* operator new[](std::size_t size, const char* file, int line)
{
    return TrackedNew(size, file, line);
}

void operator delete(void* block, const char*, int) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, const char*, int) noexcept
{
    ::operator delete[](block);
}
