// The enemy types a spawn point names, their behaviour bits and the model for the bits. The bits
// also choose a fighter's character profile; 0 is the training dummy.
#pragma once

#include "platform/String.h"

constexpr int kBitsMixedFighter = 2192;
constexpr int kBitsStrongKicker = 1153;
constexpr int kBitsPuncher = 1154;
constexpr int kBitsDummy = 0;

// "MixedFighter" and any name not known give kBitsMixedFighter (names match with case).
int BehaviourBitsForEnemyType(const String& name);
const char* ModelForBehaviourBits(int bits);
