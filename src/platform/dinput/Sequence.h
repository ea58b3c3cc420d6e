// The one sequence counter every input device numbers its data from.
#pragma once

#include "platform/win32_types.h"

namespace dinput
{
    // Takes the next number.
    DWORD NextSequence();
    // The number the next datum will get, without taking it.
    DWORD PendingSequence();
}
