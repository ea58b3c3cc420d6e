#include "platform/dxerr.h"

#include <cstdio>

namespace
{
    struct ResultText
    {
        HRESULT result;
        const char* name;
        const char* description;
    };

    const ResultText kResults[] = {
        {S_OK, "S_OK", "The function completed successfully"},
        {S_FALSE, "S_FALSE", "Call successful"},
        {E_FAIL, "E_FAIL", "An undetermined error occurred"},
        {E_NOTIMPL, "E_NOTIMPL", "The function called is not supported at this time"},
        {E_NOINTERFACE, "E_NOINTERFACE", "The requested COM interface is not available"},
        {E_POINTER, "E_POINTER", "Invalid pointer"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory"},
        {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function"},
    };
}

const char* DXGetErrorString9A(HRESULT result)
{
    for (const ResultText& entry : kResults)
        if (entry.result == result)
            return entry.name;
    return "Unknown";
}

const char* DXGetErrorDescription9A(HRESULT result)
{
    for (const ResultText& entry : kResults)
        if (entry.result == result)
            return entry.description;
    return "n/a";
}
