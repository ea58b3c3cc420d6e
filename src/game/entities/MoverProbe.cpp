/*
 * Box traces for movers: one looks for a solid model just above a mover, the other moves an entity
 * only as far as its way is free. Without a model, both leave everything as it is.
 */
#include "entities/MoverProbe.h"

#include "core/GameGlobals.h"
#include "entities/Entity.h"

#include "interface/IModel.h"
#include "interface/TraceResult.h"

bool IsSolid(Vandrel::IModel* model)
{
    return model && model->GetCollisionType() == Vandrel::COLLISION_SOLID;
}

bool SomethingStandsOn(Entity* mover)
{
    Vandrel::IModel* model = mover->GetModel();
    if (!model)
        return false;
    D3DXVECTOR3 extents = *model->GetExtents();
    // Shrinks a copy, so the model keeps its own box and a neighbour flush with the mover's sides
    // is not taken for a load.
    extents.x -= 1.0f;
    extents.y -= 1.0f;
    const D3DXVECTOR3 move(0, 0, 20);
    const unsigned id = unsigned(model->GetId());
    Vandrel::TraceResult result{};
    g_Engine->Trace(&result, model->GetPosition(), &extents, &move, id, id);
    for (Vandrel::IModel* hit : result.hits)
        if (IsSolid(hit))
            return true;
    return false;
}

void MoveFreely(Entity* entity, const D3DXVECTOR3& move)
{
    Vandrel::IModel* model = entity->GetModel();
    if (!model)
        return;
    const unsigned id = unsigned(model->GetId());
    Vandrel::TraceResult way{};
    g_Engine->Trace(&way, &entity->m_position, model->GetExtents(), &move, id, id);
    if (way.kind == Vandrel::TRACE_ALLSOLID)
        return;
    // A move of 20 with a fraction of 0.25 shifts the entity by 5.
    entity->m_position += move * way.fraction;
    entity->SyncToModel();
}
