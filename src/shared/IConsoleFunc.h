// A console function: the console runs it with the text that follows its name on the line.
#pragma once

#include "platform/String.h"

namespace Vandrel
{
    struct IConsoleFunc
    {
        // The result is printed when it is not empty.
        virtual String Execute(String args) = 0;
        virtual ~IConsoleFunc() {}
    };
}
