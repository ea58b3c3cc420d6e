// The engine's heap, as IEngine hands it to the game: the C run-time heap, with exhaustion raised
// as std::bad_alloc whose text is "Out of memory!". The debug configuration allocates from the
// run time's debug heap (platform/crtdbg.h), each block recorded with the file and line given (none
// for null), so that the leak check at exit names where a block that was never freed came from;
// the release configuration ignores them.
#pragma once

#include <cstddef>

namespace Vandrel
{
    void* EngineAlloc(size_t size, const char* file = nullptr, int line = 0);
    // Size 0 releases the block and gives null without raising.
    void* EngineRealloc(void* block, size_t size, const char* file = nullptr, int line = 0);
    void EngineFree(void* block);
}
