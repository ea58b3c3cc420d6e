// The common part of the input devices: objects, data format, properties, acquisition, the
// immediate state and the data buffer. The kinds of device turn SDL events into object changes.
#pragma once

#include "platform/dinput.h"

#include "../core/ComObject.h"
#include "Sequence.h"
#include "platform/sdl_events.h"

#include <deque>
#include <string>
#include <vector>

namespace dinput
{
    struct ObjectDesc
    {
        GUID guidType;
        DWORD type;   // DIDFT kind | instance
        DWORD flags;  // DIDOI_*
        std::string name;
    };

    class Device : public platform::ComObject<IDirectInputDevice8A>
    {
    public:
        Device(const GUID& instance, const GUID& product, DWORD devType, std::string name, std::vector<ObjectDesc> objects,
               DWORD axisMode);
        Device(const Device&) = delete;
        Device& operator=(const Device&) = delete;

        HRESULT QueryInterface(REFIID iid, void** object) override;

        HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) override;
        HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override;
        HRESULT GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA info, DWORD object, DWORD how) override;
        HRESULT GetProperty(REFGUID property, LPDIPROPHEADER header) override;
        HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
        HRESULT Acquire() override;
        HRESULT Unacquire() override;
        HRESULT GetDeviceState(DWORD size, LPVOID data) override;
        HRESULT GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags) override;
        HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
        HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
        HRESULT Poll() override;

    protected:
        virtual ~Device();

        // What the kinds of device report; index is the object's position in the object list.
        void SetButton(size_t index, bool pressed, DWORD time);
        void MoveAxis(size_t index, LONG delta, DWORD time);        // relative axes (mouse)
        void SetAxis(size_t index, int raw, DWORD time);            // absolute axes, raw -32768..32767
        void SetPov(size_t index, DWORD hundredths, DWORD time);    // 0xFFFFFFFF when centred

        virtual void OnEvent(const SDL_Event& event) = 0;

    private:
        struct Object
        {
            ObjectDesc desc;
            long offset = -1;   // in the data format; -1 when the format has no place for it
            LONG value = 0;     // the state as the format reports it
            bool unreadPress = false;   // buttons: pressed since the last state read
            int raw = 0;        // absolute axes: the device's own reading
            LONG min = 0;
            LONG max = 65535;
            DWORD deadZone = 0;
        };

        static void Observe(const SDL_Event& event, void* user);
        void Observe(const SDL_Event& event);
        void Record(Object& object, DWORD data, DWORD time);
        LONG Scale(const Object& object) const;
        Object* FindObject(DWORD object, DWORD how);
        // DIERR_UNSUPPORTED for a property the devices lack, DIERR_INVALIDPARAM for a header that
        // does not fit it.
        HRESULT CheckProperty(REFGUID property, LPCDIPROPHEADER header) const;
        bool IsForegroundActive() const;

        GUID m_instance;
        GUID m_product;
        DWORD m_devType;
        std::string m_name;
        std::vector<Object> m_objects;
        bool m_formatSet = false;
        DWORD m_dataSize = 0;
        DWORD m_coopFlags = 0;
        HWND m_window = nullptr;
        bool m_windowActive = true;
        bool m_acquired = false;
        DWORD m_axisMode = DIPROPAXISMODE_ABS;
        DWORD m_bufferSize = 0;
        std::deque<DIDEVICEOBJECTDATA> m_buffer;
        bool m_overflow = false;
    };
}
