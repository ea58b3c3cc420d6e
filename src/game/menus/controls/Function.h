// A button that runs a function: at once, or after the confirm or the name-entry popup.
#pragma once

#include "menus/controls/Control.h"

namespace KR
{
    // Every callback of the game answers CA_Handled.
    typedef ControlAction (*Callback)();

    enum FunctionMode
    {
        FUNCTION_Run = 0,        // the callback runs at the click
        FUNCTION_Confirm = 1,    // the confirm popup first
        FUNCTION_NameFirst = 2,  // the name-entry popup first
    };

    struct Function : Control
    {
        Function(Callback callback, int mode);
        ControlAction HandleEvent(const InputMessage* message) override;

        // What a function button answers to a message, for the kinds that act as one.
        static ControlAction Answer(const InputMessage* message, Callback callback, int mode);

        Callback m_callback;
        int m_mode;
    };
}
