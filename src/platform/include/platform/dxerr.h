// Name and description of a graphics result code.
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

const char* DXGetErrorString9A(HRESULT result);
const char* DXGetErrorDescription9A(HRESULT result);

#pragma GCC visibility pop
