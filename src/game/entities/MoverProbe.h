// The probe by which a platform or piston looks for something standing on it before it starts.
#pragma once

class Entity;

// A box trace from the mover's position, its half extents less 1 on x and y, 20 units up, skipping
// its own id: true when it reports a model.
bool SomethingStandsOn(Entity* mover);
