// Inside the platform layer: the keyboard's keys: for each SDL scancode the PC set-1 scan code with its extended (E0) flag,
// the DirectInput key code and the Windows virtual-key code. Window messages carry the scan code
// and the extended flag in lParam and the virtual-key code in wParam; DirectInput reports the key
// code, which is the scan code with 0x80 added for extended keys (except Num Lock 0x45 and Pause
// 0xC5, which the keyboard reports the other way round).
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

struct KeyInfo
{
    SDL_Scancode sdl;
    uint8_t scanCode;     // set-1 make code, 0 for a key without one
    bool extended;        // sent with the E0 prefix
    uint8_t dik;          // DirectInput key code (DIK_*)
    uint8_t virtualKey;   // Windows virtual-key code (generic VK_SHIFT etc. for the modifiers)
};

// The entry of a key; an entry with scanCode 0 for keys the table does not hold.
const KeyInfo& PlatformKeyInfo(SDL_Scancode scancode);
// The entry for a DirectInput key code, null when no key has it.
const KeyInfo* PlatformKeyInfoFromDik(uint8_t dik);
// Every entry, in table order.
const KeyInfo* PlatformKeyTable(int* count);
