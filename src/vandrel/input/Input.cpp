/*
 * Turns DirectInput devices and window messages into two queues for the program to poll. The
 * constructor opens the devices and hooks the thread's message queue; actions are then registered
 * and bound to device objects, in that order. Update drains the device buffers and turns data of
 * bound objects into events, or hands one datum to a pending capture. NextInput compares sequence
 * numbers to tell which queue to poll next. The static callbacks reach the object through
 * s_instance, so it must be set while they can run.
 */
#include "input/Input.h"

#include "core/Check.h"
#include "core/Exceptions.h"
#include "platform/win32_system.h"

#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>

namespace Vandrel
{
    namespace
    {
        // Marks an object that no action uses, so this value cannot serve as an action number.
        constexpr unsigned kUnbound = ~0u;
        // Sets both the device buffer and the array in Update, so one read can empty a full
        // buffer.
        constexpr DWORD kBufferSize = 128;
        // EnumDevices accepts a device class or a device type as its filter, so the two sorts are
        // mixed here. The same values also serve as the kind stored with each device.
        constexpr DWORD kKeyboardClass = DI8DEVCLASS_KEYBOARD;
        constexpr DWORD kMouseType = DI8DEVTYPE_MOUSE;
        constexpr DWORD kControllerClass = DI8DEVCLASS_GAMECTRL;
        constexpr DWORD kUnboundDeviceType = 3;

        // Conversion toward zero that saturates instead of overflowing.
        int Trunc(float v)
        {
            // Written as a negation so that NaN, for which every comparison is false, also enters
            // this branch and gives 0.
            if (!(v > -2147483648.0f))
                return std::isnan(v) ? 0 : std::numeric_limits<int>::min();
            // The largest int has no exact float, so the test is against 2147483648, the first
            // value that no longer fits.
            if (v >= 2147483648.0f)
                return std::numeric_limits<int>::max();
            return static_cast<int>(v);
        }

        // The data-format offsets each kind of device is asked about.
        std::vector<DWORD> ObjectOffsets(DWORD kind)
        {
            std::vector<DWORD> offsets;
            if (kind == kKeyboardClass)
                for (DWORD i = 0; i < 256; ++i)
                    offsets.push_back(i);
            else if (kind == kMouseType)
                offsets = {0, 4, 8, 12, 13, 14, 15, 16, 17, 18, 19};
            else
            {
                // Twelve 4-byte fields, eight axes followed by four hat switches, come before the
                // 32 button bytes at 48 to 79.
                for (DWORD i = 0; i <= 44; i += 4)
                    offsets.push_back(i);
                for (DWORD i = 48; i < 80; ++i)
                    offsets.push_back(i);
            }
            return offsets;
        }
    }

    Input* g_Input = nullptr;
    Input* Input::s_instance = nullptr;

