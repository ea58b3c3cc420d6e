// What a menu control answers to a delivered window message; the page acts on it.
#pragma once

enum ControlAction
{
    CA_None = 0,        // not for this control
    CA_Handled = 1,     // the page selects the control and clicks
    CA_FollowLink = 2,  // the page follows the control's link
    CA_Confirm = 3,     // the confirm popup opens for this control
    CA_EnterName = 4,   // the name-entry popup opens for this control
};
