// Keyboards, mice and game controllers, the numbered actions bound to their objects, and the main
// window's key, character and mouse messages queued for the console and the game.
#pragma once

#include "Singleton.h"
#include "interface/InputTypes.h"
#include "platform/com_ref.h"
#include "platform/dinput.h"
#include "platform/win32_window.h"

#include <map>
#include <queue>
#include <vector>

namespace Vandrel
{
    struct GuidLess
    {
        bool operator()(const GUID& a, const GUID& b) const;
    };

    class Input : public Singleton<Input>
    {
    public:
        Input(HINSTANCE instance, HWND window);
        ~Input();
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

        // Reads every device once and turns the data of bound objects into events.
        void Update();

        void RegisterAction(unsigned action, int type);
        void BindAction(unsigned action, int slot, const GUID* device, DWORD object);
        void FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* slot);
        void GetActionBinding(unsigned action, int slot, InputDeviceInfo* device, InputObjectInfo* object);
        void ClearActionBinding(unsigned action, int slot);

        // Relative axes only.
        bool GetInvert(unsigned action);
        void SetInvert(unsigned action, bool invert);
        float GetSensitivity(unsigned action);
        void SetSensitivity(unsigned action, float sensitivity);
        bool GetSmoothing(unsigned action);
        void SetSmoothing(unsigned action, bool smoothing);

        unsigned GetDeviceCount() const;
        void GetDevice(unsigned index, InputDeviceInfo* out);
        unsigned GetObjectCount(const GUID* device);
        void GetObject(const GUID* device, unsigned index, InputObjectInfo* out);

        // The next pressed object of that kind goes once to the callback.
        void CaptureInput(int kind, InputCaptureCallback callback, void* user);
        void CancelCapture();

        bool PollMessage(InputMessage* out);
        bool PollEvent(InputEvent* out);

        // Which of the two queues holds the input that came first: a device's datum comes before a
        // message posted after it was recorded. Nothing when both are empty.
        enum class Next
        {
            Nothing,
            Message,
            Event,
        };
        Next NextInput() const;

        static LRESULT GetMessageProc(int code, WPARAM wParam, LPARAM lParam);

        static Input* s_instance;

    private:
        struct InputObject
        {
            String name;
            DWORD type;
            unsigned action;
        };
        typedef std::map<DWORD, InputObject> ObjectMap;

        struct InputDevice
        {
            ComRef<IDirectInputDevice8> device;
            DWORD type;
            String name;
            ObjectMap objects;
        };
        typedef std::map<GUID, InputDevice, GuidLess> DeviceMap;

        struct Binding
        {
            bool bound = false;
            DeviceMap::iterator device;
            ObjectMap::iterator object;
        };

        struct InputAction
        {
            unsigned action;
            int type;
            Binding slots[2];
            float sensitivity = 1.0f;
            float remainder = 0.0f;
            float previous = 0.0f;
            bool smoothing = false;
            bool invert = false;
        };
        typedef std::vector<InputAction> ActionList;

        struct QueuedInputEvent
        {
            unsigned action;
            int value;
            DWORD sequence;
        };
        struct QueuedInputMessage
        {
            InputMessage message;
            DWORD sequence;   // the device data's next number when it was posted
        };
        struct EventLater
        {
            bool operator()(const QueuedInputEvent& a, const QueuedInputEvent& b) const
            {
                return static_cast<int32_t>(a.sequence - b.sequence) > 0;
            }
        };

        static BOOL EnumDevicesCallback(LPCDIDEVICEINSTANCEA instance, LPVOID ref);
        void AddDevice(const DIDEVICEINSTANCEA& instance, DWORD kind);
        ActionList::iterator FindAction(unsigned action);
        InputAction* FindRelativeAxis(unsigned action);
        int RelativeAxisValue(InputAction& action, int value);
        bool TakeForCapture(const GUID& guid, const InputDevice& device, DWORD offset, const InputObject& object, DWORD data);

        HWND m_window;
        HHOOK m_hook = nullptr;
        ComRef<IDirectInput8> m_directInput;
        std::priority_queue<QueuedInputEvent, std::vector<QueuedInputEvent>, EventLater> m_events;
        std::queue<QueuedInputMessage> m_messages;
        DeviceMap m_devices;
        ActionList m_actions;
        int m_captureKind = 0;
        InputCaptureCallback m_captureCallback = nullptr;
        void* m_captureUser = nullptr;
        InputDeviceInfo m_capturedDevice{};
        InputObjectInfo m_capturedObject{};
        bool m_captureDone = true;
    };

    extern Input* g_Input;
}
