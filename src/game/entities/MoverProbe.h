// The probe by which a platform or piston looks for something standing on it before it starts,
// which entities take part in a mover's riders at all, and how a mover moves what it carries.
#pragma once

#include "platform/d3dx9math.h"

class Entity;
namespace Vandrel
{
    struct IModel;
}

// A solid model (COLLISION_SOLID) rides, holds and starts movers; a trigger volume never does.
bool IsSolid(Vandrel::IModel* model);

// A box trace from the mover's position, its half extents less 1 on x and y, 20 units up, skipping
// its own id: true when it reports a solid model.
bool SomethingStandsOn(Entity* mover);

// Moves the entity's box by move as far as its way is free (a trace skipping its own id), so that
// what a mover carries or lifts is never put into a wall or a ceiling; nothing when the box is
// wholly inside a solid. Its model follows.
void MoveFreely(Entity* entity, const D3DXVECTOR3& move);
