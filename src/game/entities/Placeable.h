// A static decoration ("krp_" classes): a solid mesh model whose box is fitted to its meshes.
#pragma once

#include "entities/Entity.h"

class Placeable : public Entity
{
public:
    Placeable(String model, int id, const D3DXVECTOR3* origin, float angle);
    void OnTouch(Entity*) override {}
    void Update(float) override {}
};