    // Compares field by field and lets the first difference decide. Equal GUIDs give false, as an
    // ordered container requires.
    bool GuidLess::operator()(const GUID& a, const GUID& b) const
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return a.Data4[i] < b.Data4[i];
        return false;
    }

    Input::Input(HINSTANCE instance, HWND window)
    {
        // The library is loaded only to test that it is there, so that a missing one gives a
        // readable message, and is released at once.
        HMODULE lib = LoadLibraryA("dinput8.dll");
        VCHECK(lib) << "Failed to load DirectInput.\nIs DirectX 9 installed?";
        FreeLibrary(lib);


        m_window = window;
        void* directInput = nullptr;
        VCHECK_DX(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8, &directInput, nullptr));
        m_directInput = ComRef<IDirectInput8>(static_cast<IDirectInput8*>(directInput));
        // Must be set before EnumDevices, which calls back into EnumDevicesCallback while it runs.
        s_instance = this;

        try
        {
            const DWORD kinds[] = {kKeyboardClass, kMouseType, kControllerClass};
            // The kind travels through the callback's pointer-sized argument as a number, not as
            // an address.
            for (DWORD kind : kinds)
                VCHECK_DX(m_directInput->EnumDevices(kind, &Input::EnumDevicesCallback,
                                                     reinterpret_cast<LPVOID>(static_cast<uintptr_t>(kind)),
                                                     DIEDFL_ALLDEVICES));

            // The hook covers the calling thread alone, so the object has to be created on the
            // thread that retrieves the window's messages.
            m_hook = SetWindowsHookExA(WH_GETMESSAGE, &Input::GetMessageProc, nullptr, GetCurrentThreadId());
            VCHECK(m_hook);
        }
        catch (...)
        {
            // The destructor does not run when a constructor throws, so the static pointer has to
            // be cleared here.
            s_instance = nullptr;
            throw;
        }
    }

    Input::~Input()
    {
        // The hook goes first, because GetMessageProc uses s_instance without testing it.
        UnhookWindowsHookEx(m_hook);
        for (auto& [guid, device] : m_devices)
            device.device->Unacquire();
        s_instance = nullptr;
    }

    BOOL Input::EnumDevicesCallback(LPCDIDEVICEINSTANCEA instance, LPVOID ref)
    {
        s_instance->AddDevice(*instance, static_cast<DWORD>(reinterpret_cast<uintptr_t>(ref)));
        // Enumeration goes on whatever AddDevice did, so a device it skipped does not hide the
        // ones after it.
        return DIENUM_CONTINUE;
    }

    void Input::AddDevice(const DIDEVICEINSTANCEA& instance, DWORD kind)
    {
        ComRef<IDirectInputDevice8> device;
        VCHECK_DX(m_directInput->CreateDevice(instance.guidInstance, device.Out(), nullptr));

        // Background, non-exclusive access delivers data even while the window is not in front,
        // and leaves the device usable by other programs.
        VCHECK_DX(device->SetCooperativeLevel(m_window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));

        const DIDATAFORMAT* format = kind == kKeyboardClass ? &c_dfDIKeyboard
                                     : kind == kMouseType   ? &c_dfDIMouse2
                                                            : &c_dfDIJoystick;
        // A device that does not accept the format is left out, and its reference is released on
        // return.
        if (FAILED(device->SetDataFormat(format)))
            return;

        // Without a buffer size DirectInput keeps no buffered data, and Update would have nothing
        // to read. Properties like this one must be set before the device is acquired.
        DIPROPDWORD bufferSize{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kBufferSize};
        VCHECK_DX(device->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph));

        if (kind == kControllerClass)
        {
            DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -100, 100};
            // The result is ignored, so a controller that refuses this range is still added and
            // reports in its own.
            device->SetProperty(DIPROP_RANGE, &range.diph);
        }

        InputDevice entry;
        entry.type = kind;
        entry.name = instance.tszInstanceName;
        for (DWORD offset : ObjectOffsets(kind))
        {
            DIDEVICEOBJECTINSTANCEA info{};
            info.dwSize = sizeof(info);
            // The query fails for objects the device does not have, so the list ends up with the
            // existing ones only. Lookup by offset depends on the data format set above.
            if (SUCCEEDED(device->GetObjectInfo(&info, offset, DIPH_BYOFFSET)))
                entry.objects[offset] = {info.tszName, DIDFT_GETTYPE(info.dwType), kUnbound};
        }
        entry.device = std::move(device);
        m_devices.emplace(instance.guidInstance, std::move(entry));
    }

    Input::ActionList::iterator Input::FindAction(unsigned action)
    {
        for (auto i = m_actions.begin(); i != m_actions.end(); ++i)
            if (i->action == action)
                return i;
        return m_actions.end();
    }

    // Registration gives an action its type, against which BindAction checks the object, so it
    // must come before binding. A number registered twice fails the check.
    void Input::RegisterAction(unsigned number, int type)
    {
        auto action = FindAction(number);
        VCHECK(action == m_actions.end()) << "Action already registered.";
        InputAction record;
        record.action = number;
        record.type = type;
        m_actions.push_back(record);
    }

    // All lookups and the type comparison come before the first change, so a refused call leaves
    // the bindings as they were. A binding holds iterators into the device and object containers,
    // so a bound entry must not be erased from them.
    void Input::BindAction(unsigned action, int slot, const GUID* device, DWORD object)
    {
        const unsigned idx = static_cast<unsigned>(slot);
        // The cast turns a negative slot into a huge number, so this one test covers both ends: -1
        // becomes 4294967295.
        VCHECK(idx < 2);

        auto dev = m_devices.find(*device);
        if (dev == m_devices.end())
        {
            std::cerr << "Can't find input device instance for GUID " << *device << std::endl;
            return;
        }
        auto obj = dev->second.objects.find(object);
        if (obj == dev->second.objects.end())
        {
            std::cerr << "Can't find input device object " << object << " on device " << dev->second.name << std::endl;
            return;
        }
        auto act = FindAction(action);
        if (act == m_actions.end())
        {
            std::cerr << "Action " << action << " is not registered." << std::endl;
            return;
        }
        if (static_cast<DWORD>(act->type) != obj->second.type)
        {
            std::cerr << "Action type does not match object type." << std::endl;
            return;
        }

        // An object stands in one slot only: take it out of the one that held it.
        if (obj->second.action != kUnbound)
        {
            auto old = FindAction(obj->second.action);
            // If a key held by action 5 in slot 0 is now given to action 7, slot 0 of action 5 is
            // emptied here.
            if (old != m_actions.end())
                for (Binding& binding : old->slots)
                    if (binding.bound && binding.device == dev && binding.object == obj)
                        binding = Binding();
        }

        // Filled in after the clearing above, so an object bound again to the slot it already had
        // ends up bound, not emptied.
        obj->second.action = action;
        act->slots[idx].bound = true;
        act->slots[idx].device = dev;
        act->slots[idx].object = obj;
    }

    void Input::ClearActionBinding(unsigned action, int slot)
    {
        const unsigned index = static_cast<unsigned>(slot);
        VCHECK(index < 2);
        auto act = FindAction(action);
        if (act == m_actions.end())
            return;
        Binding& binding = act->slots[index];
        // An empty slot has no valid iterators, so it must not reach the lines below.
        if (!binding.bound)
            return;
        // The object is freed first, because resetting the binding loses the iterator that leads
        // to it.
        binding.object->second.action = kUnbound;
        binding = Binding();
    }

    void Input::GetActionBinding(unsigned action, int slot, InputDeviceInfo* device, InputObjectInfo* object)
    {
        const unsigned index = static_cast<unsigned>(slot);
        VCHECK(index < 2);
        auto act = FindAction(action);
        // An unregistered action and an empty slot give the same placeholder answer, so the caller
        // cannot tell them apart by it.
        if (act == m_actions.end() || !act->slots[index].bound)
        {
            device->instance = GUID{};
            device->name = "";
            device->type = kUnboundDeviceType;
            object->object = 0;
            object->name = "";
            object->type = INPUT_PUSH_BUTTON;
            return;
        }
        const Binding& binding = act->slots[index];
        device->instance = binding.device->first;
        device->name = binding.device->second.name;
        device->type = binding.device->second.type;
        object->object = binding.object->first;
        object->name = binding.object->second.name;
        object->type = binding.object->second.type;
    }

    // An unknown device, an unknown object and an object without an action are all reported as
    // kUnbound with slot 0.
    void Input::FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* slot)
    {
        *action = kUnbound;
        *slot = 0;
        auto dev = m_devices.find(*device);
        if (dev == m_devices.end())
            return;
        auto obj = dev->second.objects.find(object);
        if (obj == dev->second.objects.end())
            return;
        *action = obj->second.action;
        if (*action == kUnbound)
            return;
        auto act = FindAction(*action);
        const Binding& first = act->slots[0];
        *slot = first.bound && first.device == dev && first.object == obj ? 0 : 1;
    }

    // Shared by the invert, sensitivity and smoothing accessors. For null, which is also logged,
    // the getters return false or 0 and the setters change nothing.
    Input::InputAction* Input::FindRelativeAxis(unsigned action)
    {
        auto act = FindAction(action);
        if (act == m_actions.end() || act->type != INPUT_RELATIVE_AXIS)
        {
            std::cerr << action << " is not a relative axis." << std::endl;
            return nullptr;
        }
        return &*act;
    }

    bool Input::GetInvert(unsigned action)
    {
        const InputAction* act = FindRelativeAxis(action);
        return act ? act->invert : false;
    }

    void Input::SetInvert(unsigned action, bool invert)
    {
        if (InputAction* act = FindRelativeAxis(action))
            act->invert = invert;
    }

    float Input::GetSensitivity(unsigned action)
    {
        const InputAction* act = FindRelativeAxis(action);
        return act ? act->sensitivity : 0.0f;
    }

    void Input::SetSensitivity(unsigned action, float sensitivity)
    {
        // The value is kept within 1 to 50: 0.5 is stored as 1 and 80 as 50. This happens before
        // the action is looked up, so the clamping message can appear even when nothing is stored.
        if (sensitivity < 1.0f)
        {
            sensitivity = 1.0f;
            std::cout << "Sensitivity clamped to " << sensitivity << std::endl;
        }
        else if (sensitivity > 50.0f)
        {
            sensitivity = 50.0f;
            std::cout << "Sensitivity clamped to " << sensitivity << std::endl;
        }
        if (InputAction* act = FindRelativeAxis(action))
            act->sensitivity = sensitivity;
    }

    bool Input::GetSmoothing(unsigned action)
    {
        const InputAction* act = FindRelativeAxis(action);
        return act ? act->smoothing : false;
    }

    void Input::SetSmoothing(unsigned action, bool smoothing)
    {
        if (InputAction* act = FindRelativeAxis(action))
            act->smoothing = smoothing;
    }

    unsigned Input::GetDeviceCount() const
    {
        return static_cast<unsigned>(m_devices.size());
    }

    void Input::GetDevice(unsigned i, InputDeviceInfo* out)
    {
        VCHECK(i < m_devices.size());
        // The index is a position in the container's order, so it is meaningful only as long as no
        // device is added or removed.
        auto dev = std::next(m_devices.begin(), i);
        out->instance = dev->first;
        out->type = dev->second.type;
        out->name = dev->second.name;
    }

    unsigned Input::GetObjectCount(const GUID* device)
    {
        auto i = m_devices.find(*device);
        // Unlike BindAction, which logs an unknown device and returns, this treats one as an
        // error.
        VCHECK(i != m_devices.end());
        return static_cast<unsigned>(i->second.objects.size());
    }

    void Input::GetObject(const GUID* device, unsigned i, InputObjectInfo* out)
    {
        auto dmi = m_devices.find(*device);
        VCHECK(dmi != m_devices.end());
        VCHECK(i < dmi->second.objects.size());
        auto obj = std::next(dmi->second.objects.begin(), i);
        out->type = obj->second.type;
        out->object = obj->first;
        out->name = obj->second.name;
    }

    // Scales a movement and carries the fraction lost by rounding into later calls, so slow
    // movement is not swallowed. With a value of 3 and a sensitivity of 1.5, each call adds 4.5:
    // the first two return 4 and bring the remainder to 1.0, the third returns 5 and leaves 0.5.
    // The total is 13 plus 0.5, which equals three times 4.5.
    int Input::RelativeAxisValue(InputAction& action, int value)
    {
        float v = static_cast<float>(value) * action.sensitivity;
        if (action.invert)
            v = -v;
        if (action.smoothing)
        {
            // Averages this movement with the one before. The unaveraged value is stored, so each
            // movement affects two results only: after 10, a value of 4 gives 7 and leaves 4 for
            // the next call.
            const float s = (v + action.previous) / 2.0f;
            action.previous = v;
            v = s;
        }
        if (std::fabs(action.remainder) >= 1.0f)
        {
            const int w = Trunc(action.remainder);
            v += static_cast<float>(w);
            // The whole part moves from the remainder into this result, so it is not counted
            // twice.
            action.remainder -= static_cast<float>(w);
        }
        const int result = Trunc(v);
        action.remainder += v - static_cast<float>(result);
        return result;
    }

    // Takes the first datum of the wanted object type and returns true, which keeps Update from
    // also sending it to an action. Zero data, such as a button release, is not taken.
    bool Input::TakeForCapture(const GUID& guid, const InputDevice& device, DWORD offset, const InputObject& object,
                               DWORD data)
    {
        if (m_captureDone || static_cast<DWORD>(m_captureKind) != object.type || data == 0)
            return false;
        m_capturedDevice.instance = guid;
        m_capturedDevice.type = device.type;
        m_capturedDevice.name = device.name;
        m_capturedObject.type = object.type;
        m_capturedObject.object = offset;
        m_capturedObject.name = object.name;
        m_captureDone = true;
        return true;
    }

    void Input::Update()
    {
        for (auto& [guid, device] : m_devices)
        {
            // Acquire succeeds without effect on a device already held, so calling it each time
            // also regains one that was lost.
            if (FAILED(device.device->Acquire()))
                continue;
            // Some devices deliver data only when polled; for the others the call does nothing.
            device.device->Poll();

            DIDEVICEOBJECTDATA data[kBufferSize];
            DWORD count = kBufferSize;
            const HRESULT result = device.device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0);
            if (FAILED(result))
                continue;
            // An overflow is a success code: some data were lost, but those that were read are
            // still handled below.
            if (result == DI_BUFFEROVERFLOW)
                std::cerr << "Input buffer overflow." << std::endl;

            for (DWORD i = 0; i < count; ++i)
            {
                const DIDEVICEOBJECTDATA& datum = data[i];
                auto obj = device.objects.find(datum.dwOfs);
                if (obj == device.objects.end())
                    continue;
                // Comes before the test for a bound action, so that an object without one can be
                // captured too, as when the user picks a key for it.
                if (TakeForCapture(guid, device, datum.dwOfs, obj->second, datum.dwData))
                    continue;
                if (obj->second.action == kUnbound)
                    continue;
                auto act = FindAction(obj->second.action);
                if (act == m_actions.end())
                    continue;
                int value = static_cast<int>(datum.dwData);
                // Only relative axes are scaled; buttons and absolute axes pass on the value the
                // device reported.
                if (act->type == INPUT_RELATIVE_AXIS)
                    value = RelativeAxisValue(*act, value);
                // The sequence number goes along because devices are read one after another, and
                // NextInput has to place events among the window messages.
                m_events.push({act->action, value, datum.dwSequence});
            }
        }
    }

    // Only arms the capture. Update fills in the device and object, and the callback runs later,
    // from PollMessage.
    void Input::CaptureInput(int kind, InputCaptureCallback callback, void* user)
    {
        m_captureDone = false;
        m_captureKind = kind;
        m_captureCallback = callback;
        m_captureUser = user;
    }

    void Input::CancelCapture()
    {
        m_captureCallback = nullptr;
    }

    bool Input::PollMessage(InputMessage* out)
    {
        if (!m_messages.empty())
        {
            *out = m_messages.front().message;
            m_messages.pop();
            return true;
        }
        // Reached only when no message is waiting, so messages queued before the capture are
        // delivered first. The result is false even when the callback runs, since out was not
        // filled.
        if (m_captureDone && m_captureCallback)
        {
            m_captureCallback(&m_capturedDevice, &m_capturedObject, m_captureUser);
            m_captureCallback = nullptr;
        }
        return false;
    }

    bool Input::PollEvent(InputEvent* out)
    {
        if (m_events.empty())
            return false;
        out->action = m_events.top().action;
        out->value = m_events.top().value;
        m_events.pop();
        return true;
    }

    Input::Next Input::NextInput() const
    {
        if (m_events.empty())
            return m_messages.empty() ? Next::Nothing : Next::Message;
        if (m_messages.empty())
            return Next::Event;
        // The unsigned difference read as signed stays right when the counter wraps: event 5
        // against message 0xFFFFFFFE gives 7, so the message is older and comes first. Equal
        // numbers also favour the message.
        const int32_t order = static_cast<int32_t>(m_events.top().sequence - m_messages.front().sequence);
        return order < 0 ? Next::Event : Next::Message;
    }

    LRESULT Input::GetMessageProc(int code, WPARAM wParam, LPARAM lParam)
    {
        Input* self = s_instance;
        // A negative code must be passed on untouched. Requiring PM_REMOVE keeps a message that is
        // first peeked at and later removed from being queued twice.
        if (code >= 0 && wParam == PM_REMOVE)
        {
            const MSG* msg = reinterpret_cast<const MSG*>(lParam);
            const bool keyOrChar = msg->message >= WM_KEYDOWN && msg->message <= WM_CHAR;
            const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSEWHEEL;
            // Messages for other windows of the thread are ignored. The extra info is read here
            // because it belongs to the message just retrieved, and NextInput uses it as the
            // sequence number.
            if (msg->hwnd == self->m_window && (keyOrChar || mouse))
                self->m_messages.push({{msg->message, static_cast<UINT>(msg->wParam), static_cast<LONG>(msg->lParam)},
                                       static_cast<DWORD>(GetMessageExtraInfo())});
        }
        return CallNextHookEx(self->m_hook, code, wParam, lParam);
    }
}
