// A button that leads to another page.
#pragma once

#include "menus/controls/Control.h"

namespace KR
{
    struct Link : Control
    {
        Link();
        ControlAction HandleEvent(const InputMessage* message) override;

        // A link's answer: follow it on a left-button release or Enter, else handled.
        static ControlAction Answer(const InputMessage* message);

        // The target page by path (its key is filled in when the page is looked up).
        PageLink m_link;
    };
}
