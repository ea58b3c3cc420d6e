// The standard allocation failure that the engine's memory operations raise.
#pragma once

#include <new>

namespace Vandrel
{
    class OutOfMemory : public std::bad_alloc
    {
    public:
        const char* what() const noexcept override { return "Out of memory!"; }
    };
}
