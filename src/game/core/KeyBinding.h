// One binding record of "input.ini": a device GUID and an object code (a keyboard scan code, or a
// mouse data offset: 0 X axis, 4 Y axis, 12 button 0, 13 button 1). Its text is the GUID in
// lowercase registry form, a blank and the code in decimal.
#pragma once

#include "platform/win32_types.h"

#include <string>

struct KeyBinding
{
    GUID device;
    DWORD object;

    std::string ToText() const;
    // False, and out unchanged, unless the text is one record (blanks around it allowed): a GUID of
    // exactly the registry form and a decimal code that fits 32 bits.
    static bool Parse(const std::string& text, KeyBinding& out);
};
