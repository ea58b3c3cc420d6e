// Name and description of a graphics result code.
#pragma once

#include "platform/win32_types.h"

const char* DXGetErrorString9A(HRESULT result);
const char* DXGetErrorDescription9A(HRESULT result);
