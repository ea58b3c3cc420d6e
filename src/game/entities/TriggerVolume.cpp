#include "entities/TriggerVolume.h"

namespace
{
    const D3DXVECTOR3 kOrigin(0, 0, 0);
}

TriggerVolume::TriggerVolume(String model, int id) : Entity(model, id, &kOrigin, 0)
{
    if (Vandrel::IModel* m = GetModel())
        m->SetCollisionType(Vandrel::COLLISION_TRIGGER);
}
