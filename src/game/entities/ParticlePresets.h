// The game's particle parameter blocks by preset number (0 to 5; any other leaves every count and
// time 0), on a texture.
#pragma once

#include "interface/IParticleSystem.h"

Vandrel::ParticleParams MakeParticleParams(int preset, String texture);
// The blank block every effect starts from: mode 0, counts, times, sizes and spread 0, wind and fade
// flags set, no looping, white, zero vectors, the texture, bounds radius -1.
Vandrel::ParticleParams BlankParticleParams(String texture);
