// A function button that can be hidden: hidden, it answers nothing and is not drawn.
#pragma once

#include "menus/controls/Function.h"

namespace KR
{
    struct HiddenFunction : Function
    {
        HiddenFunction(bool visible, Callback callback);
        ControlAction HandleEvent(const InputMessage* message) override;

        bool m_visible;
    };
}
