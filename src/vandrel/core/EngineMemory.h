// The engine's heap, as IEngine hands it to the game: the C run-time heap, with exhaustion raised
// as std::bad_alloc whose text is "Out of memory!".
#pragma once

#include <cstddef>

namespace Vandrel
{
    void* EngineAlloc(size_t size);
    // Size 0 releases the block and gives null without raising.
    void* EngineRealloc(void* block, size_t size);
    void EngineFree(void* block);
}
