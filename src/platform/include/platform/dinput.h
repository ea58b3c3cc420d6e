// The device-input library the engine was written against (version 8), over SDL's keyboard, mouse
// and joystick events. Devices see the events the message pump takes (platform/sdl_events.h).
//
// Keyboard objects are the PC scan codes (extended keys + 0x80); the mouse has X, Y, the wheel and
// eight buttons; game controllers have six axes, two sliders, four hats and 32 buttons. Buffered
// data of every device share one sequence counter.
//
// No press is lost between two reads: a button or key pressed and released again since the last
// state read shows down in the next state read and up in the one after; a data read hands out the
// buffered data as they came, a press and its release together.
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

// Gives callers the constants, structures and abstract interfaces for reading keyboard, mouse and
// controllers. DirectInput8Create hands out the root object, whose EnumDevices and CreateDevice
// lead to a device; the caller then describes its state structure with SetDataFormat, chooses a
// cooperative level and properties, acquires the device and reads it. The data format ties the
// parts together: its byte offsets place objects in the state that GetDeviceState fills and name
// them in the records of GetDeviceData. Objects can also be named by an id that packs a type and
// an instance number into one DWORD.
#define DIRECTINPUT_VERSION 0x0800

// Device classes and types.
#define DI8DEVCLASS_ALL 0
#define DI8DEVCLASS_DEVICE 1
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4
#define DI8DEVTYPE_DEVICE 0x11
#define DI8DEVTYPE_MOUSE 0x12
#define DI8DEVTYPE_KEYBOARD 0x13
#define DI8DEVTYPE_JOYSTICK 0x14
#define DI8DEVTYPE_GAMEPAD 0x15
// The low byte is the type and the next byte the subtype: 0x0115 splits into DI8DEVTYPE_GAMEPAD
// (0x15) and subtype 0x01. Compare the extracted byte, because the whole dwDevType rarely equals a
// type constant.
#define GET_DIDEVICE_TYPE(dwDevType) LOBYTE(dwDevType)
#define GET_DIDEVICE_SUBTYPE(dwDevType) (static_cast<BYTE>((static_cast<DWORD>(dwDevType) >> 8) & 0xff))

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001

// An enumeration callback returns one of these two values to end the listing or to ask for the
// next item.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// Cooperative levels.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
#define DISCL_NOWINKEY 0x00000010

// Object types.
#define DIDFT_ALL 0x00000000
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// Union of the relative and absolute bits (1 | 2), so a mask test with it accepts either kind of
// axis; DIDFT_BUTTON joins 4 | 8 the same way.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
#define DIDFT_NODATA 0x00000080
// All 16 instance bits set (bits 8 to 23) mean that no particular instance is asked for, so this
// value can't also serve as a real instance number.
#define DIDFT_ANYINSTANCE 0x00FFFF00
#define DIDFT_INSTANCEMASK DIDFT_ANYINSTANCE
// Bit 31 lies outside both the type byte and the instance field, so it can be combined with either
// without changing what DIDFT_GETTYPE and DIDFT_GETINSTANCE return.
#define DIDFT_OPTIONAL 0x80000000
// Instance 3 becomes 0x300, and with DIDFT_PSHBUTTON the id is 0x304. The WORD cast cuts n to 16
// bits, which keeps a large or negative n from spilling into DIDFT_OPTIONAL.
#define DIDFT_MAKEINSTANCE(n) (static_cast<DWORD>(static_cast<WORD>(n)) << 8)
#define DIDFT_GETTYPE(n) LOBYTE(n)
// The cast to DWORD makes the shift unsigned, and LOWORD then drops the flag bits above the
// instance: 0x80000304 gives 0x800003 and then 3.
#define DIDFT_GETINSTANCE(n) LOWORD(static_cast<DWORD>(n) >> 8)

#define DIDOI_ASPECTPOSITION 0x00000100

#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

// Property headers.
#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

#define DIPROPAXISMODE_ABS 0
#define DIPROPAXISMODE_REL 1
#define DIPROPRANGE_NOMIN (static_cast<LONG>(0x80000000u))
#define DIPROPRANGE_NOMAX (static_cast<LONG>(0x7FFFFFFF))

