/*
 * Runs WildcardMatch over a table of patterns and names that together pin its rules: case is
 * ignored, '*' takes a run of characters of any length, '/' included, '?' takes exactly one
 * character, and the pattern must cover the whole name.
 */
#include "filesystem/WildcardMatch.h"

#include <gtest/gtest.h>

using Vandrel::WildcardMatch;

TEST(WildcardMatch, Table)
{
    // Rows such as "*ab" against "aab" and "a*b*c" against "abcbc" fail in a matcher that does not
    // go back and let a '*' take more after a later character mismatches.
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"TEXTURES/Wall.TGA", "textures/wall.tga", true},
        {"textures/wall.*", "textures/wall.wal", true},
        {"textures/wall.*", "textures/wall.tga", true},
        {"textures/wall.*", "textures/walls.tga", false},
        {"a*", "a", true},
        {"?", "", false},
        {"?", "x", true},
        {"??", "x", false},
        {"*.x", ".x", true},
        {"*.x", "model.X", true},
        {"*.x", "model.xx", false},
        {"a*b*c", "aQbRbSc", true},
        {"a*b*c", "aQbRbS", false},
        {"a*b*c", "abcbc", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"*a", "baa", true},
        {"*a", "bab", false},
        {"*ab", "aab", true},
        {"*ab", "aba", false},
        {"maps/*.bsp", "maps/e1m1.bsp", true},
        {"maps/*.bsp", "maps/sub/x.bsp", true},
        {"*wall*", "textures/wall.tga", true},
        {"*?", "", false},
        {"**a**", "xa", true},
        {"textures/default.*", "textures/default.bmp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << '"' << c.pattern << "\" vs \"" << c.name << '"';
}
