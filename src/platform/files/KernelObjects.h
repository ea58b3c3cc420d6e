// Inside the platform layer: every object behind a HANDLE derives from KernelObject. Handles are
// checked against the live set of registered objects.
#pragma once

#include "platform/win32_error.h"
#include "platform/win32_handle.h"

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
