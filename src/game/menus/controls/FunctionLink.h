// A button that acts either as a function button or as a link, as the menu sets it.
#pragma once

#include "menus/controls/Function.h"

namespace KR
{
    struct FunctionLink : Control
    {
        FunctionLink(bool actsAsFunction, Callback callback, int mode);
        ControlAction HandleEvent(const InputMessage* message) override;

        bool m_actsAsFunction;
        Callback m_callback;
        int m_mode;
        PageLink m_link;
    };
}
