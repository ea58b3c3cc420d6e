// The program's allocation operators in the debug configuration: the program's heap is the run
// time's, and a release goes through the debug heap, so a block the game allocated and the engine
// deletes (console items, for one) leaves no record behind for the leak check at exit.
#ifdef _DEBUG
#include "platform/crtdbg.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}

void operator delete[](void* block) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}

void operator delete(void* block, std::size_t) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}

void operator delete[](void* block, std::size_t) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    _free_dbg(block, _NORMAL_BLOCK);
}
#endif
