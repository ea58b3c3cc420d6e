// How a character is moving, as the physics world leaves it after each step.
#pragma once

enum MoveState
{
    MS_Ground = 0,
    MS_Falling = 1,
    MS_Rising = 2,
    MS_Jump = 3,
};
