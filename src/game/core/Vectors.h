// The vectors the game's sources name in common.
#pragma once

#include "platform/d3dx9math.h"

// The world's origin: where an entity on a brush model of the level is made (the level places the
// model).
inline const D3DXVECTOR3 kOrigin(0.0f, 0.0f, 0.0f);
// No motion and no direction.
inline const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);
