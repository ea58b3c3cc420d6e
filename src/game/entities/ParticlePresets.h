// The game's particle parameter blocks by preset number (0 to 5; any other leaves every count and
// time 0), on a texture.
#pragma once

#include "interface/IParticleSystem.h"

Vandrel::ParticleParams MakeParticleParams(int preset, String texture);
