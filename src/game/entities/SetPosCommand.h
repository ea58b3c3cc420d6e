// The console command "setpos x y z [yaw]": puts the player's model at (x, y, z), facing yaw
// degrees about Z (0 along +x, 90 along +y) when given, with its fall and impulse cleared. The
// chase camera follows the model on its next update. Without arguments it only says where the
// player stands and which way she faces.
#pragma once

#include "IConsoleFunc.h"

class SetPosCommand : public Vandrel::IConsoleFunc
{
public:
    static constexpr const char* kName = "setpos";
    static constexpr const char* kUsage = "usage: setpos [x y z [yaw degrees]]";

    // Writes where the player now stands to the output stream and returns nothing; or returns why
    // nothing was done.
    String Execute(String args) override;

private:
    // Writes where the player stands and her yaw to the output stream, moving nothing.
    String Report();
};
