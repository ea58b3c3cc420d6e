/*
 * Turns SDL key events into button changes of a keyboard device. The shared key table supplies
 * both the objects, built once at creation, and the translation of each event's scancode to an
 * object code. An index array then leads from that code to the object's position, which is what
 * SetButton expects.
 */
#include "Devices.h"

#include "../input/KeyTable.h"

#include <array>

namespace dinput
{
    const DWORD kKeyboardDevType = DI8DEVTYPE_KEYBOARD | (4u << 8);

    DWORD DikFromScancode(SDL_Scancode scancode)
    {
        return PlatformKeyInfo(scancode).dik;
    }

    namespace
    {
        constexpr size_t kNoObject = ~size_t(0);

        // One object per key of the table, in key-code order.
        std::vector<ObjectDesc> KeyboardObjects()
        {
            // Indexed by object code; null means no key. When several table rows share a code, the
            // first one names it.
            std::array<const char*, 256> names{};
            int count = 0;
            const KeyInfo* table = PlatformKeyTable(&count);
            for (int i = 0; i < count; ++i)
                if (table[i].dik && !names[table[i].dik])
                {
                    const char* name = DirectInputKeyName(table[i].dik);
                    names[table[i].dik] = name ? name : SDL_GetScancodeName(table[i].sdl);
                }
            std::vector<ObjectDesc> objects;
            for (DWORD dik = 1; dik < 256; ++dik)
                if (names[dik])
                    objects.push_back({GUID_Key, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(dik), 0, names[dik]});
            return objects;
        }

        class Keyboard final : public Device
        {
        public:
            explicit Keyboard(std::vector<ObjectDesc> objects)
                : Device(GUID_SysKeyboard, GUID_SysKeyboard, kKeyboardDevType, "Keyboard", objects, DIPROPAXISMODE_ABS)
            {
                m_index.fill(kNoObject);
                // Codes have gaps, so a code and its object's position differ and need this map.
                for (size_t i = 0; i < objects.size(); ++i)
                    m_index[DIDFT_GETINSTANCE(objects[i].type) & 0xFF] = i;
            }

        private:
            void OnEvent(const SDL_Event& event) override
            {
                // Auto-repeat sends further key-down events for a held key, which are no change of
                // state.
                if ((event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) || event.key.repeat)
                    return;
                // A key without an object code gives 0. No object has instance 0, so that slot
                // still holds kNoObject and the event is dropped.
                const size_t index = m_index[DikFromScancode(event.key.keysym.scancode) & 0xFF];
                if (index != kNoObject)
                    SetButton(index, event.type == SDL_KEYDOWN, event.key.timestamp);
            }

            std::array<size_t, 256> m_index;
        };
    }

    IDirectInputDevice8A* CreateKeyboard() { return new Keyboard(KeyboardObjects()); }
}
