/*
 * Turns SDL mouse events into changes of a device with three relative axes followed by eight
 * buttons. MouseObjects fixes the order of the objects, and OnEvent reports each change by
 * position in that order, so the index constants and the list must be changed together.
 */
#include "Devices.h"

namespace dinput
{
    const DWORD kMouseDevType = DI8DEVTYPE_MOUSE | (2u << 8);

    namespace
    {
        constexpr size_t kWheel = 2;
        constexpr size_t kFirstButton = 3;
        constexpr int kButtons = 8;
        constexpr LONG kWheelDelta = 120;

        std::vector<ObjectDesc> MouseObjects()
        {
            std::vector<ObjectDesc> objects = {
                {GUID_XAxis, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), DIDOI_ASPECTPOSITION, "X-axis"},
                {GUID_YAxis, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(1), DIDOI_ASPECTPOSITION, "Y-axis"},
                {GUID_ZAxis, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2), DIDOI_ASPECTPOSITION, "Wheel"},
            };
            // Instance numbers start again at 0 for the buttons, while positions in the list run
            // on: button 0 is at position 3.
            for (int i = 0; i < kButtons; ++i)
                objects.push_back({GUID_Button, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), 0, "Button " + std::to_string(i)});
            return objects;
        }

        // SDL numbers left, middle, right, X1, X2...; the mouse's buttons are left, right, middle, X1...
        int ButtonIndex(Uint8 sdlButton)
        {
            switch (sdlButton)
            {
            case SDL_BUTTON_LEFT: return 0;
            case SDL_BUTTON_RIGHT: return 1;
            case SDL_BUTTON_MIDDLE: return 2;
            // Extra buttons move down by one: SDL's 4 becomes 3 and 8 becomes 7, the last object.
            // Button 9 gives -1 and is ignored, as it would point past the list.
            default: return sdlButton >= 4 && sdlButton < 4 + kButtons - 3 ? sdlButton - 1 : -1;
            }
        }

        class Mouse final : public Device
        {
        public:
            Mouse() : Device(GUID_SysMouse, GUID_SysMouse, kMouseDevType, "Mouse", MouseObjects(), DIPROPAXISMODE_REL) {}

        private:
            void OnEvent(const SDL_Event& event) override
            {
                switch (event.type)
                {
                case SDL_MOUSEMOTION:
                    MoveAxis(0, event.motion.xrel, event.motion.timestamp);
                    MoveAxis(1, event.motion.yrel, event.motion.timestamp);
                    break;
                case SDL_MOUSEWHEEL:
                {
                    // SDL reports a flipped wheel with its sign reversed, so negating restores the
                    // physical direction. A flipped y of -2 becomes 2 notches and moves the axis
                    // by 240.
                    const LONG notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                    MoveAxis(kWheel, notches * kWheelDelta, event.wheel.timestamp);
                    break;
                }
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                {
                    const int index = ButtonIndex(event.button.button);
                    if (index >= 0)
                        SetButton(kFirstButton + index, event.type == SDL_MOUSEBUTTONDOWN, event.button.timestamp);
                    break;
                }
                default:
                    break;
                }
            }
        };
    }

    IDirectInputDevice8A* CreateMouse() { return new Mouse(); }
}
