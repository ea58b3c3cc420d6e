/*
 * Turns a result code into its symbolic name or a short English description, for messages and
 * logs. Both lookups walk the same constant table from the top and return the text of the first
 * row whose code matches. A code that is not in the table gets a fixed fallback text, so the
 * result is never null. The strings are literals that live as long as the program, and callers
 * must not free them.
 */
#include "platform/dxerr.h"

#include "platform/d3d9.h"
#include "platform/d3dx9core.h"
#include "platform/dinput.h"

namespace
{
    // One row of the table. Name and description sit together, so the two lookups cannot disagree
    // about which codes are known.
    struct ResultText
    {
        HRESULT result;
        const char* name;
        const char* description;
    };

    // Order matters where two constants share a value, because the first row wins. An input error
    // with the same code as E_INVALIDARG is therefore reported under the general name. Success
    // codes are listed too, so S_OK has a name like any failure.
    const ResultText kResults[] = {
        {S_OK, "S_OK", "The function completed successfully"},
        {S_FALSE, "S_FALSE", "Call successful"},
        {E_FAIL, "E_FAIL", "An undetermined error occurred"},
        {E_NOTIMPL, "E_NOTIMPL", "The function called is not supported at this time"},
        {E_NOINTERFACE, "E_NOINTERFACE", "The requested COM interface is not available"},
        {E_POINTER, "E_POINTER", "Invalid pointer"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory"},
        {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "Wrong texture format"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION", "Unsupported color operation"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION", "Unsupported alpha operation"},
        {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS", "Too many operations"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "Not found"},
        {D3DERR_MOREDATA, "D3DERR_MOREDATA", "More data"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "Device lost"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "Device not reset"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "Not available"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory"},
        {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "Invalid device"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "Invalid call"},
        {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL", "Driver invalid call"},
        {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "Was still drawing"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "Invalid data"},
        // Input results whose codes are not shared with the general ones above
        {DI_POLLEDDEVICE, "DI_POLLEDDEVICE", "The device is a polled device"},
        {DIERR_OLDDIRECTINPUTVERSION, "DIERR_OLDDIRECTINPUTVERSION",
         "The application requires a newer version of DirectInput"},
        {DIERR_BETADIRECTINPUTVERSION, "DIERR_BETADIRECTINPUTVERSION",
         "The application was written for an unsupported prerelease version of DirectInput"},
        {DIERR_BADDRIVERVER, "DIERR_BADDRIVERVER", "The object could not be created due to an incompatible driver"},
        {DIERR_DEVICENOTREG, "DIERR_DEVICENOTREG", "The device or device instance is not registered"},
        {DIERR_NOTFOUND, "DIERR_NOTFOUND", "The requested object does not exist"},
        {DIERR_NOTINITIALIZED, "DIERR_NOTINITIALIZED", "This object has not been initialized"},
        {DIERR_ALREADYINITIALIZED, "DIERR_ALREADYINITIALIZED", "This object is already initialized"},
        {DIERR_INPUTLOST, "DIERR_INPUTLOST", "Access to the device has been lost; it must be re-acquired"},
        {DIERR_ACQUIRED, "DIERR_ACQUIRED", "The operation cannot be performed while the device is acquired"},
        {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED", "The operation cannot be performed unless the device is acquired"},
        {DIERR_OTHERAPPHASPRIO, "DIERR_OTHERAPPHASPRIO", "Another application has a higher priority level"},
        {DIERR_NOTBUFFERED, "DIERR_NOTBUFFERED", "The device is not buffered"},
    };
}

const char* DXGetErrorString9A(HRESULT result)
{
    // The whole code must be equal; nothing is matched by facility or severity alone. The table is
    // short enough for a plain scan.
    for (const ResultText& entry : kResults)
        if (entry.result == result)
            return entry.name;
    // Also the answer for valid codes that merely have no row.
    return "Unknown";
}

// Works as the name lookup does but returns the other text: D3DERR_DEVICELOST gives "Device lost"
// here and its own name there.
const char* DXGetErrorDescription9A(HRESULT result)
{
    for (const ResultText& entry : kResults)
        if (entry.result == result)
            return entry.description;
    // The fallback differs from the "Unknown" of the name lookup, so code that tests for a missing
    // entry must compare with the right one.
    return "n/a";
}
