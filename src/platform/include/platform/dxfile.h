// One data object of a .x file as the loader hands it to the user-data callbacks.
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

struct IDirectXFileData : IUnknown
{
    // With name null, *length gets the size the name needs, its terminating zero included. With a
    // buffer, *length is its size (D3DERR_INVALIDCALL-like E_INVALIDARG when too small).
    virtual HRESULT GetName(char* name, DWORD* length) = 0;
    // The object's template GUID; the pointer lives as long as the object.
    virtual HRESULT GetType(const GUID** type) = 0;
    // The object's members packed little-endian as its template lays them out (member must be null:
    // the whole object). The bytes live as long as the object.
    virtual HRESULT GetData(const char* member, DWORD* size, void** data) = 0;
};

#pragma GCC visibility pop
