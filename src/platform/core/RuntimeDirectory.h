// Inside the platform layer: the directory of this user's session objects (named mutexes and the
// sockets through which other processes reach this process's windows): $XDG_RUNTIME_DIR/vandrel,
// or /tmp/vandrel-<uid> where there is no runtime directory. Made on first use.
#pragma once

#include <string>

std::string PlatformRuntimeDirectory();