// Leaves the records in the device's buffer, so the next GetDeviceData call returns them again.
#define DIGDD_PEEK 0x00000001
#define INFINITE 0xFFFFFFFFu

// Results.
#define DI_OK S_OK
// This name and the next three are all S_FALSE, so only the call that returned it tells which is
// meant. It counts as success: a FAILED test does not notice a buffer overflow.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
#define DI_POLLEDDEVICE static_cast<HRESULT>(2)
// The error literals have the top bit set, which makes the HRESULT negative and FAILED true; they
// are unsigned literals, hence the casts.
#define DIERR_OLDDIRECTINPUTVERSION static_cast<HRESULT>(0x8007047Eu)
#define DIERR_BETADIRECTINPUTVERSION static_cast<HRESULT>(0x80070481u)
#define DIERR_BADDRIVERVER static_cast<HRESULT>(0x80070077u)
#define DIERR_DEVICENOTREG static_cast<HRESULT>(0x80040154u)
#define DIERR_NOTFOUND static_cast<HRESULT>(0x80070002u)
// Same value as DIERR_NOTFOUND, so a switch can't have a case for both; DIERR_OTHERAPPHASPRIO and
// DIERR_READONLY share a value too.
#define DIERR_OBJECTNOTFOUND static_cast<HRESULT>(0x80070002u)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_NOTINITIALIZED static_cast<HRESULT>(0x80070015u)
#define DIERR_ALREADYINITIALIZED static_cast<HRESULT>(0x800704DFu)
#define DIERR_INPUTLOST static_cast<HRESULT>(0x8007001Eu)
#define DIERR_ACQUIRED static_cast<HRESULT>(0x800700AAu)
#define DIERR_NOTACQUIRED static_cast<HRESULT>(0x8007000Cu)
#define DIERR_OTHERAPPHASPRIO static_cast<HRESULT>(0x80070005u)
#define DIERR_READONLY static_cast<HRESULT>(0x80070005u)
#define DIERR_NOTBUFFERED static_cast<HRESULT>(0x80040207u)

// Key codes of the keyboard objects (PC scan codes; extended keys + 0x80).
#define DIK_ESCAPE 0x01
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_F13 0x64
#define DIK_F14 0x65
#define DIK_F15 0x66
#define DIK_NUMPADEQUALS 0x8D
// The main key's code plus 0x80: DIK_RETURN 0x1C gives 0x9C, which keeps the two Enter keys apart.
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_MUTE 0xA0
#define DIK_VOLUMEDOWN 0xAE
#define DIK_VOLUMEUP 0xB0
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
// The navigation keys are the numpad codes plus 0x80, such as DIK_NUMPAD7 0x47 and 0xC7 here. The
// highest code, 0xDD, still indexes within the 256 key bytes.
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD

// Fixed identifiers.
extern const GUID IID_IDirectInput8A;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_Key;
extern const GUID GUID_POV;
#define IID_IDirectInput8 IID_IDirectInput8A

// Property identifiers (compared by value).
extern const GUID DIPROP_BUFFERSIZE;
extern const GUID DIPROP_AXISMODE;
extern const GUID DIPROP_RANGE;
extern const GUID DIPROP_DEADZONE;

// Common first member of the property structures. GetProperty and SetProperty take only a pointer
// to it, so the property GUID and the sizes here must agree with the structure that really
// follows.
struct DIPROPHEADER
{
    // Size of the whole structure, not of this header: 20 bytes for a DIPROPDWORD, 24 for a
    // DIPROPRANGE, while dwHeaderSize is 16 in both.
    DWORD dwSize;
    DWORD dwHeaderSize;
    // Read according to dwHow: 0 for DIPH_DEVICE, a data format offset for DIPH_BYOFFSET, a type
    // and instance id for DIPH_BYID.
    DWORD dwObj;
    DWORD dwHow;
};
typedef DIPROPHEADER* LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;

