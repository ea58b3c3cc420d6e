/*
 * Implements the DirectInput device behaviour that concrete devices share. SDL events arrive
 * through Observe and go to the derived class's OnEvent, which reports changes through SetButton,
 * MoveAxis, SetAxis and SetPov. These update the object's current value and, through Record, the
 * event buffer; GetDeviceState reads the values and GetDeviceData the buffer. A caller must set a
 * data format before Acquire, and can read only while acquired. Format, cooperative level, buffer
 * size and axis mode can't change while the device is acquired.
 */
#include "Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dinput
{
    namespace
    {
        constexpr DWORD kKindMask = DIDFT_AXIS | DIDFT_BUTTON | DIDFT_POV;

        // Reduces a type to its axis, button and hat bits, dropping the instance number and other
        // flags. Zero means the type names none of these kinds.
        DWORD KindOf(DWORD type) { return DIDFT_GETTYPE(type) & kKindMask; }

        // Bytes an object of this kind takes in a data format.
        DWORD WidthOf(DWORD type) { return (KindOf(type) & DIDFT_BUTTON) ? 1 : 4; }

        // The target must hold MAX_PATH characters. Longer names are cut to leave room for the
        // terminator.
        void CopyName(char* out, const std::string& name)
        {
            const size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
            std::memcpy(out, name.data(), n);
            out[n] = '\0';
        }
    }

    // The order of objects is kept, and its positions are the indexes that derived classes later
    // pass to SetButton and the other setters.
    Device::Device(const GUID& instance, const GUID& product, DWORD devType, std::string name,
                   std::vector<ObjectDesc> objects, DWORD axisMode)
        : m_instance(instance), m_product(product), m_devType(devType), m_name(std::move(name)),
          m_coopFlags(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), m_axisMode(axisMode)
    {
        for (ObjectDesc& desc : objects)
        {
            Object object;
            object.desc = std::move(desc);
            // A hat rests at -1, since 0 would mean up. An absolute axis starts at the scaled
            // centre of its range, which need not be 0.
            if (KindOf(object.desc.type) == DIDFT_POV)
                object.value = -1;
            else if (DIDFT_GETTYPE(object.desc.type) & DIDFT_ABSAXIS && m_axisMode == DIPROPAXISMODE_ABS)
                object.value = Scale(object);
            m_objects.push_back(std::move(object));
        }
        // Registered after the objects are built, since events use them. The destructor must pass
        // the same function and pointer to remove it.
        PlatformAddSdlEventObserver(&Device::Observe, this);
    }

    Device::~Device()
    {
        PlatformRemoveSdlEventObserver(&Device::Observe, this);
    }

    HRESULT Device::QueryInterface(REFIID, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The caller must fill in dwSize first. Instance and product name both come from m_name.
    HRESULT Device::GetDeviceInfo(LPDIDEVICEINSTANCEA info)
    {
        if (!info || info->dwSize != sizeof(DIDEVICEINSTANCEA))
            return DIERR_INVALIDPARAM;
        std::memset(info, 0, sizeof(*info));
        info->dwSize = sizeof(DIDEVICEINSTANCEA);
        info->guidInstance = m_instance;
        info->guidProduct = m_product;
        info->dwDevType = m_devType;
        CopyName(info->tszInstanceName, m_name);
        CopyName(info->tszProductName, m_name);
        return DI_OK;
    }

    // Calls back in object order. A stop request from the callback still counts as success.
    HRESULT Device::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags)
    {
        if (!callback)
            return DIERR_INVALIDPARAM;
        // A filter of zero, with no kind bits in flags, lets all objects through.
        const DWORD filter = KindOf(flags);
        for (const Object& object : m_objects)
        {
            if (filter && !(filter & KindOf(object.desc.type)))
                continue;
            DIDEVICEOBJECTINSTANCEA info{};
            info.dwSize = sizeof(info);
            info.guidType = object.desc.guidType;
            // An object without a place in the data format has offset -1 and is reported with 0.
            info.dwOfs = object.offset >= 0 ? static_cast<DWORD>(object.offset) : 0;
            info.dwType = object.desc.type;
            info.dwFlags = object.desc.flags;
            CopyName(info.tszName, object.desc.name);
            if (callback(&info, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }

    // Finds an object by its offset in the data format or by kind and instance, and returns null
    // if there is none. Offsets mean nothing until a format is set, so that lookup fails before
    // then.
    Device::Object* Device::FindObject(DWORD id, DWORD how)
    {
        for (Object& object : m_objects)
        {
            if (how == DIPH_BYOFFSET && m_formatSet && object.offset == static_cast<long>(id))
                return &object;
            // The kind must match as well, because axis 0 and button 0 share an instance number.
            if (how == DIPH_BYID && (KindOf(id) & KindOf(object.desc.type)) &&
                DIDFT_GETINSTANCE(id) == DIDFT_GETINSTANCE(object.desc.type))
                return &object;
        }
        return nullptr;
    }

    HRESULT Device::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA info, DWORD id, DWORD how)
    {
        if (!info || info->dwSize != sizeof(DIDEVICEOBJECTINSTANCEA) || (how != DIPH_BYOFFSET && how != DIPH_BYID))
            return DIERR_INVALIDPARAM;
        const Object* object = FindObject(id, how);
        if (!object)
            return DIERR_OBJECTNOTFOUND;
        std::memset(info, 0, sizeof(*info));
        info->dwSize = sizeof(DIDEVICEOBJECTINSTANCEA);
        info->guidType = object->desc.guidType;
        info->dwOfs = object->offset >= 0 ? static_cast<DWORD>(object->offset) : 0;
        info->dwType = object->desc.type;
        info->dwFlags = object->desc.flags;
        CopyName(info->tszName, object->desc.name);
        return DI_OK;
    }

    // Get and SetProperty cast the header to a larger structure, so this check must come first: it
    // ties dwSize to the structure the property uses. Unknown properties are refused before the
    // header is looked at.
    HRESULT Device::CheckProperty(REFGUID property, LPCDIPROPHEADER header) const
    {
        const bool isDword = property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE || property == DIPROP_DEADZONE;
        if (!isDword && property != DIPROP_RANGE)
            return DIERR_UNSUPPORTED;
        const size_t size = isDword ? sizeof(DIPROPDWORD) : sizeof(DIPROPRANGE);
        // The null test comes first so that the later ones may read the header. A request for the
        // whole device must leave dwObj at 0.
        const bool valid = header && header->dwHeaderSize == sizeof(DIPROPHEADER) && header->dwSize == size &&
                           header->dwHow <= DIPH_BYID && (header->dwHow != DIPH_DEVICE || header->dwObj == 0);
        return valid ? DI_OK : DIERR_INVALIDPARAM;
    }

    HRESULT Device::GetProperty(REFGUID property, LPDIPROPHEADER header)
    {
        if (const HRESULT checked = CheckProperty(property, header); FAILED(checked))
            return checked;

        if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE)
        {
            // Buffer size and axis mode exist once per device, so asking for them by object is
            // unsupported.
            if (header->dwHow != DIPH_DEVICE)
                return DIERR_UNSUPPORTED;
            reinterpret_cast<DIPROPDWORD*>(header)->dwData = property == DIPROP_BUFFERSIZE ? m_bufferSize : m_axisMode;
            return DI_OK;
        }

        // Range and dead zone belong to absolute axes; the device answers for its first one.
        const Object* object = nullptr;
        if (header->dwHow == DIPH_DEVICE)
        {
            for (const Object& o : m_objects)
                if (DIDFT_GETTYPE(o.desc.type) & DIDFT_ABSAXIS)
                {
                    object = &o;
                    break;
                }
        }
        else
            object = FindObject(header->dwObj, header->dwHow);
        // A device without absolute axes doesn't support the property at all, whereas a named
        // object that is missing is a lookup failure.
        if (!object)
            return header->dwHow == DIPH_DEVICE ? DIERR_UNSUPPORTED : DIERR_OBJECTNOTFOUND;
        // The lookup can also yield a button, hat or relative axis, which have neither range nor
        // dead zone.
        if (!(DIDFT_GETTYPE(object->desc.type) & DIDFT_ABSAXIS))
            return DIERR_UNSUPPORTED;
        if (property == DIPROP_RANGE)
        {
            auto* range = reinterpret_cast<DIPROPRANGE*>(header);
            range->lMin = object->min;
            range->lMax = object->max;
        }
        else
            reinterpret_cast<DIPROPDWORD*>(header)->dwData = object->deadZone;
        return DI_OK;
    }

    // Values and targets are checked in full before anything is stored, so a refused call changes
    // nothing. Range and dead zone may be set while acquired, unlike buffer size and axis mode.
    HRESULT Device::SetProperty(REFGUID property, LPCDIPROPHEADER header)
    {
        if (const HRESULT checked = CheckProperty(property, header); FAILED(checked))
            return checked;

        if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE)
        {
            if (header->dwHow != DIPH_DEVICE)
                return DIERR_UNSUPPORTED;
            if (m_acquired)
                return DIERR_ACQUIRED;
            const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            if (property == DIPROP_BUFFERSIZE)
            {
                m_bufferSize = value;
                // Shrinking drops the newest entries and keeps the oldest. A size of 0 empties the
                // buffer and turns buffering off.
                while (m_buffer.size() > m_bufferSize)
                    m_buffer.pop_back();
            }
            else
            {
                if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL)
                    return DIERR_INVALIDPARAM;
                m_axisMode = value;
            }
            return DI_OK;
        }

        LONG min = 0, max = 0;
        DWORD deadZone = 0;
        if (property == DIPROP_RANGE)
        {
            const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
            min = range->lMin;
            max = range->lMax;
            // An empty or reversed range is refused, so Scale can count on a positive span.
            if (min >= max)
                return DIERR_INVALIDPARAM;
        }
        else
        {
            deadZone = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            // The dead zone is in ten-thousandths of the travel from centre to end: 10000 covers
            // all of it.
            if (deadZone > 10000)
                return DIERR_INVALIDPARAM;
        }

        std::vector<Object*> targets;
        if (header->dwHow == DIPH_DEVICE)
        {
            for (Object& o : m_objects)
                if (DIDFT_GETTYPE(o.desc.type) & DIDFT_ABSAXIS)
                    targets.push_back(&o);
            // Nothing to change is reported by a success code, not an error.
            if (targets.empty())
                return DI_PROPNOEFFECT;
        }
        else
        {
            Object* object = FindObject(header->dwObj, header->dwHow);
            if (!object)
                return DIERR_OBJECTNOTFOUND;
            if (!(DIDFT_GETTYPE(object->desc.type) & DIDFT_ABSAXIS))
                return DIERR_UNSUPPORTED;
            targets.push_back(object);
        }
        for (Object* object : targets)
        {
            if (property == DIPROP_RANGE)
            {
                object->min = min;
                object->max = max;
            }
            else
                object->deadZone = deadZone;
            // The last raw position is rescaled at once, so the next state read fits the new
            // settings without waiting for the stick to move. No buffer entry is made. In relative
            // mode the value is accumulated movement and stays as it is.
            if (m_axisMode == DIPROPAXISMODE_ABS)
                object->value = Scale(*object);
        }
        return DI_OK;
    }

    // Focus comes from the events Observe has seen, while the minimized state is asked of SDL
    // directly. With no window set, the focus flag alone decides.
    bool Device::IsForegroundActive() const
    {
        if (!m_windowActive)
            return false;
        auto* window = reinterpret_cast<SDL_Window*>(m_window);
        return !window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED);
    }

    HRESULT Device::Acquire()
    {
        if (!m_formatSet)
            return DIERR_INVALIDPARAM;
        // A repeated call returns early, so it doesn't discard data buffered since the first.
        if (m_acquired)
            return S_FALSE;
        // Only foreground devices depend on the window; background ones can be acquired at any
        // time.
        if ((m_coopFlags & DISCL_FOREGROUND) && !IsForegroundActive())
            return DIERR_OTHERAPPHASPRIO;
        m_acquired = true;
        m_buffer.clear();
        m_overflow = false;
        // Movement and presses from before acquisition must not show up in the first read. Button
        // values stay, so a button still held down reads as pressed.
        for (Object& object : m_objects)
        {
            object.unreadPress = false;
            if (m_axisMode == DIPROPAXISMODE_REL && (KindOf(object.desc.type) & DIDFT_AXIS))
                object.value = 0;
        }
        return DI_OK;
    }

    HRESULT Device::Unacquire()
    {
        if (!m_acquired)
            return DI_NOEFFECT;
        m_acquired = false;
        return DI_OK;
    }

    // Fills the caller's structure according to the data format. The read has side effects: it
    // uses up unread presses and, in relative mode, the movement gathered so far.
    HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
    {
        if (!m_formatSet || !data || size != m_dataSize)
            return DIERR_INVALIDPARAM;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        auto* bytes = static_cast<BYTE*>(data);
        // Fields for which the device has no object keep this zero.
        std::memset(bytes, 0, size);
        for (Object& object : m_objects)
        {
            if (object.offset < 0)
                continue;
            if (KindOf(object.desc.type) & DIDFT_BUTTON)
            {
                // A press released again since the last read still shows, this once.
                bytes[object.offset] = static_cast<BYTE>(object.unreadPress ? 0x80 : object.value);
                // A tap that began and ended between two reads shows 0x80 in the first and 0 in
                // the next.
                object.unreadPress = false;
            }
            else
                std::memcpy(bytes + object.offset, &object.value, 4);
            // Relative readings are the movement since the last reading.
            if (m_axisMode == DIPROPAXISMODE_REL && (KindOf(object.desc.type) & DIDFT_AXIS))
                object.value = 0;
        }
        return DI_OK;
    }

    // On entry *inOut is the room in data, on return the number of entries taken. With a null data
    // pointer the entries are counted and, unless peeking, discarded, which lets a caller flush
    // the buffer.
    HRESULT Device::GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut, DWORD flags)
    {
        if (!inOut || objectSize != sizeof(DIDEVICEOBJECTDATA) || !m_formatSet)
            return DIERR_INVALIDPARAM;
        if (m_bufferSize == 0)
            return DIERR_NOTBUFFERED;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        // The data go out as they came, the oldest first.
        const size_t taken = std::min(m_buffer.size(), static_cast<size_t>(*inOut));
        if (data)
            std::copy(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(taken), data);
        // The overflow state is picked up before the flag is cleared below, so it is reported by
        // one read that isn't a peek.
        const HRESULT result = m_overflow ? DI_BUFFEROVERFLOW : DI_OK;
        if (!(flags & DIGDD_PEEK))
        {
            // With 5 entries buffered and room for 3, the oldest 3 leave and 2 stay for the next
            // call. A peek leaves both entries and overflow flag alone.
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(taken));
            m_overflow = false;
        }
        *inOut = static_cast<DWORD>(taken);
        return result;
    }

    // Assigns the format's entries to the device's objects in order, each to the first free object
    // that fits. An error leaves the previous format in force.
    HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format)
    {
        if (m_acquired)
            return DIERR_ACQUIRED;
        if (!format || format->dwSize != sizeof(DIDATAFORMAT) || format->dwObjSize != sizeof(DIOBJECTDATAFORMAT) ||
            (format->dwDataSize % 4) != 0 || (format->dwNumObjs && !format->rgodf))
            return DIERR_INVALIDPARAM;

        // Offsets are collected here and copied to the objects only once all entries have passed.
        // -1 marks an object as still free.
        std::vector<long> offsets(m_objects.size(), -1);
        for (DWORD i = 0; i < format->dwNumObjs; ++i)
        {
            const DIOBJECTDATAFORMAT& entry = format->rgodf[i];
            const DWORD kind = KindOf(entry.dwType);
            const bool anyInstance = (entry.dwType & DIDFT_INSTANCEMASK) == DIDFT_ANYINSTANCE;
            // An entry must name a known kind and lie within the data size, since GetDeviceState
            // writes at its offset without further checks. Four-byte values must also be aligned.
            if (!kind || entry.dwOfs + WidthOf(entry.dwType) > format->dwDataSize ||
                (WidthOf(entry.dwType) == 4 && entry.dwOfs % 4 != 0))
                return DIERR_INVALIDPARAM;
            bool placed = false;
            for (size_t j = 0; j < m_objects.size() && !placed; ++j)
            {
                const ObjectDesc& desc = m_objects[j].desc;
                // Skipping claimed objects is what lets several identical entries, such as eight
                // any-button ones, spread over different buttons.
                if (offsets[j] >= 0 || !(kind & KindOf(desc.type)))
                    continue;
                // A null GUID accepts any object of the right kind.
                if (entry.pguid && *entry.pguid != desc.guidType)
                    continue;
                if (!anyInstance && DIDFT_GETINSTANCE(entry.dwType) != DIDFT_GETINSTANCE(desc.type))
                    continue;
                offsets[j] = static_cast<long>(entry.dwOfs);
                placed = true;
            }
            // Optional entries without a match are ignored, and their bytes read as zero.
            if (!placed && !(entry.dwType & DIDFT_OPTIONAL))
                return DIERR_INVALIDPARAM;
        }
        // Objects the new format doesn't use get -1, which also removes any place they had in an
        // earlier format.
        for (size_t j = 0; j < m_objects.size(); ++j)
            m_objects[j].offset = offsets[j];
        m_formatSet = true;
        m_dataSize = format->dwDataSize;
        // Buffered entries hold offsets of the old format, which would be misread under the new
        // one.
        m_buffer.clear();
        m_overflow = false;
        return DI_OK;
    }

    HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
    {
        if (m_acquired)
            return DIERR_ACQUIRED;
        // Comparing the two tests with != demands exactly one flag of the pair; neither or both is
        // refused.
        const bool oneShare = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        const bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        if (!window || !oneShare || !oneScope)
            return DIERR_INVALIDPARAM;
        m_window = window;
        m_coopFlags = flags;
        // The window counts as active until a focus event says otherwise.
        m_windowActive = true;
        return DI_OK;
    }

    // Input arrives through the SDL observer, so there is nothing to fetch, and an acquired device
    // reports no effect.
    HRESULT Device::Poll()
    {
        return m_acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
    }

    // Static bridge for the observer interface: user is the this pointer given at registration.
    void Device::Observe(const SDL_Event& event, void* user)
    {
        static_cast<Device*>(user)->Observe(event);
    }

    // Handles focus first, so an event that ends the acquisition is no longer recorded. OnEvent
    // runs whether or not the device is acquired, which keeps the values current.
    void Device::Observe(const SDL_Event& event)
    {
        if (event.type == SDL_WINDOWEVENT && m_window &&
            event.window.windowID == SDL_GetWindowID(reinterpret_cast<SDL_Window*>(m_window)))
        {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            {
                m_windowActive = false;
                // Regaining focus doesn't undo this; the program has to call Acquire again.
                if (m_coopFlags & DISCL_FOREGROUND)
                    m_acquired = false;
            }
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                m_windowActive = true;
        }
        OnEvent(event);
    }

    // Buffers a change only while the device is acquired, buffering is on and the object has a
    // place in the format. The object's value is updated by the callers regardless.
    void Device::Record(Object& object, DWORD data, DWORD time)
    {
        if (!m_acquired || m_bufferSize == 0 || object.offset < 0)
            return;
        if (m_buffer.size() >= m_bufferSize)
        {
            // A full buffer keeps its oldest entries and drops the new one. The flag tells the
            // next GetDeviceData that something was lost.
            m_overflow = true;
            return;
        }
        m_buffer.push_back({static_cast<DWORD>(object.offset), data, time, NextSequence(), 0});
    }

    // Maps a raw position to the object's range. With a dead zone of 2000 and a range of -1000 to
    // 1000, a raw deflection of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5 and results in 500.
    LONG Device::Scale(const Object& object) const
    {
        // SDL's lowest value, -32768, would come out just under -1, so it is clamped.
        double r = std::clamp(object.raw / 32767.0, -1.0, 1.0);
        const double deadZone = object.deadZone / 10000.0;
        // Also catches a dead zone of 10000, where the division below would be by zero.
        if (std::fabs(r) <= deadZone)
            r = 0.0;
        else if (deadZone > 0.0)
            r = std::copysign((std::fabs(r) - deadZone) / (1.0 - deadZone), r);
        // Computed in double, because max - min can exceed a LONG.
        const double span = static_cast<double>(object.max) - static_cast<double>(object.min);
        return static_cast<LONG>(std::lround(object.min + (r + 1.0) / 2.0 * span));
    }

    // Repeated reports of the same state are ignored, so buffer entries stand for real changes. An
    // index out of range throws.
    void Device::SetButton(size_t index, bool pressed, DWORD time)
    {
        Object& object = m_objects.at(index);
        const LONG value = pressed ? 0x80 : 0;
        if (object.value == value)
            return;
        object.value = value;
        // Kept apart from the value so that a quick release can't hide the press from
        // GetDeviceState.
        if (pressed)
            object.unreadPress = true;
        Record(object, static_cast<DWORD>(value), time);
    }

    // For sources that report movement rather than position. In relative mode the buffer gets this
    // step; in absolute mode it gets the running total.
    void Device::MoveAxis(size_t index, LONG delta, DWORD time)
    {
        if (delta == 0)
            return;
        Object& object = m_objects.at(index);
        object.value += delta;
        Record(object, static_cast<DWORD>(m_axisMode == DIPROPAXISMODE_REL ? delta : object.value), time);
    }

    // Compares scaled positions, not raw ones, so jitter inside the dead zone or too small to
    // change the result produces no entry.
    void Device::SetAxis(size_t index, int raw, DWORD time)
    {
        Object& object = m_objects.at(index);
        const LONG before = Scale(object);
        object.raw = raw;
        const LONG after = Scale(object);
        if (after == before)
            return;
        if (m_axisMode == DIPROPAXISMODE_REL)
        {
            // A move from 500 to 520 adds 20 to the unread movement and records 20.
            object.value += after - before;
            Record(object, static_cast<DWORD>(after - before), time);
        }
        else
        {
            object.value = after;
            Record(object, static_cast<DWORD>(after), time);
        }
    }

    // Takes hundredths of a degree, or 0xFFFFFFFF for centred, which is stored as -1. The buffer
    // receives the unsigned form.
    void Device::SetPov(size_t index, DWORD hundredths, DWORD time)
    {
        Object& object = m_objects.at(index);
        if (object.value == static_cast<LONG>(hundredths))
            return;
        object.value = static_cast<LONG>(hundredths);
        Record(object, hundredths, time);
    }
}
