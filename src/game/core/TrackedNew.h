// Allocations of the library's own classes. The debug configuration records the source file and
// line of each with the engine (IEngine::AllocDbg); the release one allocates plainly.
//   Hud* hud = TRACKED_NEW Hud();
#pragma once

#include <cstddef>

void* operator new(std::size_t size, const char* file, int line);
void* operator new[](std::size_t size, const char* file, int line);
void operator delete(void* block, const char* file, int line) noexcept;
void operator delete[](void* block, const char* file, int line) noexcept;

// The tracked allocation itself.
void* TrackedNew(std::size_t size, const char* file, int line);

#define TRACKED_NEW new (__FILE__, __LINE__)
