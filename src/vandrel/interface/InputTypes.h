// The input records that cross between the engine and the game.
#pragma once

#include "platform/String.h"
#include "platform/win32_types.h"

#include <iomanip>
#include <ostream>

// An input device as the engine lists it.
struct InputDeviceInfo
{
    GUID instance;
    DWORD type;
    String name;
};

// Object types of devices and actions.
enum InputObjectType
{
    INPUT_RELATIVE_AXIS = 1,
    INPUT_ABSOLUTE_AXIS = 2,
    INPUT_PUSH_BUTTON = 4,
    INPUT_TOGGLE_BUTTON = 8,
    INPUT_POV = 16,
};

// A key, button or axis of a device: its type, its offset in the device's data (the key code for
// keyboards) and its name.
struct InputObjectInfo
{
    DWORD type;
    DWORD object;
    String name;
};

// A window message as the main window received it.
struct InputMessage
{
    UINT message;
    UINT wParam;
    LONG lParam;
};
static_assert(sizeof(InputMessage) == 12);

// A bound action and its value.
struct InputEvent
{
    unsigned action;
    int value;
};
static_assert(sizeof(InputEvent) == 8);

// Receives the next pressed object after a capture; both records are valid only during the call.
typedef void (*InputCaptureCallback)(const InputDeviceInfo* device, const InputObjectInfo* object, void* user);

// Registry form: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, lower case; the stream's format is kept.
inline std::ostream& operator<<(std::ostream& os, const GUID& guid)
{
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize width = os.width();
    const char fill = os.fill();
    os << std::hex << std::nouppercase << std::setfill('0') << '{' << std::setw(8) << guid.Data1 << '-' << std::setw(4)
       << guid.Data2 << '-' << std::setw(4) << guid.Data3 << '-';
    for (int i = 0; i < 8; ++i)
    {
        if (i == 2)
            os << '-';
        os << std::setw(2) << static_cast<unsigned>(guid.Data4[i]);
    }
    os << '}';
    os.flags(flags);
    os.width(width);
    os.fill(fill);
    return os;
}
