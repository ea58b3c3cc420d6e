// The probe by which a platform or piston looks for something standing on it before it starts,
// and which entities take part in a mover's riders at all.
#pragma once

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
