// The receiver of each step's game input (the player's character).
#pragma once

#include "core/InputFlags.h"

struct GameInputHandler
{
    virtual void HandleInput(InputFlags flags, int mouseX, int mouseY) = 0;

protected:
    ~GameInputHandler() = default;
};