struct DIPROPDWORD
{
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIPROPRANGE
{
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// One rule of a data format: an object matching pguid and dwType reports at byte dwOfs of the
// caller's state. A null pguid accepts an object of whatever GUID.
struct DIOBJECTDATAFORMAT
{
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};

struct DIDATAFORMAT
{
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    // Bytes of the caller's state structure, the size to pass to GetDeviceState; dwObjSize is
    // instead the size of one rgodf entry.
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// The standard formats: 256 key bytes; DIMOUSESTATE2; DIJOYSTATE.
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIJoystick;

// The layout must stay in step with c_dfDIMouse2: three 4-byte axes, then the buttons at offsets
// 12 to 19, 20 bytes in all.
struct DIMOUSESTATE2
{
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};

// The layout must stay in step with c_dfDIJoystick: six axes from 0, sliders at 24, hats at 32 and
// buttons at 48, 80 bytes in all.
struct DIJOYSTATE
{
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};

struct DIDEVICEOBJECTDATA
{
    // Offset in the device's data format. With the keyboard format it is the DIK code itself; with
    // DIMOUSESTATE2 the second button is 13.
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    // Orders records of different devices against each other. Compare by signed difference, since
    // the counter can wrap.
    DWORD dwSequence;
    UINT_PTR uAppData;
};
typedef DIDEVICEOBJECTDATA* LPDIDEVICEOBJECTDATA;

struct DIDEVICEINSTANCEA
{
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
typedef DIDEVICEINSTANCEA DIDEVICEINSTANCE;
typedef DIDEVICEINSTANCEA* LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
typedef LPCDIDEVICEINSTANCEA LPCDIDEVICEINSTANCE;

struct DIDEVICEOBJECTINSTANCEA
{
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    CHAR tszName[MAX_PATH];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
};
typedef DIDEVICEOBJECTINSTANCEA DIDEVICEOBJECTINSTANCE;
typedef DIDEVICEOBJECTINSTANCEA* LPDIDEVICEOBJECTINSTANCEA;
typedef const DIDEVICEOBJECTINSTANCEA* LPCDIDEVICEOBJECTINSTANCEA;
typedef LPDIDEVICEOBJECTINSTANCEA LPDIDEVICEOBJECTINSTANCE;
typedef LPCDIDEVICEOBJECTINSTANCEA LPCDIDEVICEOBJECTINSTANCE;

typedef BOOL (*LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA instance, LPVOID ref);
typedef BOOL (*LPDIENUMDEVICEOBJECTSCALLBACKA)(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref);
#define LPDIENUMDEVICESCALLBACK LPDIENUMDEVICESCALLBACKA
#define LPDIENUMDEVICEOBJECTSCALLBACK LPDIENUMDEVICEOBJECTSCALLBACKA

struct IDirectInputDevice8A : IUnknown
{
    virtual HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
    virtual HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA info, DWORD object, DWORD how) = 0;
    virtual HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // On entry *inOut is the number of records data can hold, on return the number delivered;
    // objectSize is sizeof(DIDEVICEOBJECTDATA), which varies with pointer width through uAppData.
    virtual HRESULT GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Poll() = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile;
    // callers give up a device with Release.
    ~IDirectInputDevice8A() = default;
};
typedef IDirectInputDevice8A IDirectInputDevice8;
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8A;
typedef LPDIRECTINPUTDEVICE8A LPDIRECTINPUTDEVICE8;

struct IDirectInput8A : IUnknown
{
    virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, IUnknown* outer) = 0;
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) = 0;

protected:
    ~IDirectInput8A() = default;
};
typedef IDirectInput8A IDirectInput8;
typedef IDirectInput8A* LPDIRECTINPUT8A;
typedef LPDIRECTINPUT8A LPDIRECTINPUT8;

// The interface asked for by iid arrives through an untyped pointer, so out must point to a
// variable of the matching interface type.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer);

// The key names of the keyboard objects ("Esc", "A", "Right Ctrl"...); null for a code no key has.
const char* DirectInputKeyName(DWORD dik);

// Scripted input: the sequence number the next datum of any device gets.
void DirectInputSetNextSequence(DWORD sequence);

#pragma GCC visibility pop
