/*
 * Checks the two lookups that lead from an enemy type's name to its behaviour bits and from those
 * bits to a model name.
 */
#include "ai/EnemyTypes.h"

#include <gtest/gtest.h>

#include <string>

TEST(EnemyTypesTest, EachEnemyTypeGivesItsBitsAndTheBitsGiveTheModel)
{
    // Names are case-sensitive: "Dummy" gives 0, but "dummy", like an empty or unknown name, falls
    // back to 2192.
    const struct
    {
        const char* name;
        int bits;
        const char* model;
    } cases[] = {
        {"MixedFighter", 2192, "grunt"},  {"StrongKicker", 1153, "big_boss"}, {"StrongPuncher", 1154, "male"},
        {"LightKicker", 1154, "male"},    {"LightPuncher", 1154, "male"},     {"MixedCombo", 1154, "male"},
        {"KickCombo", 1154, "male"},      {"PunchCombo", 1154, "male"},       {"OneKicker", 1154, "male"},
        {"OnePuncher", 1154, "male"},     {"MixedHitter", 1154, "male"},      {"Talmek", 1154, "male"},
        {"Dummy", 0, "grunt"},            {"dummy", 2192, "grunt"},           {"", 2192, "grunt"},
        {"Wizard", 2192, "grunt"},
    };
    for (const auto& c : cases)
    {
        const int bits = BehaviourBitsForEnemyType(c.name);
        EXPECT_EQ(bits, c.bits) << c.name;
        EXPECT_EQ(std::string(ModelForBehaviourBits(bits)), c.model) << c.name;
    }
    // Bits that no name in the table produces also give the default model.
    EXPECT_EQ(std::string(ModelForBehaviourBits(7)), "grunt");
}
