/*
 * Turns a spawn point's type name into behaviour bits by a linear search, and the bits into a
 * model name.
 */
#include "ai/EnemyTypes.h"

#include <cstring>

namespace
{
    struct EnemyType
    {
        const char* name;
        int bits;
    };

    // Several names share one value, so the name cannot be recovered from the bits: "LightKicker"
    // and "Talmek" both give 1154 and then the model "male".
    const EnemyType kEnemyTypes[] = {
        {"MixedFighter", kBitsMixedFighter}, {"StrongKicker", kBitsStrongKicker}, {"StrongPuncher", kBitsPuncher},
        {"LightKicker", kBitsPuncher},       {"LightPuncher", kBitsPuncher},      {"MixedCombo", kBitsPuncher},
        {"KickCombo", kBitsPuncher},         {"PunchCombo", kBitsPuncher},        {"OneKicker", kBitsPuncher},
        {"OnePuncher", kBitsPuncher},        {"MixedHitter", kBitsPuncher},       {"Talmek", kBitsPuncher},
        {"Dummy", kBitsDummy},
    };
}

int BehaviourBitsForEnemyType(const String& name)
{
    for (const EnemyType& type : kEnemyTypes)
        if (std::strcmp(name.GetString(), type.name) == 0)
            return type.bits;
    return kBitsMixedFighter;
}

const char* ModelForBehaviourBits(int bits)
{
    switch (bits)
    {
    case kBitsStrongKicker:
        return "big_boss";
    case kBitsPuncher:
        return "male";
    // The mixed fighter, the dummy and any other value.
    default:
        return "grunt";
    }
}
