/*
 * Holds the moves as xdotool command lines and sums up a fight by reading its log line by line
 * from an offset, gathering attack names, completed motions and the highest combo number.
 */
#include "Blows.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace Played
{
    const Move kMoves[5] = {
        {"punch", "mousedown 1 sleep 0.15 mouseup 1"},
        {"kick", "mousedown 3 sleep 0.15 mouseup 3"},
        {"combo", "mousedown 1 sleep 0.15 mouseup 1 sleep 0.15 mousedown 1 sleep 0.15 mouseup 1 sleep 0.15 "
                  "mousedown 1 sleep 0.15 mouseup 1"},
        {"reverse", "keydown s sleep 0.18 keydown d sleep 0.18 keyup s sleep 0.18 mousedown 1 sleep 0.15 mouseup 1 "
                    "keyup d"},
        {"side kick", "keydown s sleep 0.18 keydown d sleep 0.18 keyup s sleep 0.18 mousedown 3 sleep 0.15 mouseup 3 "
                      "keyup d"},
    };

    Blows PlayersBlows(const std::string& log, size_t from)
    {
        Blows blows;
        // Clamped because substr throws when the start lies beyond the end; such an offset gives
        // empty Blows.
        std::istringstream lines(log.substr(std::min(from, log.size())));
        const std::string hit = "Hit: player ", on = " on fighter, ", combo = " combo ";
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("Completed: ", 0) == 0)
                blows.completed.insert(line.substr(11));
            const size_t victim = line.find(on);
            const size_t count = line.rfind(combo);
            // A hit counts only with all three marks present, as the cuts below rely on their
            // positions.
            if (line.rfind(hit, 0) != 0 || victim == std::string::npos || count == std::string::npos)
                continue;
            // "Hit: player kick on fighter, 5 combo 2" gives "kick" and 2.
            blows.attacks.insert(line.substr(hit.size(), victim - hit.size()));
            blows.longestCombo = std::max(blows.longestCombo, std::atoi(line.c_str() + count + combo.size()));
        }
        return blows;
    }
}
