/*
 * Reads one amount from the console line and adds it to the player's experience. Each refusal
 * returns its text before the experience is touched, so a failed command changes nothing.
 */
#include "menus/AddXPCommand.h"

#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

String AddXPCommand::Execute(String args)
{
    std::vector<std::string> words;
    std::istringstream line(args.ToStd());
    for (std::string word; line >> word;)
        words.push_back(word);
    if (words.size() != 1)
        return kUsage;

    const std::string& word = words[0];
    unsigned amount = 0;
    // Reading stops at the first character that is no digit, so "12x" leaves the end pointer short
    // of the word's end; a number too large for unsigned sets the error code.
    const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), amount);
    if (read.ec != std::errc() || read.ptr != word.data() + word.size() || amount == 0 || amount > kMostPerCommand)
        return String("addxp: \"" + word + "\" is not an amount; " + kUsage);

    Player* player = g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr;
    if (!player)
        return "addxp: no player";
    unsigned& xp = player->GetCombatStats().m_xp;
    // Limiting the old value first keeps the sum at 1000100000 or less, which fits a 32-bit
    // unsigned; the outer limit then cuts it to 1000000000.
    xp = std::min(kMostInAll, std::min(xp, kMostInAll) + amount);

    // To the log as well as the console, for whoever waits on it.
    std::cout << "player xp " << xp << ", " << static_cast<unsigned>(player->GetAvailableXP()) << " unspent"
              << std::endl;
    return String();
}
