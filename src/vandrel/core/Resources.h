// Resource ids of the program: the main window's icon and the accelerator table of the run loop.
#pragma once

#define IDI_VANDREL 103
#define IDR_ACCELERATOR 103

// Registers the program's resources with the platform (the accelerator table: Alt+Enter sends
// the command 0x8003 to the main window). The program entry calls it once.
void RegisterProgramResources();
