// The program entry: one running copy, the program's directory as the working directory, both
// standard streams into the log, then one Engine for the life of the run.
#pragma once

#include "platform/win32_types.h"

namespace Vandrel
{
    // The directory part of the program path (everything up to its last separator) in narrow
    // text; false when the path names no directory or the text does not fit in size bytes.
    bool ProgramDirectory(const wchar_t* programPath, char* out, int size);
}

// 0 after a normal quit and for a second copy, 1 when the start-up or the run loop failed.
int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
