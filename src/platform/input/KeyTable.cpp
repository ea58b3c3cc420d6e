/*
 * Translates keys between SDL scancodes, PC scan codes, DirectInput codes and Windows virtual-key
 * codes, all from one constant table. The first lookup builds an index of two pointer arrays into
 * that table, one addressed by scancode and one by DirectInput code; after that a lookup is a
 * single array read. A scancode without a row gives a shared blank entry, while a DirectInput code
 * without one gives null, so callers must test the two results differently. Nothing changes once
 * the index is built, and the entries handed out stay valid while the program runs.
 */
#include "KeyTable.h"
#include "platform/win32_window.h"

namespace
{
    // sdl scancode, scan code, extended, DIK code, virtual key
    const KeyInfo s_keys[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false, 0x01, VK_ESCAPE},
        {SDL_SCANCODE_1, 0x02, false, 0x02, '1'},
        {SDL_SCANCODE_2, 0x03, false, 0x03, '2'},
        {SDL_SCANCODE_3, 0x04, false, 0x04, '3'},
        {SDL_SCANCODE_4, 0x05, false, 0x05, '4'},
        {SDL_SCANCODE_5, 0x06, false, 0x06, '5'},
        {SDL_SCANCODE_6, 0x07, false, 0x07, '6'},
        {SDL_SCANCODE_7, 0x08, false, 0x08, '7'},
        {SDL_SCANCODE_8, 0x09, false, 0x09, '8'},
        {SDL_SCANCODE_9, 0x0A, false, 0x0A, '9'},
        {SDL_SCANCODE_0, 0x0B, false, 0x0B, '0'},
        {SDL_SCANCODE_MINUS, 0x0C, false, 0x0C, VK_OEM_MINUS},
        {SDL_SCANCODE_EQUALS, 0x0D, false, 0x0D, VK_OEM_PLUS},
        {SDL_SCANCODE_BACKSPACE, 0x0E, false, 0x0E, VK_BACK},
        {SDL_SCANCODE_TAB, 0x0F, false, 0x0F, VK_TAB},
        {SDL_SCANCODE_Q, 0x10, false, 0x10, 'Q'},
        {SDL_SCANCODE_W, 0x11, false, 0x11, 'W'},
        {SDL_SCANCODE_E, 0x12, false, 0x12, 'E'},
        {SDL_SCANCODE_R, 0x13, false, 0x13, 'R'},
        {SDL_SCANCODE_T, 0x14, false, 0x14, 'T'},
        {SDL_SCANCODE_Y, 0x15, false, 0x15, 'Y'},
        {SDL_SCANCODE_U, 0x16, false, 0x16, 'U'},
        {SDL_SCANCODE_I, 0x17, false, 0x17, 'I'},
        {SDL_SCANCODE_O, 0x18, false, 0x18, 'O'},
        {SDL_SCANCODE_P, 0x19, false, 0x19, 'P'},
        {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, 0x1A, VK_OEM_4},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, 0x1B, VK_OEM_6},
        {SDL_SCANCODE_RETURN, 0x1C, false, 0x1C, VK_RETURN},
        {SDL_SCANCODE_LCTRL, 0x1D, false, 0x1D, VK_CONTROL},
        {SDL_SCANCODE_A, 0x1E, false, 0x1E, 'A'},
        {SDL_SCANCODE_S, 0x1F, false, 0x1F, 'S'},
        {SDL_SCANCODE_D, 0x20, false, 0x20, 'D'},
        {SDL_SCANCODE_F, 0x21, false, 0x21, 'F'},
        {SDL_SCANCODE_G, 0x22, false, 0x22, 'G'},
        {SDL_SCANCODE_H, 0x23, false, 0x23, 'H'},
        {SDL_SCANCODE_J, 0x24, false, 0x24, 'J'},
        {SDL_SCANCODE_K, 0x25, false, 0x25, 'K'},
        {SDL_SCANCODE_L, 0x26, false, 0x26, 'L'},
        {SDL_SCANCODE_SEMICOLON, 0x27, false, 0x27, VK_OEM_1},
        {SDL_SCANCODE_APOSTROPHE, 0x28, false, 0x28, VK_OEM_7},
        {SDL_SCANCODE_GRAVE, 0x29, false, 0x29, VK_OEM_3},
        {SDL_SCANCODE_LSHIFT, 0x2A, false, 0x2A, VK_SHIFT},
        {SDL_SCANCODE_BACKSLASH, 0x2B, false, 0x2B, VK_OEM_5},
        {SDL_SCANCODE_Z, 0x2C, false, 0x2C, 'Z'},
        {SDL_SCANCODE_X, 0x2D, false, 0x2D, 'X'},
        {SDL_SCANCODE_C, 0x2E, false, 0x2E, 'C'},
        {SDL_SCANCODE_V, 0x2F, false, 0x2F, 'V'},
        {SDL_SCANCODE_B, 0x30, false, 0x30, 'B'},
        {SDL_SCANCODE_N, 0x31, false, 0x31, 'N'},
        {SDL_SCANCODE_M, 0x32, false, 0x32, 'M'},
        {SDL_SCANCODE_COMMA, 0x33, false, 0x33, VK_OEM_COMMA},
        {SDL_SCANCODE_PERIOD, 0x34, false, 0x34, VK_OEM_PERIOD},
        {SDL_SCANCODE_SLASH, 0x35, false, 0x35, VK_OEM_2},
        {SDL_SCANCODE_RSHIFT, 0x36, false, 0x36, VK_SHIFT},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, 0x37, VK_MULTIPLY},
        {SDL_SCANCODE_LALT, 0x38, false, 0x38, VK_MENU},
        {SDL_SCANCODE_SPACE, 0x39, false, 0x39, VK_SPACE},
        {SDL_SCANCODE_CAPSLOCK, 0x3A, false, 0x3A, VK_CAPITAL},
        {SDL_SCANCODE_F1, 0x3B, false, 0x3B, VK_F1 + 0},
        {SDL_SCANCODE_F2, 0x3C, false, 0x3C, VK_F1 + 1},
        {SDL_SCANCODE_F3, 0x3D, false, 0x3D, VK_F1 + 2},
        {SDL_SCANCODE_F4, 0x3E, false, 0x3E, VK_F1 + 3},
        {SDL_SCANCODE_F5, 0x3F, false, 0x3F, VK_F1 + 4},
        {SDL_SCANCODE_F6, 0x40, false, 0x40, VK_F1 + 5},
        {SDL_SCANCODE_F7, 0x41, false, 0x41, VK_F1 + 6},
        {SDL_SCANCODE_F8, 0x42, false, 0x42, VK_F1 + 7},
        {SDL_SCANCODE_F9, 0x43, false, 0x43, VK_F1 + 8},
        {SDL_SCANCODE_F10, 0x44, false, 0x44, VK_F1 + 9},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, 0x45, VK_NUMLOCK},
        {SDL_SCANCODE_SCROLLLOCK, 0x46, false, 0x46, VK_SCROLL},
        {SDL_SCANCODE_KP_7, 0x47, false, 0x47, VK_NUMPAD7},
        {SDL_SCANCODE_KP_8, 0x48, false, 0x48, VK_NUMPAD8},
        {SDL_SCANCODE_KP_9, 0x49, false, 0x49, VK_NUMPAD9},
        {SDL_SCANCODE_KP_MINUS, 0x4A, false, 0x4A, VK_SUBTRACT},
        {SDL_SCANCODE_KP_4, 0x4B, false, 0x4B, VK_NUMPAD4},
        {SDL_SCANCODE_KP_5, 0x4C, false, 0x4C, VK_NUMPAD5},
        {SDL_SCANCODE_KP_6, 0x4D, false, 0x4D, VK_NUMPAD6},
        {SDL_SCANCODE_KP_PLUS, 0x4E, false, 0x4E, VK_ADD},
        {SDL_SCANCODE_KP_1, 0x4F, false, 0x4F, VK_NUMPAD1},
        {SDL_SCANCODE_KP_2, 0x50, false, 0x50, VK_NUMPAD2},
        {SDL_SCANCODE_KP_3, 0x51, false, 0x51, VK_NUMPAD3},
        {SDL_SCANCODE_KP_0, 0x52, false, 0x52, VK_NUMPAD0},
        {SDL_SCANCODE_KP_PERIOD, 0x53, false, 0x53, VK_DECIMAL},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, 0x56, VK_OEM_102},
        {SDL_SCANCODE_F11, 0x57, false, 0x57, VK_F1 + 10},
        {SDL_SCANCODE_F12, 0x58, false, 0x58, VK_F1 + 11},
        {SDL_SCANCODE_F13, 0x64, false, 0x64, VK_F13 + 0},
        {SDL_SCANCODE_F14, 0x65, false, 0x65, VK_F13 + 1},
        {SDL_SCANCODE_F15, 0x66, false, 0x66, VK_F13 + 2},
        {SDL_SCANCODE_KP_EQUALS, 0x0D, true, 0x8D, VK_OEM_NEC_EQUAL},
        {SDL_SCANCODE_AUDIOPREV, 0x10, true, 0x90, VK_MEDIA_PREV_TRACK},
        {SDL_SCANCODE_AUDIONEXT, 0x19, true, 0x99, VK_MEDIA_NEXT_TRACK},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true, 0x9C, VK_RETURN},
        {SDL_SCANCODE_RCTRL, 0x1D, true, 0x9D, VK_CONTROL},
        {SDL_SCANCODE_MUTE, 0x20, true, 0xA0, VK_VOLUME_MUTE},
        {SDL_SCANCODE_AUDIOPLAY, 0x22, true, 0xA2, VK_MEDIA_PLAY_PAUSE},
        {SDL_SCANCODE_AUDIOSTOP, 0x24, true, 0xA4, VK_MEDIA_STOP},
        {SDL_SCANCODE_VOLUMEDOWN, 0x2E, true, 0xAE, VK_VOLUME_DOWN},
        {SDL_SCANCODE_VOLUMEUP, 0x30, true, 0xB0, VK_VOLUME_UP},
        {SDL_SCANCODE_KP_DIVIDE, 0x35, true, 0xB5, VK_DIVIDE},
        {SDL_SCANCODE_PRINTSCREEN, 0x37, true, 0xB7, VK_SNAPSHOT},
        {SDL_SCANCODE_RALT, 0x38, true, 0xB8, VK_MENU},
        {SDL_SCANCODE_PAUSE, 0x45, false, 0xC5, VK_PAUSE},
        {SDL_SCANCODE_HOME, 0x47, true, 0xC7, VK_HOME},
        {SDL_SCANCODE_UP, 0x48, true, 0xC8, VK_UP},
        {SDL_SCANCODE_PAGEUP, 0x49, true, 0xC9, VK_PRIOR},
        {SDL_SCANCODE_LEFT, 0x4B, true, 0xCB, VK_LEFT},
        {SDL_SCANCODE_RIGHT, 0x4D, true, 0xCD, VK_RIGHT},
        {SDL_SCANCODE_END, 0x4F, true, 0xCF, VK_END},
        {SDL_SCANCODE_DOWN, 0x50, true, 0xD0, VK_DOWN},
        {SDL_SCANCODE_PAGEDOWN, 0x51, true, 0xD1, VK_NEXT},
        {SDL_SCANCODE_INSERT, 0x52, true, 0xD2, VK_INSERT},
        {SDL_SCANCODE_DELETE, 0x53, true, 0xD3, VK_DELETE},
        {SDL_SCANCODE_LGUI, 0x5B, true, 0xDB, VK_LWIN},
        {SDL_SCANCODE_RGUI, 0x5C, true, 0xDC, VK_RWIN},
        {SDL_SCANCODE_APPLICATION, 0x5D, true, 0xDD, VK_APPS},
        // ISO keyboards report the key left of Return as its own scancode; it is the backslash key.
        {SDL_SCANCODE_NONUSHASH, 0x2B, false, 0x2B, VK_OEM_5},
    };

    // The answer for scancodes without a row. It stands outside s_keys, so neither the index nor
    // the list from PlatformKeyTable contains it; callers recognise it by scanCode 0, which no row
    // of the table uses.
    const KeyInfo s_none = {SDL_SCANCODE_UNKNOWN, 0, false, 0, 0};

    // Holds pointers into s_keys rather than copies, so both arrays lead to the same entry
    // objects. s_keys is constant with static storage, which keeps the pointers good.
    struct Index
    {
        // Slots have to start as null, because PlatformKeyInfo takes null to mean a key without a
        // row.
        const KeyInfo* bySdl[SDL_NUM_SCANCODES] = {};
        // One slot for each value of a uint8_t, so a lookup by DirectInput code needs no range
        // check.
        const KeyInfo* byDik[256] = {};

        Index()
        {
            // Table order matters in this loop because two rows share DirectInput code 0x2B:
            // SDL_SCANCODE_BACKSLASH and, at the very end, SDL_SCANCODE_NONUSHASH.
            for (const KeyInfo& key : s_keys)
            {
                // Each scancode has one row, so nothing is overwritten here; a second row for the
                // same scancode would replace the first. The write is unchecked, so rows must use
                // scancodes below SDL_NUM_SCANCODES.
                bySdl[key.sdl] = &key;
                // The first row wins. Slot 0x2B keeps the backslash row and the later NONUSHASH
                // row is passed over, though both scancodes still find their own row through
                // bySdl. Moving NONUSHASH above the backslash row would reverse the result for
                // 0x2B.
                if (!byDik[key.dik])
                    byDik[key.dik] = &key;
            }
        }
    };

    const Index& GetIndex()
    {
        // Built on the first call, and once only even if several threads arrive together, so a
        // lookup made during another file's static initialisation also finds a filled index.
        static const Index index;
        return index;
    }
}

// Right Control, for example, gives scan code 0x1D, extended, DirectInput code 0x9D (0x1D + 0x80)
// and VK_CONTROL. Left Control has the same scan code and virtual key, so callers need the
// extended flag or the DirectInput code to tell them apart.
const KeyInfo& PlatformKeyInfo(SDL_Scancode scancode)
{
    // Keeps the array read below in bounds: SDL_NUM_SCANCODES is itself a value of the enum but
    // lies one past the last slot.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return s_none;
    const KeyInfo* key = GetIndex().bySdl[scancode];
    return key ? *key : s_none;
}

// Code 0x1C leads to Return and 0x9C to keypad Enter, although both rows carry VK_RETURN. Code 0
// gives null, since no row uses it.
const KeyInfo* PlatformKeyInfoFromDik(uint8_t dik)
{
    return GetIndex().byDik[dik];
}

// The count is written without a test, so the pointer must not be null. A caller that builds its
// own map by DirectInput code meets 0x2B twice.
const KeyInfo* PlatformKeyTable(int* count)
{
    *count = static_cast<int>(sizeof(s_keys) / sizeof(s_keys[0]));
    return s_keys;
}
