// The console command "addxp amount": gives the level's player that much experience to spend on
// the purchase screen (a test aid, like "setpos").
#pragma once

#include "IConsoleFunc.h"

class AddXPCommand : public Vandrel::IConsoleFunc
{
public:
    static constexpr const char* kName = "addxp";
    static constexpr const char* kUsage = "usage: addxp amount (1 to 100000)";
    static constexpr unsigned kMostPerCommand = 100000;
    // The experience never grows past this, so it cannot wrap round.
    static constexpr unsigned kMostInAll = 1000000000;

    // Writes the player's experience to the output stream and returns nothing; or returns why
    // nothing was done.
    String Execute(String args) override;
};
