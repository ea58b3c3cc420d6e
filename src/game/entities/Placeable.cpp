/*
 * Fits the box of a decoration's model to its meshes once, on construction.
 */
#include "entities/Placeable.h"

Placeable::Placeable(String model, int id, const D3DXVECTOR3* origin, float angle)
    : Entity(model, id, origin, angle)
{
    if (Vandrel::IModel* m = GetModel())
        m->FitExtentsToMesh();
}
