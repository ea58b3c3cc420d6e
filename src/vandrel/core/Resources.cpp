/*
 * Hands the platform a table of one accelerator, with FVIRTKEY marking VK_RETURN as a virtual-key
 * code.
 */
#include "Resources.h"

#include "MainWindow.h"

void RegisterProgramResources()
{
    static const ACCEL accelerators[] = {
        {FVIRTKEY | FALT, VK_RETURN, Vandrel::MainWindow::kToggleWindowedCommand},
    };
    PlatformRegisterAcceleratorResource(IDR_ACCELERATOR, accelerators, 1);
}
