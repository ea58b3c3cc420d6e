// The text of the default controls, combos and tips shown on the "Change Account" page.
#pragma once

// 32 lines, each ended by a line break.
extern const char* const g_ControlsHelpText;
