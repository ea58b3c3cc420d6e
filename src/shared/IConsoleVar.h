// A console variable: read as text, set from the text that follows its name on the line.
#pragma once

#include "platform/String.h"

namespace Vandrel
{
    struct IConsoleVar
    {
        virtual String Get() = 0;
        // The result is a message, printed when it is not empty.
        virtual String Set(String args) = 0;
        virtual ~IConsoleVar() {}
    };
}
