/*
 * Defines the GUIDs and the predefined data formats that programs pass to DirectInput devices. A
 * format lists which kind of object goes to which byte of a state structure, and
 * Device::SetDataFormat matches its entries, in order, against a device's objects. The object
 * tables are built first, since the formats at the end point into them.
 */
#include "platform/dinput.h"

#include <array>
#include <cstddef>

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Button = {0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_POV = {0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Property identifiers carry their number in the first field.
const GUID DIPROP_BUFFERSIZE = {1, 0, 0, {}};
// Device::CheckProperty compares these by value, so the first field must stay distinct: the rest
// is zero in all four.
const GUID DIPROP_AXISMODE = {2, 0, 0, {}};
const GUID DIPROP_RANGE = {4, 0, 0, {}};
const GUID DIPROP_DEADZONE = {5, 0, 0, {}};

namespace
{
    // DIDFT_AXIS covers relative and absolute axes alike. With any instance allowed, an entry
    // takes the first matching object that no earlier entry has claimed.
    constexpr DWORD kAnyAxis = DIDFT_AXIS | DIDFT_ANYINSTANCE;
    constexpr DWORD kAnyButton = DIDFT_BUTTON | DIDFT_ANYINSTANCE;
    constexpr DWORD kAnyPov = DIDFT_POV | DIDFT_ANYINSTANCE;

    // Key number i is both the instance and the byte offset, so key 30 is read at byte 30. The
    // entries are optional, so a keyboard lacking some of these keys is still accepted.
    std::array<DIOBJECTDATAFORMAT, 256> MakeKeyboardObjects()
    {
        std::array<DIOBJECTDATAFORMAT, 256> objects{};
        for (DWORD i = 0; i < 256; ++i)
            objects[i] = {&GUID_Key, i, DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_MAKEINSTANCE(i), 0};
        return objects;
    }
    // Needs static storage, because the format keeps a bare pointer to the array.
    const std::array<DIOBJECTDATAFORMAT, 256> kKeyboardObjects = MakeKeyboardObjects();

    // X, Y and the first two buttons are required, so SetDataFormat fails on a device without
    // them. The null GUIDs accept any button, and entry order then decides which button fills
    // which byte.
    const DIOBJECTDATAFORMAT kMouseObjects[] = {
        {&GUID_XAxis, offsetof(DIMOUSESTATE2, lX), kAnyAxis, 0},
        {&GUID_YAxis, offsetof(DIMOUSESTATE2, lY), kAnyAxis, 0},
        {&GUID_ZAxis, offsetof(DIMOUSESTATE2, lZ), DIDFT_OPTIONAL | kAnyAxis, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 0, kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 1, kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 2, DIDFT_OPTIONAL | kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 3, DIDFT_OPTIONAL | kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 4, DIDFT_OPTIONAL | kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 5, DIDFT_OPTIONAL | kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 6, DIDFT_OPTIONAL | kAnyButton, 0},
        {nullptr, offsetof(DIMOUSESTATE2, rgbButtons) + 7, DIDFT_OPTIONAL | kAnyButton, 0},
    };

    // The size is the sum of the loops below: 6 axes, 2 sliders, 4 hats and 32 buttons make 44.
    std::array<DIOBJECTDATAFORMAT, 44> MakeJoystickObjects()
    {
        std::array<DIOBJECTDATAFORMAT, 44> objects{};
        // Must keep the order of the DIJOYSTATE fields from lX on, as offsets are counted from
        // there: i = 4 gives lX + 16, which is lRy.
        const GUID* axes[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
        size_t n = 0;
        for (DWORD i = 0; i < 6; ++i)
            objects[n++] = {axes[i], static_cast<DWORD>(offsetof(DIJOYSTATE, lX) + 4 * i), DIDFT_OPTIONAL | kAnyAxis, DIDOI_ASPECTPOSITION};
        // Both entries carry the same GUID. The second gets the second slider because the first is
        // already claimed.
        for (DWORD i = 0; i < 2; ++i)
            objects[n++] = {&GUID_Slider, static_cast<DWORD>(offsetof(DIJOYSTATE, rglSlider) + 4 * i), DIDFT_OPTIONAL | kAnyAxis, DIDOI_ASPECTPOSITION};
        for (DWORD i = 0; i < 4; ++i)
            objects[n++] = {&GUID_POV, static_cast<DWORD>(offsetof(DIJOYSTATE, rgdwPOV) + 4 * i), DIDFT_OPTIONAL | kAnyPov, 0};
        // Buttons take one byte each, so the offset grows by 1 instead of 4.
        for (DWORD i = 0; i < 32; ++i)
            objects[n++] = {nullptr, static_cast<DWORD>(offsetof(DIJOYSTATE, rgbButtons) + i), DIDFT_OPTIONAL | kAnyButton, 0};
        return objects;
    }
    const std::array<DIOBJECTDATAFORMAT, 44> kJoystickObjects = MakeJoystickObjects();
}

// The data size of 256 is one byte per key. SetDataFormat requires a multiple of 4, which the two
// structures below also meet.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256,
                                     static_cast<DWORD>(kKeyboardObjects.size()), kKeyboardObjects.data()};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE2),
                                   static_cast<DWORD>(std::size(kMouseObjects)), kMouseObjects};
// DIJOYSTATE takes 24 bytes of axes, 8 of sliders, 16 of hats and 32 of buttons, 80 in all.
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE),
                                     static_cast<DWORD>(kJoystickObjects.size()), kJoystickObjects.data()};
