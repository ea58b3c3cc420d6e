// Kernel-object handles. Every object behind a HANDLE derives from KernelObject; CloseHandle
// destroys it. Handles are checked against the live set, so a stale or foreign handle gives
// ERROR_INVALID_HANDLE instead of undefined behaviour.
#pragma once

#include "platform/win32_error.h"
#include "platform/win32_types.h"

struct KernelObject
{
    virtual ~KernelObject() = default;
};

// Registers a new object and returns its handle.
HANDLE RegisterKernelObject(KernelObject* object);
// The live object of a handle, else null with ERROR_INVALID_HANDLE set.
KernelObject* LookupKernelObject(HANDLE handle);
// The same for an object of type T.
template <typename T>
T* KernelObjectOf(HANDLE handle)
{
    T* object = dynamic_cast<T*>(LookupKernelObject(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

BOOL CloseHandle(HANDLE handle);
