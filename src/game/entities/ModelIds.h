// The model id space shared by entities, characters and the engine's traces (high ends exclusive).
#pragma once

#include <vector>

class Entity;

namespace ModelIds
{
    constexpr int kCharacterFirst = 0, kCharacterEnd = 1023;
    constexpr int kTriggerFirst = 2048, kTriggerEnd = 2303;
    constexpr int kDecoration = 2304;
    constexpr int kMoverFirst = 2816, kMoverEnd = 3839;
    constexpr int kNone = -1;
}

// A random id in [lo, hi) that no listed entity's model has. When the drawn id is taken, the next
// free one after it (wrapping) is used; kNone when the whole range is taken.
int AllocateModelId(int lo, int hi, const std::vector<Entity*>& entities);
