/*
 * Serves the DirectInput 8 entry point from SDL: DirectInput8Create checks its arguments and hands
 * out an object that lists and creates devices. EnumDevices and CreateDevice both build a new
 * device list per call, so an instance GUID from an enumeration is looked up again in the list of
 * that later moment, and a controller gone by then is not found. The sequence counter sits outside
 * the object and runs on when one object is released and another made. A static initialiser
 * registers the backend as a system library.
 */
#include "Devices.h"

#include "platform/win32_system.h"

#include <cstring>

namespace dinput
{
    namespace
    {
        DWORD g_nextSequence = 1;

        struct DeviceEntry
        {
            GUID instance;
            GUID product;
            DWORD devType;
            std::string name;
            int controller;   // index for game controllers, -1 for the keyboard and the mouse
        };

        // A filter is either a device class or one exact device type. Only the low byte of the
        // entry's type counts, the subtype above it is ignored: the keyboard's 0x0413 gives 0x13,
        // which matches both DI8DEVCLASS_KEYBOARD and DI8DEVTYPE_KEYBOARD.
        bool Matches(DWORD devType, const DeviceEntry& entry)
        {
            const DWORD type = GET_DIDEVICE_TYPE(entry.devType);
            switch (devType)
            {
            case DI8DEVCLASS_ALL: return true;
            case DI8DEVCLASS_DEVICE: return false;
            case DI8DEVCLASS_POINTER: return type == DI8DEVTYPE_MOUSE;
            case DI8DEVCLASS_KEYBOARD: return type == DI8DEVTYPE_KEYBOARD;
            case DI8DEVCLASS_GAMECTRL: return type == DI8DEVTYPE_JOYSTICK || type == DI8DEVTYPE_GAMEPAD;
            default: return type == devType;
            }
        }

        bool InitControllers()
        {
            // Controllers are read in the background too, as the keyboard and the mouse are.
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0;
        }

        class DirectInput final : public platform::ComObject<IDirectInput8A>
        {
        public:
            // A failed start of the controllers does not fail the object, since the keyboard and
            // the mouse are listed regardless. The result is kept for the destructor.
            DirectInput() : m_controllers(InitControllers()) {}

            HRESULT QueryInterface(REFIID iid, void** object) override
            {
                if (!object)
                    return E_POINTER;
                if (iid != IID_IDirectInput8A)
                {
                    *object = nullptr;
                    return E_NOINTERFACE;
                }
                AddRef();
                *object = this;
                return S_OK;
            }


            HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICE8A* device, IUnknown* outer) override
            {
                if (!device || outer)
                    return DIERR_INVALIDPARAM;
                *device = nullptr;
                for (const DeviceEntry& entry : Devices())
                {
                    if (entry.instance != instance)
                        continue;
                    // A negative index marks the two built-in devices, which only their GUID tells
                    // apart.
                    if (entry.controller < 0)
                        *device = instance == GUID_SysKeyboard ? CreateKeyboard() : CreateMouse();
                    else
                        *device = CreateController({entry.controller, entry.instance, entry.product, entry.devType, entry.name});
                    // An instance that is listed but yields no device gives DIERR_NOTFOUND; one
                    // that is not listed gives DIERR_DEVICENOTREG below.
                    return *device ? DI_OK : DIERR_NOTFOUND;
                }
                return DIERR_DEVICENOTREG;
            }

            HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override
            {
                // Values between the last class and the first device type are neither, so they are
                // rejected. A type above that range which no device has is accepted and simply
                // leads to no callback.
                if (!callback || (devType > DI8DEVCLASS_GAMECTRL && devType < DI8DEVTYPE_DEVICE) ||
                    (flags & ~DWORD(DIEDFL_ATTACHEDONLY)))
                    return DIERR_INVALIDPARAM;
                for (const DeviceEntry& entry : Devices())
                {
                    if (!Matches(devType, entry))
                        continue;
                    DIDEVICEINSTANCEA info{};
                    info.dwSize = sizeof(info);
                    info.guidInstance = entry.instance;
                    info.guidProduct = entry.product;
                    info.dwDevType = entry.devType;
                    // The structure starts zeroed, so copying at most MAX_PATH - 1 characters
                    // leaves a terminator even when a long name is cut.
                    std::strncpy(info.tszInstanceName, entry.name.c_str(), MAX_PATH - 1);
                    std::strncpy(info.tszProductName, entry.name.c_str(), MAX_PATH - 1);
                    if (callback(&info, ref) == DIENUM_STOP)
                        break;
                }
                return DI_OK;
            }

        private:
            ~DirectInput()
            {
                // SDL counts the starts of a subsystem, so this gives back exactly the one taken
                // in the constructor, and nothing if that one failed.
                if (m_controllers)
                    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
            }

            std::vector<DeviceEntry> Devices() const
            {
                std::vector<DeviceEntry> devices = {
                    {GUID_SysKeyboard, GUID_SysKeyboard, kKeyboardDevType, "Keyboard", -1},
                    {GUID_SysMouse, GUID_SysMouse, kMouseDevType, "Mouse", -1},
                };
                for (const ControllerInstance& c : ListControllers())
                    devices.push_back({c.instance, c.product, c.devType, c.name, c.index});
                return devices;
            }

            bool m_controllers;
        };
    }

    DWORD NextSequence() { return g_nextSequence++; }
    // Looks without advancing: at 7, NextSequence returns 7 and this then returns 8.
    DWORD PendingSequence() { return g_nextSequence; }

    namespace
    {
        // The library stands for this backend: present while SDL's events can run.
        bool Present()
        {
            if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
                return false;
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
            return true;
        }

        // The comma operator drops the call's result and gives the constant a value, so that
        // registration runs during static initialisation.
        const bool s_registered = (PlatformRegisterSystemLibrary("dinput8.dll", &Present), true);
    }
}

void DirectInputSetNextSequence(DWORD sequence) { dinput::g_nextSequence = sequence; }

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION)
        return DIERR_BETADIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    if (outer)
        return DIERR_INVALIDPARAM;
    *out = static_cast<IDirectInput8A*>(new dinput::DirectInput());
    return DI_OK;
}
