// Kernel-object handles (files, mappings, finds, mutexes). CloseHandle destroys the object; a stale
// or foreign handle gives ERROR_INVALID_HANDLE instead of undefined behaviour.
#pragma once

#include "platform/win32_error.h"
#include "platform/win32_types.h"

#pragma GCC visibility push(default)

BOOL CloseHandle(HANDLE handle);

#pragma GCC visibility pop
