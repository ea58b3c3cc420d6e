// A checkbox: a left-button release toggles its picture; every message that reaches it applies
// its setting (the checkbox settings toggle the engine's state themselves).
#pragma once

#include "menus/controls/Control.h"

namespace KR
{
    struct Checkbox : Control
    {
        explicit Checkbox(bool checked);
        ControlAction HandleEvent(const InputMessage* message) override;
        void SetChecked(bool on);

        bool m_checked;
    };
}
