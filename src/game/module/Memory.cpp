// The library's global allocation and release operators: every allocation of the library lives
// on the engine's heap, so either side may release what the other made. They bind only inside
// this library; the program keeps the ordinary ones.
#include "core/GameGlobals.h"
#include "core/TrackedNew.h"
#include "platform/crtdbg.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (!g_Engine)
        return TrackedNew(size, nullptr, 0);
    return g_Engine->Alloc(size);
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept
{
    if (!block)
        return;
    // The engine's heap is the run time's: blocks from before the binding or after the engine
    // ended release the same way (through the debug heap, which drops their records, in the debug
    // configuration).
    if (g_Engine)
        g_Engine->Free(block);
    else
#ifdef _DEBUG
        _free_dbg(block, _NORMAL_BLOCK);
#else
        std::free(block);
#endif
}

void operator delete[](void* block) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}
