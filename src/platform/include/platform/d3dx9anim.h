// Animation controller types that cross the engine interface.
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

// Handle of a keyed track event; 0 names none.
typedef DWORD D3DXEVENTHANDLE;

// How a keyed track change moves from the old value to the new one.
enum D3DXTRANSITION_TYPE
{
    D3DXTRANSITION_LINEAR = 0,
    D3DXTRANSITION_EASEINEASEOUT = 1,
};

#pragma GCC visibility pop
