/*
 * Turns SDL joysticks and game controllers into DirectInput devices. ListControllers describes
 * what is plugged in, and CreateController opens one entry of that list as a Controller. SDL
 * events then reach OnEvent, which translates them through the SDL mapping or raw and passes them
 * to the base class as SetAxis, SetPov and SetButton calls. Those calls name an object by its
 * index, so the indexes used here must follow the layout Objects builds: axes first, then hats,
 * then buttons.
 */
#include "Devices.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace dinput
{
    namespace
    {
        // The three limits match the slots of c_dfDIJoystick: six axes plus two sliders, four hats
        // and 32 buttons.
        constexpr int kMaxAxes = 8;
        constexpr int kMaxHats = 4;
        constexpr int kMaxButtons = 32;
        // Stored as a LONG this becomes -1, the value Device gives a hat before its first event.
        constexpr DWORD kCentred = 0xFFFFFFFFu;

        // The position is the raw SDL axis number, so axis 3 reports as X rotation. Axes 6 and 7
        // share the slider GUID and differ by instance number alone.
        const GUID* const kAxisGuids[kMaxAxes] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis,
                                                  &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
        const char* const kAxisNames[kMaxAxes] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                                  "Y Rotation", "Z Rotation", "Slider", "Slider"};

        // A pad's buttons in the order such pads report them: A, B, X, Y, shoulders, back, start, sticks.
        const SDL_GameControllerButton kPadButtons[] = {
            SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSTICK,
            SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE,
        };
        constexpr int kPadAxes = 5;   // X, Y, Z (both triggers), X rotation, Y rotation
        constexpr int kPadButtonCount = static_cast<int>(std::size(kPadButtons));

        // Gives the direction in hundredths of a degree clockwise from up, so right-down is 135
        // degrees, or 13500. Impossible combinations such as up with down fall to the default and
        // read as centred.
        DWORD HatDirection(Uint8 hat)
        {
            switch (hat)
            {
            case SDL_HAT_UP: return 0;
            case SDL_HAT_RIGHTUP: return 4500;
            case SDL_HAT_RIGHT: return 9000;
            case SDL_HAT_RIGHTDOWN: return 13500;
            case SDL_HAT_DOWN: return 18000;
            case SDL_HAT_LEFTDOWN: return 22500;
            case SDL_HAT_LEFT: return 27000;
            case SDL_HAT_LEFTUP: return 31500;
            default: return kCentred;
            }
        }

        // Instance numbers restart at 0 for each kind, while the position in the vector runs on.
        // With 5 axes and 1 hat, button 0 has instance 0 but index 6. Axes must not exceed
        // kMaxAxes, the length of the two axis tables.
        std::vector<ObjectDesc> Objects(int axes, int hats, int buttons)
        {
            std::vector<ObjectDesc> objects;
            for (int i = 0; i < axes; ++i)
                objects.push_back({*kAxisGuids[i], DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), DIDOI_ASPECTPOSITION, kAxisNames[i]});
            for (int i = 0; i < hats; ++i)
                objects.push_back({GUID_POV, DIDFT_POV | DIDFT_MAKEINSTANCE(i), 0, "Hat Switch"});
            for (int i = 0; i < buttons; ++i)
                objects.push_back({GUID_Button, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), 0, "Button " + std::to_string(i)});
            return objects;
        }

        // A game controller SDL has a mapping for reads through that mapping; any other joystick raw.
        class Controller final : public Device
        {
        public:
            // Takes over the opened handle and the caller's SDL subsystem reference. For a pad,
            // stick is the joystick inside it, needed here for its instance id.
            Controller(const ControllerInstance& info, SDL_GameController* pad, SDL_Joystick* stick, int axes, int hats, int buttons)
                : Device(info.instance, info.product, info.devType, info.name, Objects(axes, hats, buttons), DIPROPAXISMODE_ABS),
                  m_pad(pad), m_stick(stick), m_id(SDL_JoystickInstanceID(stick)), m_axes(axes), m_hats(hats)
            {
            }

        private:
            ~Controller() override
            {
                // Closing a pad also closes its joystick, so just the handle that was opened is
                // closed.
                if (m_pad)
                    SDL_GameControllerClose(m_pad);
                else
                    SDL_JoystickClose(m_stick);
                // Gives back the reference CreateController took. SDL counts these, so other users
                // of the subsystems keep them running.
                SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
            }

            void OnEvent(const SDL_Event& event) override
            {
                if (m_pad)
                    OnPadEvent(event);
                else
                    OnStickEvent(event);
            }

            void OnPadEvent(const SDL_Event& event)
            {
                // Events carry SDL's instance id, not the device index used for opening, hence the
                // comparison with m_id.
                if (event.type == SDL_CONTROLLERAXISMOTION && event.caxis.which == m_id)
                {
                    const DWORD time = event.caxis.timestamp;
                    switch (event.caxis.axis)
                    {
                    case SDL_CONTROLLER_AXIS_LEFTX: SetAxis(0, event.caxis.value, time); break;
                    case SDL_CONTROLLER_AXIS_LEFTY: SetAxis(1, event.caxis.value, time); break;
                    case SDL_CONTROLLER_AXIS_RIGHTX: SetAxis(3, event.caxis.value, time); break;
                    case SDL_CONTROLLER_AXIS_RIGHTY: SetAxis(4, event.caxis.value, time); break;
                    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    {
                        // Both triggers share one axis that rests at its centre.
                        const int left = SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
                        // The event tells of one trigger only, so both are read from the pad's
                        // current state.
                        const int right = SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
                        // Left fully pressed gives 32767, right fully pressed gives -32767, and
                        // both together cancel to 0.
                        SetAxis(2, left - right, time);
                        break;
                    }
                    default: break;
                    }
                }
                else if ((event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) &&
                         event.cbutton.which == m_id)
                {
                    const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                    // The button's place in kPadButtons decides its index after the five axes and
                    // one hat: A becomes 5 + 1 + 0 = 6. Buttons absent from the table, such as the
                    // d-pad, match nothing here.
                    for (int i = 0; i < kPadButtonCount; ++i)
                        if (kPadButtons[i] == event.cbutton.button)
                            SetButton(static_cast<size_t>(kPadAxes + 1 + i), down, event.cbutton.timestamp);
                    // The range test relies on SDL numbering the four d-pad buttons consecutively,
                    // from up to right.
                    if (event.cbutton.button >= SDL_CONTROLLER_BUTTON_DPAD_UP && event.cbutton.button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
                    {
                        // The hat is rebuilt from all four buttons because one event can't show a
                        // diagonal. Pressing right while up is held gives 4500, and releasing up
                        // then gives 9000.
                        Uint8 hat = 0;
                        if (SDL_GameControllerGetButton(m_pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
                        if (SDL_GameControllerGetButton(m_pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
                        if (SDL_GameControllerGetButton(m_pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
                        if (SDL_GameControllerGetButton(m_pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
                        SetPov(kPadAxes, HatDirection(hat), event.cbutton.timestamp);
                    }
                }
            }

            void OnStickEvent(const SDL_Event& event)
            {
                // Axes and hats beyond the clamped counts have no object, so their events are
                // dropped before an index is formed.
                if (event.type == SDL_JOYAXISMOTION && event.jaxis.which == m_id && event.jaxis.axis < m_axes)
                    SetAxis(event.jaxis.axis, event.jaxis.value, event.jaxis.timestamp);
                else if (event.type == SDL_JOYHATMOTION && event.jhat.which == m_id && event.jhat.hat < m_hats)
                    SetPov(static_cast<size_t>(m_axes + event.jhat.hat), HatDirection(event.jhat.value), event.jhat.timestamp);
                else if ((event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) && event.jbutton.which == m_id &&
                         event.jbutton.button < kMaxButtons)
                {
                    // With 4 axes and 1 hat, button 2 lands on index 4 + 1 + 2 = 7.
                    const size_t index = static_cast<size_t>(m_axes + m_hats + event.jbutton.button);
                    SetButton(index, event.type == SDL_JOYBUTTONDOWN, event.jbutton.timestamp);
                }
            }

            // Null for a raw joystick. This choice selects both the event path and the way the
            // device is closed.
            SDL_GameController* m_pad;
            // Owned only when m_pad is null; otherwise it belongs to the pad.
            SDL_Joystick* m_stick;
            SDL_JoystickID m_id;
            int m_axes;
            int m_hats;
        };

        // Identical models share a device GUID, so the last byte is XORed with index + 1 to tell
        // them apart: index 0 flips with 1, index 1 with 2. Adding 1 keeps the first device's GUID
        // different from its product GUID too.
        GUID InstanceGuid(const SDL_JoystickGUID& sdl, int index)
        {
            GUID guid;
            std::memcpy(&guid, sdl.data, sizeof(guid));
            guid.Data4[7] = static_cast<uint8_t>(guid.Data4[7] ^ (index + 1));
            return guid;
        }
    }

    std::vector<ControllerInstance> ListControllers()
    {
        std::vector<ControllerInstance> controllers;
        // Without a running joystick subsystem the list is empty; it is not started here.
        if (!SDL_WasInit(SDL_INIT_JOYSTICK))
            return controllers;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
        {
            const SDL_JoystickGUID sdl = SDL_JoystickGetDeviceGUID(i);
            GUID product;
            std::memcpy(&product, sdl.data, sizeof(product));
            const bool pad = SDL_IsGameController(i);
            const char* name = pad ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
            // The low byte holds the device type and the next byte the subtype. SDL may return a
            // null name, which gets a generic one.
            controllers.push_back({i, InstanceGuid(sdl, i), product,
                                   static_cast<DWORD>((pad ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK) | (2u << 8)),
                                   name ? name : "Game Controller"});
        }
        return controllers;
    }

    // Expects info.index to be still the SDL device index that ListControllers recorded. Returns
    // null if SDL can't start or the device can't be opened.
    IDirectInputDevice8A* CreateController(const ControllerInstance& info)
    {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0)
            return nullptr;
        if (SDL_IsGameController(info.index))
        {
            // A pad has a fixed layout of five axes, one hat and the table's buttons, whatever the
            // hardware offers.
            if (SDL_GameController* pad = SDL_GameControllerOpen(info.index))
                return new Controller(info, pad, SDL_GameControllerGetJoystick(pad), kPadAxes, 1, kPadButtonCount);
        }
        else if (SDL_Joystick* stick = SDL_JoystickOpen(info.index))
        {
            // SDL reports a failed count as a negative number, which the std::max calls below turn
            // into 0.
            const int axes = std::min(SDL_JoystickNumAxes(stick), kMaxAxes);
            const int hats = std::min(SDL_JoystickNumHats(stick), kMaxHats);
            const int buttons = std::min(SDL_JoystickNumButtons(stick), kMaxButtons);
            return new Controller(info, nullptr, stick, std::max(axes, 0), std::max(hats, 0), std::max(buttons, 0));
        }
        // Reached only when opening failed. No Controller exists to release the subsystem
        // reference, so it is released here.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
        return nullptr;
    }
}
