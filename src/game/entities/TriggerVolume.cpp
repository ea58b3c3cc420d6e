/*
 * Marks the model as a trigger once the entity is built.
 */
#include "entities/TriggerVolume.h"

#include "core/Vectors.h"

TriggerVolume::TriggerVolume(String model, int id) : Entity(model, id, &kOrigin, 0)
{
    if (Vandrel::IModel* m = GetModel())
        m->SetCollisionType(Vandrel::COLLISION_TRIGGER);
}
