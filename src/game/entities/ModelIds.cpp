/*
 * Picks a random free id by gathering the taken ones and probing onward from a random start.
 */
#include "entities/ModelIds.h"

#include "entities/Entity.h"

#include <cstdlib>
#include <unordered_set>

int AllocateModelId(int lo, int hi, const std::vector<Entity*>& entities)
{
    if (hi <= lo)
        return ModelIds::kNone;
    std::unordered_set<int> taken;
    for (Entity* entity : entities)
        if (entity->GetModel())
            taken.insert(entity->GetModel()->GetId());
    const int count = hi - lo;
    const int first = std::rand() % count;
    for (int i = 0; i < count; ++i)
    {
        // With lo 10, hi 14 and first 3 it tries 13, 10, 11, 12: each id once.
        const int id = lo + (first + i) % count;
        if (!taken.count(id))
            return id;
    }
    return ModelIds::kNone;
}
