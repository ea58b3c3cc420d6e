// The game's numbered input actions and its mask of held controls.
#pragma once

#include <cstdint>

enum GameAction : unsigned
{
    ACTION_UP = 0,
    ACTION_DOWN = 1,
    ACTION_LEFT = 2,
    ACTION_RIGHT = 3,
    ACTION_MOUSE_X = 4,
    ACTION_MOUSE_Y = 5,
    ACTION_JUMP = 6,
    ACTION_PUNCH = 7,
    ACTION_KICK = 8,
    ACTION_CHAR = 9,
    ACTION_SELECTAI = 10,
    ACTION_UNSELECTAI = 11,
    ACTION_TOGGLEDIAG = 12,
    ACTION_PAD_X = 13,
    ACTION_PAD_Y = 14,
    ACTION_STRAFE = 15,
    ACTION_COUNT = 16,
};

// Names of the actions as the key binder shows them, by action number.
extern const char* const g_ActionNames[ACTION_COUNT];

// At most one of the eight direction bits (the low byte) is set at a time.
enum InputFlags : uint32_t
{
    INPUT_UP = 0x0001,
    INPUT_DOWN = 0x0002,
    INPUT_LEFT = 0x0004,
    INPUT_RIGHT = 0x0008,
    INPUT_UPLEFT = 0x0010,
    INPUT_UPRIGHT = 0x0020,
    INPUT_DOWNLEFT = 0x0040,
    INPUT_DOWNRIGHT = 0x0080,
    INPUT_PUNCH = 0x0100,
    INPUT_KICK = 0x0200,
    INPUT_JUMP = 0x0400,
    INPUT_STRAFE = 0x8000,
};

constexpr uint32_t INPUT_DIRECTIONS = 0xFF;
constexpr uint32_t INPUT_UPISH = INPUT_UP | INPUT_UPLEFT | INPUT_UPRIGHT;
constexpr uint32_t INPUT_DOWNISH = INPUT_DOWN | INPUT_DOWNLEFT | INPUT_DOWNRIGHT;
constexpr uint32_t INPUT_LEFTISH = INPUT_LEFT | INPUT_UPLEFT | INPUT_DOWNLEFT;
constexpr uint32_t INPUT_RIGHTISH = INPUT_RIGHT | INPUT_UPRIGHT | INPUT_DOWNRIGHT;
