// The player's side of a fight as the tests play it: the moves as keys and buttons, and what
// the log says of the blows that landed.
#pragma once

#include <set>
#include <string>

namespace Played
{
    // A move as one xdotool run, so the steps of a command motion keep within its window on a
    // loaded machine. Buttons: 1 punch, 3 kick; s down, d right (the player faces the fighter).
    struct Move
    {
        const char* name;
        const char* keys;
    };
    extern const Move kMoves[5];

    // What the player's landed blows in the log from a point on came to.
    struct Blows
    {
        std::set<std::string> attacks;
        std::set<std::string> completed;   // motions entered
        int longestCombo = 0;
    };
    Blows PlayersBlows(const std::string& log, size_t from);
}
