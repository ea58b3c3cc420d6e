// The kinds of input device and the factory the library object uses.
#pragma once

#include "Device.h"

namespace dinput
{
    // The game controllers SDL knows now: instance GUID, product GUID, type and name per index.
    struct ControllerInstance
    {
        int index;
        GUID instance;
        GUID product;
        DWORD devType;
        std::string name;
    };
    std::vector<ControllerInstance> ListControllers();

    IDirectInputDevice8A* CreateKeyboard();
    IDirectInputDevice8A* CreateMouse();
    IDirectInputDevice8A* CreateController(const ControllerInstance& controller);

    // Keyboard object code of an SDL scancode; 0 for a key the PC keyboard does not have.
    DWORD DikFromScancode(SDL_Scancode scancode);

    extern const DWORD kKeyboardDevType;
    extern const DWORD kMouseDevType;
}
