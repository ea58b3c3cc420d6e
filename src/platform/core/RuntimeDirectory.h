// Inside the platform layer: the directory of this user's session objects: $XDG_RUNTIME_DIR/vandrel,
// or /tmp/vandrel-<uid> where there is no runtime directory. Made on first use.
#pragma once

#include <string>

std::string PlatformRuntimeDirectory();

// The directory of the objects one running copy owns and the others look for (named mutexes and
// the sockets through which other processes reach this process's windows): one per login session
// (XDG_SESSION_ID), X display (DISPLAY) and instance scope (VANDREL_INSTANCE_SCOPE, for tests that
// must not meet each other), inside PlatformRuntimeDirectory. Made on first use.
std::string PlatformInstanceDirectory();

// The name of that directory for the given session, display and scope (each may be null or empty).
std::string PlatformInstanceScopeName(const char* session, const char* display, const char* scope);
