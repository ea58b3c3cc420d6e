/*
 * Checks a DirectInput 8 implementation fed by SDL events, driving it through its COM interfaces.
 * The fixture brings up SDL, a hidden window and the IDirectInput8 object; Open then makes a
 * device that is formatted, buffered and acquired, and TearDown releases it. A test sends key,
 * mouse, focus or virtual joystick input, then compares what the device reports as buffered data
 * (ReadData, GetDeviceData) and as immediate state (GetDeviceState). Input is sent after the
 * device is acquired, since a device that is not acquired buffers nothing. Several tables of cases
 * run on one device without a reset, so a key left down by one case is still down in the next.
 */
#include "InputTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

using namespace inputtest;

namespace
{
    // What Collect gathers in one EnumDevices call; a pointer to it travels through the callback's
    // untyped ref argument.
    struct Found
    {
        std::vector<DIDEVICEINSTANCEA> devices;
    };

    // Copies the instance, so the result does not depend on the enumerator's own storage after the
    // callback returns. DIENUM_CONTINUE keeps the enumeration going; DIENUM_STOP here would leave
    // at most one device and hide duplicates from the size checks.
    BOOL Collect(LPCDIDEVICEINSTANCEA instance, LPVOID ref)
    {
        static_cast<Found*>(ref)->devices.push_back(*instance);
        return DIENUM_CONTINUE;
    }

    // Holds the window, the DirectInput object and the devices of one test. The tests add a device
    // to the list as soon as they have it, which leaves the releasing to TearDown.
    class DirectInputTest : public ::testing::Test
    {
    protected:
        // A failed ASSERT returns from here at once and the test body is not run, but TearDown
        // still is; the members not yet reached are then null, which is why TearDown checks them.
        void SetUp() override
        {
            ASSERT_TRUE(sdl.ok) << SDL_GetError();
            window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            void* out = nullptr;
            ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &out, nullptr), DI_OK);
            di = static_cast<IDirectInput8*>(out);
        }

        // Undoes SetUp in reverse: devices first, then the object that created them, then the
        // window whose handle they were given. SDL itself goes later, with the sdl member, when
        // the fixture is destroyed.
        void TearDown() override
        {
            for (IDirectInputDevice8* device : devices)
                device->Release();
            if (di)
                di->Release();
            if (window)
                SDL_DestroyWindow(window);
        }

        // The window handle is the SDL_Window pointer itself under another type, not a native
        // handle, so the code under test has to take it as such.
        HWND Hwnd() const { return reinterpret_cast<HWND>(window); }

        // A device set up as the engine sets its devices up.
        IDirectInputDevice8* Open(const GUID& guid, const DIDATAFORMAT& format, DWORD bufferSize = 16,
                                  DWORD coop = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)
        {
            IDirectInputDevice8* device = nullptr;
            EXPECT_EQ(di->CreateDevice(guid, &device, nullptr), DI_OK);
            if (!device)
                return nullptr;
            // Listed before the set-up calls below, so the device is released at the end even if
            // one of them fails its expectation.
            devices.push_back(device);
            // The level, the format and the buffer size come before Acquire: without a data format
            // Acquire returns DIERR_INVALIDPARAM, and an acquired device can refuse a property
            // with DIERR_ACQUIRED.
            EXPECT_EQ(device->SetCooperativeLevel(Hwnd(), coop), DI_OK);
            EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
            // The header gives the size of the whole structure, the size of the header, the object
            // (0) and how the object is named, here the whole device. The value counts data, not
            // bytes: a size of 4 holds four key presses.
            DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
            EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
            EXPECT_EQ(device->Acquire(), DI_OK);
            return device;
        }

        std::string ObjectName(IDirectInputDevice8* device, DWORD offset)
        {
            DIDEVICEOBJECTINSTANCEA info{};
            // The caller states the structure's size before the call; DirectInput uses it to tell
            // which version of the structure it was given.
            info.dwSize = sizeof(info);
            if (FAILED(device->GetObjectInfo(&info, offset, DIPH_BYOFFSET)))
                return "<none>";
            return info.tszName;
        }

        // Declared first and so destroyed last, after the other members and after TearDown has
        // destroyed the window.
        SdlVideo sdl;
        SDL_Window* window = nullptr;
        IDirectInput8* di = nullptr;
        // One reference is held for each entry and given back in TearDown, so a test must not
        // release a listed device itself.
        std::vector<IDirectInputDevice8*> devices;
    };

TEST_F(DirectInputTest, EnumeratesTheSystemKeyboardAndMouseByClassAndType)
{
    Found keyboards, mice, all;
    ASSERT_EQ(di->EnumDevices(DI8DEVCLASS_KEYBOARD, Collect, &keyboards, DIEDFL_ALLDEVICES), DI_OK);
    // The same parameter takes a device class or a device type; this call filters by type, the one
    // above by class.
    ASSERT_EQ(di->EnumDevices(DI8DEVTYPE_MOUSE, Collect, &mice, DIEDFL_ALLDEVICES), DI_OK);
    ASSERT_EQ(di->EnumDevices(DI8DEVCLASS_ALL, Collect, &all, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(keyboards.devices.size(), 1u);
    ASSERT_EQ(mice.devices.size(), 1u);
    EXPECT_EQ(keyboards.devices[0].guidInstance, GUID_SysKeyboard);
    EXPECT_EQ(mice.devices[0].guidInstance, GUID_SysMouse);
    EXPECT_EQ(GET_DIDEVICE_TYPE(keyboards.devices[0].dwDevType), DI8DEVTYPE_KEYBOARD);
    EXPECT_STREQ(keyboards.devices[0].tszInstanceName, "Keyboard");
    EXPECT_STREQ(mice.devices[0].tszInstanceName, "Mouse");
    // A lower bound, because controllers attached to the machine running the test may be
    // enumerated beside the keyboard and the mouse.
    EXPECT_GE(all.devices.size(), 2u);

    // The GUIDs are written out rather than taken from the headers, so a wrong definition of the
    // constants cannot agree with itself. The two differ only in the last digit of the first
    // field, 61 for the keyboard and 60 for the mouse.
    const GUID keyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    const GUID mouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    EXPECT_EQ(GUID_SysKeyboard, keyboard);
    EXPECT_EQ(GUID_SysMouse, mouse);
}

TEST_F(DirectInputTest, RefusesUnknownDevicesVersionsAndInterfaces)
{
    IDirectInputDevice8* device = nullptr;
    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(di->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    // A refusal must leave the caller's pointer null, so code that looks at the pointer alone also
    // sees the failure.
    EXPECT_EQ(device, nullptr);

    void* out = nullptr;
    // Versions on either side of the supported one give different errors: a lower number is too
    // old, a higher one is a beta.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8, &out, nullptr), DIERR_BETADIRECTINPUTVERSION);
    // A well-formed GUID that is not an interface's: the version is right here, so the refusal
    // comes from the interface id alone.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysMouse, &out, nullptr), DIERR_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DirectInputTest, KeysReportTheirScanCodesAndNames)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard, 64);
    ASSERT_NE(keyboard, nullptr);

    struct Case
    {
        SDL_Scancode sdl;
        // The DirectInput key code, which is also the key's byte offset in the keyboard data
        // format; it is therefore compared with dwOfs and passed to ObjectName as an offset.
        DWORD dik;
        const char* name;
    };
    // Codes from 0x80 up belong to the second key of a pair that shares a base code: Ctrl is 0x1D
    // and Right Ctrl 0x1D + 0x80 = 0x9D, Num 7 is 0x47 and Home 0xC7, "/" is 0x35 and Num / 0xB5.
    // Losing the high bit would turn one key into the other.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, "Esc"},        {SDL_SCANCODE_1, 0x02, "1"},
        {SDL_SCANCODE_0, 0x0B, "0"},               {SDL_SCANCODE_BACKSPACE, 0x0E, "Backspace"},
        {SDL_SCANCODE_W, 0x11, "W"},               {SDL_SCANCODE_P, 0x19, "P"},
        {SDL_SCANCODE_RETURN, 0x1C, "Enter"},      {SDL_SCANCODE_LCTRL, 0x1D, "Ctrl"},
        {SDL_SCANCODE_A, 0x1E, "A"},               {SDL_SCANCODE_S, 0x1F, "S"},
        {SDL_SCANCODE_D, 0x20, "D"},               {SDL_SCANCODE_GRAVE, 0x29, "`"},
        {SDL_SCANCODE_LSHIFT, 0x2A, "Shift"},      {SDL_SCANCODE_SLASH, 0x35, "/"},
        {SDL_SCANCODE_RSHIFT, 0x36, "Right Shift"}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, "Num *"},
        {SDL_SCANCODE_LALT, 0x38, "Alt"},          {SDL_SCANCODE_SPACE, 0x39, "Space"},
        {SDL_SCANCODE_F1, 0x3B, "F1"},             {SDL_SCANCODE_F3, 0x3D, "F3"},
        {SDL_SCANCODE_F12, 0x58, "F12"},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, "Num Lock"},
        {SDL_SCANCODE_KP_7, 0x47, "Num 7"},        {SDL_SCANCODE_KP_ENTER, 0x9C, "Num Enter"},
        {SDL_SCANCODE_RCTRL, 0x9D, "Right Ctrl"},  {SDL_SCANCODE_KP_DIVIDE, 0xB5, "Num /"},
        {SDL_SCANCODE_RALT, 0xB8, "Right Alt"},    {SDL_SCANCODE_PAUSE, 0xC5, "Pause"},
        {SDL_SCANCODE_HOME, 0xC7, "Home"},         {SDL_SCANCODE_UP, 0xC8, "Up"},
        {SDL_SCANCODE_PAGEUP, 0xC9, "Page Up"},    {SDL_SCANCODE_LEFT, 0xCB, "Left"},
        {SDL_SCANCODE_RIGHT, 0xCD, "Right"},       {SDL_SCANCODE_DOWN, 0xD0, "Down"},
        {SDL_SCANCODE_DELETE, 0xD3, "Delete"},     {SDL_SCANCODE_LGUI, 0xDB, "Left Windows"},
        {SDL_SCANCODE_APPLICATION, 0xDD, "Application"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The last argument is the time of the event; the press's 10 must come back as its datum's
        // dwTimeStamp.
        Key(c.sdl, true, 10);
        Key(c.sdl, false, 20);
        // Two reads are joined before the checks, so these hold whether the press and the release
        // arrive in one read or in two. Both are also out of the buffer before the next key.
        auto data = ReadData(keyboard);
        const auto release = ReadData(keyboard);   // a release comes in the read after its press
        data.insert(data.end(), release.begin(), release.end());
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data[0].dwOfs, c.dik);
        EXPECT_EQ(data[0].dwData, 0x80u);
        EXPECT_EQ(data[0].dwTimeStamp, 10u);
        EXPECT_EQ(data[1].dwOfs, c.dik);
        EXPECT_EQ(data[1].dwData, 0u);
        EXPECT_EQ(ObjectName(keyboard, c.dik), c.name);
        // The name is looked up without a device too, and must agree with the one the device
        // gives.
        EXPECT_STREQ(DirectInputKeyName(c.dik), c.name);
    }
    // Offset 0 is inside the 256 bytes of the state, but no key has that code.
    EXPECT_EQ(ObjectName(keyboard, 0), "<none>");
}

TEST_F(DirectInputTest, KeyboardStateAndRepeatsAndUnknownKeys)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    Key(SDL_SCANCODE_W, true);
    // An autorepeat as SDL sends it: another key-down event for a key already held, told apart by
    // its repeat field.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_W;
    Notify(repeat);
    Key(SDL_SCANCODE_UNKNOWN, true);
    // Three key-down events leave one datum: the repeat and the key without a known scancode add
    // none.
    EXPECT_EQ(ReadData(keyboard).size(), 1u);

    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[DIK_W], 0x80);
    EXPECT_EQ(keys[DIK_S], 0);
    // The size passed must be that of the data format, 256 bytes for the keyboard; a smaller
    // buffer is refused rather than partly filled.
    EXPECT_EQ(keyboard->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
}

// Events between two reads, and what each of three reads shows of one button or key: a press
// that was released again before a read is still seen down once.
TEST_F(DirectInputTest, PressesBetweenTwoReadsAreNeverLost)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_TRUE(keyboard && mouse);
    // Down and Up send an event, Read takes the immediate state and adds one entry to the case's
    // list of readings.
    enum Step { Down, Up, Read };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<BYTE> reads;   // the state at each read
    };
    // A press is kept until a read has shown it. In "tap after a read of it held" the first read
    // gives 0x80; then come up, down, up, and the second read still gives 0x80 though the button
    // is up, because it was pressed since the first; the third gives 0. In "released after a read"
    // nothing was pressed since, so the read after the release gives 0 at once.
    const Case cases[] = {
        {"tap between two reads", {Down, Up, Read, Read}, {0x80, 0}},
        {"two taps between two reads", {Down, Up, Down, Up, Read, Read}, {0x80, 0}},
        {"held over reads", {Down, Read, Read, Up, Read}, {0x80, 0x80, 0}},
        {"released after a read", {Down, Read, Up, Read, Read}, {0x80, 0, 0}},
        {"tap and press again", {Down, Up, Down, Read, Read}, {0x80, 0x80}},
        {"tap after a read of it held", {Down, Read, Up, Down, Up, Read, Read}, {0x80, 0x80, 0}},
        {"nothing", {Read, Read}, {0, 0}},
    };
    // Runs the whole table on one device; how to press and how to read are passed in, so the key
    // and the mouse button are held to the same readings.
    const auto run = [&](IDirectInputDevice8* device, const std::function<void(bool)>& press,
                         const std::function<BYTE()>& read, const char* kind) {
        for (const Case& c : cases)
        {
            std::vector<BYTE> reads;
            for (Step step : c.steps)
                if (step == Read)
                    reads.push_back(read());
                else
                    press(step == Down);
            EXPECT_EQ(reads, c.reads) << kind << ": " << c.name;
            // The cases read the immediate state, so the buffered data are taken out here. The
            // table sends 17 events (2 + 4 + 2 + 2 + 3 + 4 + 0), more than the 16 data Open allows
            // for by default.
            while (!ReadData(device).empty())
            {
            }
        }
    };
    run(keyboard, [](bool down) { Key(SDL_SCANCODE_SPACE, down); },
        [&] {
            BYTE keys[256];
            EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
            // A neighbouring key must stay up, so a press is kept for its own key and not for the
            // whole keyboard.
            EXPECT_EQ(keys[DIK_A], 0);
            return keys[DIK_SPACE];
        },
        "key");
    run(mouse, [](bool down) { MouseButton(SDL_BUTTON_LEFT, down); },
        [&] {
            DIMOUSESTATE2 state{};
            EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
            EXPECT_EQ(state.rgbButtons[1], 0);
            return state.rgbButtons[0];
        },
        "mouse button");
}

// A read hands out the buffered data as they came, a tap's press and release together, so a reader
// can put them in order with what else happened between; a read with less room takes the oldest,
// and the rest wait for the next read.
TEST_F(DirectInputTest, AReadHandsOutTheDataInTheOrderTheyCame)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // A key and its data byte, used both for the events sent and for the data expected back.
    struct Datum { DWORD dik; DWORD data; };
    using Read = std::vector<Datum>;
    struct Case
    {
        const char* name;
        std::vector<Datum> events;   // in order: the key and 0x80 for down, 0 for up
        DWORD room;                  // of each read
        // The list ends with an empty read, which proves that nothing was left behind or handed
        // out twice.
        std::vector<Read> reads;
    };
    // The order of the cases matters: "tap among other keys" leaves W, E and R down, and the case
    // after it releases them. In the last case five data meet a room of 2, so the reads take 2, 2,
    // 1 and then 0.
    const Case cases[] = {
        {"tap", {{DIK_Q, 0x80}, {DIK_Q, 0}}, 16, {{{DIK_Q, 0x80}, {DIK_Q, 0}}, {}}},
        {"tap among other keys",
         {{DIK_W, 0x80}, {DIK_Q, 0x80}, {DIK_E, 0x80}, {DIK_Q, 0}, {DIK_R, 0x80}},
         16,
         {{{DIK_W, 0x80}, {DIK_Q, 0x80}, {DIK_E, 0x80}, {DIK_Q, 0}, {DIK_R, 0x80}}, {}}},
        {"releases of keys pressed in an earlier read", {{DIK_W, 0}, {DIK_E, 0}, {DIK_R, 0}}, 16,
         {{{DIK_W, 0}, {DIK_E, 0}, {DIK_R, 0}}, {}}},
        {"two taps",
         {{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_Q, 0x80}, {DIK_Q, 0}},
         16,
         {{{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_Q, 0x80}, {DIK_Q, 0}}, {}}},
        {"typed keys",
         {{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_W, 0x80}, {DIK_W, 0}, {DIK_E, 0x80}, {DIK_E, 0}},
         16,
         {{{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_W, 0x80}, {DIK_W, 0}, {DIK_E, 0x80}, {DIK_E, 0}}, {}}},
        {"typed keys into little room",
         {{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_W, 0x80}, {DIK_W, 0}, {DIK_E, 0x80}},
         2,
         {{{DIK_Q, 0x80}, {DIK_Q, 0}}, {{DIK_W, 0x80}, {DIK_W, 0}}, {{DIK_E, 0x80}}, {}}},
    };
    // Covers just the four keys of the table; another code would fall through to R, so a new key
    // needs its own branch.
    const auto scancode = [](DWORD dik) {
        return dik == DIK_Q ? SDL_SCANCODE_Q : dik == DIK_W ? SDL_SCANCODE_W : dik == DIK_E ? SDL_SCANCODE_E
                                                                                              : SDL_SCANCODE_R;
    };
    for (const Case& c : cases)
    {
        for (const Datum& e : c.events)
            Key(scancode(e.dik), e.data != 0);
        // A peek hands out what the read after it takes.
        DIDEVICEOBJECTDATA peeked[16];
        // On the way in the count is the room in the array, on the way out the number of data
        // handed over. The room must not exceed the 16 entries of peeked.
        DWORD count = c.room;
        ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), peeked, &count, DIGDD_PEEK), DI_OK);
        DWORD previous = 0;
        for (size_t r = 0; r < c.reads.size(); ++r)
        {
            const auto data = ReadData(keyboard, c.room);
            if (r == 0)
            {
                // The peek has the same room as the first read, so equal counts and equal sequence
                // numbers show that it took nothing out of the buffer and saw the same data.
                ASSERT_EQ(count, data.size()) << c.name;
                for (size_t i = 0; i < data.size(); ++i)
                    EXPECT_EQ(peeked[i].dwSequence, data[i].dwSequence) << c.name << ", datum " << i;
            }
            ASSERT_EQ(data.size(), c.reads[r].size()) << c.name << ", read " << r;
            for (size_t i = 0; i < data.size(); ++i)
            {
                EXPECT_EQ(data[i].dwOfs, c.reads[r][i].dik) << c.name << ", read " << r << ", datum " << i;
                EXPECT_EQ(data[i].dwData, c.reads[r][i].data) << c.name << ", read " << r << ", datum " << i;
                // The very first datum has nothing before it to compare with. The first datum of a
                // later read is compared with the last one of the read before, so the sequence
                // must rise across reads as well.
                if (r + i > 0)
                {
                    EXPECT_GT(data[i].dwSequence, previous) << c.name << ", read " << r << ", datum " << i;
                }
                previous = data[i].dwSequence;
            }
        }
    }
}

// A read into no buffer takes the data as they come, the data of a button after its press too:
// with INFINITE a peek counts the whole buffer and a read flushes it.
TEST_F(DirectInputTest, AReadIntoNoBufferCountsOrFlushesEveryDatum)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    struct Case
    {
        const char* name;
        std::vector<std::pair<SDL_Scancode, bool>> events;
    };
    // "a held key released" relies on the case before it, which leaves W down; moved ahead of it,
    // the release would have no press to end.
    const Case cases[] = {
        {"tap", {{SDL_SCANCODE_Q, true}, {SDL_SCANCODE_Q, false}}},
        {"two taps and a held key",
         {{SDL_SCANCODE_Q, true}, {SDL_SCANCODE_Q, false}, {SDL_SCANCODE_W, true}, {SDL_SCANCODE_Q, true},
          {SDL_SCANCODE_Q, false}}},
        {"a held key released", {{SDL_SCANCODE_W, false}}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
    {
        for (const auto& [key, down] : c.events)
            Key(key, down);
        // With a null buffer INFINITE stands for no limit, and the call replaces it with the
        // number of data found.
        DWORD count = INFINITE;
        ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, DIGDD_PEEK), DI_OK) << c.name;
        EXPECT_EQ(count, c.events.size()) << c.name << ": the peek counts them all";
        // Set again because the peek has overwritten it; left as it was, it would limit the flush
        // to the peek's count.
        count = INFINITE;
        ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK) << c.name;
        EXPECT_EQ(count, c.events.size()) << c.name << ": the flush takes them all";
        EXPECT_TRUE(ReadData(keyboard).empty()) << c.name << ": nothing is left after the flush";
    }
}

TEST_F(DirectInputTest, MouseAxesWheelAndButtonsAtTheirOffsets)
{
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_NE(mouse, nullptr);
    // Six calls make seven data, since a move along both axes gives one datum for X and one for Y.
    MouseMove(3, -2);
    MouseWheel(1);
    MouseButton(SDL_BUTTON_LEFT, true);
    MouseButton(SDL_BUTTON_RIGHT, true);
    MouseButton(SDL_BUTTON_MIDDLE, true);
    MouseButton(SDL_BUTTON_LEFT, false);

    // One read hands out them all, the left button's release after its press.
    const auto data = ReadData(mouse);
    ASSERT_EQ(data.size(), 7u);
    // The offsets are those of DIMOUSESTATE2: three LONG axes at 0, 4 and 8, then a byte for each
    // button from 12. The wheel is the third axis, and one notch counts 120. The last 12 is the
    // left button's release.
    const DWORD offsets[] = {0, 4, 8, 12, 13, 14, 12};
    const LONG values[] = {3, -2, 120, 0x80, 0x80, 0x80, 0};
    for (size_t i = 0; i < data.size(); ++i)
    {
        EXPECT_EQ(data[i].dwOfs, offsets[i]) << i;
        EXPECT_EQ(static_cast<LONG>(data[i].dwData), values[i]) << i;
    }
    EXPECT_TRUE(ReadData(mouse).empty());

    // The buffer is already empty, yet the state still holds the movement and the left button's
    // tap: buffered and immediate readings are kept apart, and taking one does not use up the
    // other.
    DIMOUSESTATE2 state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 3);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0x80);   // pressed and released since the last read
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    // Relative readings are the movement since the last reading.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    // The second reading drops the movement and the finished tap, while the right button still
    // reads 0x80 because it is held down.
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);

    EXPECT_EQ(ObjectName(mouse, 0), "X-axis");
    EXPECT_EQ(ObjectName(mouse, 4), "Y-axis");
    EXPECT_EQ(ObjectName(mouse, 8), "Wheel");
    EXPECT_EQ(ObjectName(mouse, 12), "Button 0");
    // The eight buttons fill offsets 12 to 19, so 20 is the first offset past the end of the
    // format.
    EXPECT_EQ(ObjectName(mouse, 19), "Button 7");
    EXPECT_EQ(ObjectName(mouse, 20), "<none>");

    DIDEVICEOBJECTINSTANCEA info{};
    info.dwSize = sizeof(info);
    ASSERT_EQ(mouse->GetObjectInfo(&info, 0, DIPH_BYOFFSET), DI_OK);
    EXPECT_EQ(DIDFT_GETTYPE(info.dwType), DIDFT_RELAXIS);
    ASSERT_EQ(mouse->GetObjectInfo(&info, 13, DIPH_BYOFFSET), DI_OK);
    EXPECT_EQ(DIDFT_GETTYPE(info.dwType), DIDFT_PSHBUTTON);
}

TEST_F(DirectInputTest, AbsoluteMouseAxesReportPositions)
{
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_NE(mouse, nullptr);
    DIPROPDWORD mode{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAXISMODE_ABS};
    // The axis mode cannot change while the device is acquired, hence the round of Unacquire,
    // SetProperty and Acquire that follows.
    EXPECT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &mode.diph), DIERR_ACQUIRED);
    ASSERT_EQ(mouse->Unacquire(), DI_OK);
    ASSERT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    MouseMove(5, 0);
    MouseMove(5, 0);
    const auto data = ReadData(mouse);
    ASSERT_EQ(data.size(), 2u);
    // The second datum is the position 5 + 5 = 10; in relative mode it would be the 5 of the last
    // movement.
    EXPECT_EQ(static_cast<LONG>(data[1].dwData), 10);
}

TEST_F(DirectInputTest, OneSequenceCounterAcrossDevicesThroughTheWrap)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard);
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_TRUE(keyboard && mouse);
    // Starts two below the wrap, so the four events, alternating between the devices, take
    // 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1. The keyboard gets the first and third, the mouse the second
    // and fourth.
    DirectInputSetNextSequence(0xFFFFFFFEu);
    Key(SDL_SCANCODE_A, true);
    MouseButton(SDL_BUTTON_LEFT, true);
    Key(SDL_SCANCODE_B, true);
    MouseButton(SDL_BUTTON_RIGHT, true);

    // The keyboard is read out before the mouse, yet its second datum is numbered after the
    // mouse's first: the numbers follow the events, not the reads.
    const auto keys = ReadData(keyboard);
    const auto buttons = ReadData(mouse);
    ASSERT_EQ(keys.size(), 2u);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(keys[0].dwSequence, 0xFFFFFFFEu);
    EXPECT_EQ(buttons[0].dwSequence, 0xFFFFFFFFu);
    EXPECT_EQ(keys[1].dwSequence, 0u);
    EXPECT_EQ(buttons[1].dwSequence, 1u);
}

TEST_F(DirectInputTest, BufferOverflowIsReportedOnceAndKeepsTheFirstData)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard, 4);
    ASSERT_NE(keyboard, nullptr);
    // Five presses for a buffer of four, so one datum has no place.
    for (SDL_Scancode key : {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T})
        Key(key, true);
    DIDEVICEOBJECTDATA data[8];
    DWORD count = 2;
    // A peek reports the overflow but does not clear it; the read below still has to return it,
    // along with the four data that fitted.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 2u);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 4u);
    count = 8;
    // The read before has reported the overflow, so an empty buffer now gives plain DI_OK.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DirectInputTest, AcquisitionAndCooperativeLevels)
{
    // Made without Open, because the checks need the device in the states between creation and
    // acquisition.
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    devices.push_back(keyboard);
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);   // no data format yet
    // The two sharing flags exclude each other, and the call below shows that a null window is
    // refused too; neither refusal stops the valid call after them.
    EXPECT_EQ(keyboard->SetCooperativeLevel(Hwnd(), DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetCooperativeLevel(Hwnd(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);

    DWORD count = 8;
    DIDEVICEOBJECTDATA data[8];
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Poll(), DIERR_NOTACQUIRED);
    Key(SDL_SCANCODE_E, true);   // not acquired: not buffered
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Acquiring twice is no error, but S_FALSE tells the caller that nothing changed. The call
    // also passes SUCCEEDED, so only a comparison with DI_OK shows the difference.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    EXPECT_EQ(ReadData(keyboard).size(), 0u);

    // A foreground device loses the device with the focus and cannot have it back until then.
    SDL_Event focus{};
    // The focus event is made by hand and carries this window's id, since the hidden window would
    // not get a real one.
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Notify(focus);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Notify(focus);
    // DI_OK rather than S_FALSE: regaining the focus does not acquire the device by itself, so the
    // program has to call Acquire again.
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
}

TEST_F(DirectInputTest, BackgroundDevicesKeepReadingWithoutTheFocus)
{
    // Open's default level is background, which is the one difference from the foreground device
    // that loses its acquisition with the focus.
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_NE(mouse, nullptr);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Notify(focus);
    MouseButton(SDL_BUTTON_LEFT, true);
    EXPECT_EQ(ReadData(mouse).size(), 1u);
}

TEST_F(DirectInputTest, EnumObjectsFiltersByType)
{
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, c_dfDIMouse2);
    ASSERT_NE(mouse, nullptr);
    // Two callbacks that count their calls through ref; one lets the enumeration go on, the other
    // ends it at the first object.
    struct Count
    {
        static BOOL Add(LPCDIDEVICEOBJECTINSTANCEA, LPVOID ref)
        {
            ++*static_cast<int*>(ref);
            return DIENUM_CONTINUE;
        }
        static BOOL Stop(LPCDIDEVICEOBJECTINSTANCEA, LPVOID ref)
        {
            ++*static_cast<int*>(ref);
            return DIENUM_STOP;
        }
    };
    int all = 0, axes = 0, buttons = 0, stopped = 0;
    EXPECT_EQ(mouse->EnumObjects(Count::Add, &all, DIDFT_ALL), DI_OK);
    EXPECT_EQ(mouse->EnumObjects(Count::Add, &axes, DIDFT_AXIS), DI_OK);
    EXPECT_EQ(mouse->EnumObjects(Count::Add, &buttons, DIDFT_BUTTON), DI_OK);
    EXPECT_EQ(mouse->EnumObjects(Count::Stop, &stopped, DIDFT_ALL), DI_OK);
    // The filters split the mouse without overlap: 3 axes and 8 buttons make the 11 objects of the
    // unfiltered call.
    EXPECT_EQ(all, 11);
    EXPECT_EQ(axes, 3);
    EXPECT_EQ(buttons, 8);
    // EnumObjects still returns DI_OK when the callback ends it early, so the count is what proves
    // that it stopped.
    EXPECT_EQ(stopped, 1);

    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    ASSERT_EQ(mouse->GetDeviceInfo(&info), DI_OK);
    EXPECT_EQ(info.guidInstance, GUID_SysMouse);
    EXPECT_EQ(GET_DIDEVICE_TYPE(info.dwDevType), DI8DEVTYPE_MOUSE);
}

TEST_F(DirectInputTest, ControllerAxesAreCentredInTheirRangeWithDeadZone)
{
    // The stick must exist before EnumDevices, and it stays attached for the rest of the test
    // because it lives until the end of this scope.
    VirtualStick stick(3, 4, 1);
    ASSERT_GE(stick.index, 0) << SDL_GetError();
    ASSERT_NE(stick.stick, nullptr);

    Found controllers;
    ASSERT_EQ(di->EnumDevices(DI8DEVCLASS_GAMECTRL, Collect, &controllers, DIEDFL_ALLDEVICES), DI_OK);
    ASSERT_EQ(controllers.devices.size(), 1u);
    IDirectInputDevice8* pad = Open(controllers.devices[0].guidInstance, c_dfDIJoystick);
    ASSERT_NE(pad, nullptr);

    EXPECT_EQ(ObjectName(pad, 0), "X Axis");
    EXPECT_EQ(ObjectName(pad, 8), "Z Axis");
    EXPECT_EQ(ObjectName(pad, 12), "<none>");
    EXPECT_EQ(ObjectName(pad, 32), "Hat Switch");
    EXPECT_EQ(ObjectName(pad, 48), "Button 0");
    EXPECT_EQ(ObjectName(pad, 51), "Button 3");
    EXPECT_EQ(ObjectName(pad, 52), "<none>");

    // Open returns the pad acquired, so it is released while the range is changed and then
    // acquired again.
    ASSERT_EQ(pad->Unacquire(), DI_OK);
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -100, 100};
    ASSERT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    ASSERT_EQ(pad->Acquire(), DI_OK);

    DIJOYSTATE state{};
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    // A hat at rest reads as all bits set, since 0 already means up.
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);

    struct Case
    {
        Sint16 raw;
        LONG value;
    };
    // Raw readings scaled to the range -100 to 100. 16384 is about half of 32767 and gives 50. The
    // raw scale has one step more below zero than above, yet both ends must reach their limit.
    const Case cases[] = {{32767, 100}, {-32768, -100}, {16384, 50}, {0, 0}, {-16384, -50}};
    for (const Case& c : cases)
    {
        SDL_JoystickSetVirtualAxis(stick.stick, 0, c.raw);
        // SDL applies a virtual stick's new values at its next update, so each change is followed
        // by a pump before the state is read.
        PumpSdl();
        ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
        EXPECT_EQ(state.lX, c.value) << c.raw;
    }

    // A dead zone of a quarter: readings inside it are the centre, outside it scaled from its edge.
    DIPROPDWORD deadZone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET}, 2500};
    // The dead zone counts in ten-thousandths of the axis's travel from its centre, so 2500 is a
    // quarter. DIPH_BYOFFSET with offset 0 names the X axis alone, and the property is accepted
    // while the pad is acquired.
    ASSERT_EQ(pad->SetProperty(DIPROP_DEADZONE, &deadZone.diph), DI_OK);
    DIPROPDWORD readBack{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET}, 0};
    ASSERT_EQ(pad->GetProperty(DIPROP_DEADZONE, &readBack.diph), DI_OK);
    EXPECT_EQ(readBack.dwData, 2500u);
    // A quarter of the full 32767 is about 8192, so 8000 lies just inside the dead zone; without
    // it the reading would be about 24.
    SDL_JoystickSetVirtualAxis(stick.stick, 0, 8000);
    PumpSdl();
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    // Scaling from the zone's edge must not shorten the travel: full deflection still gives the
    // whole 100.
    SDL_JoystickSetVirtualAxis(stick.stick, 0, 32767);
    PumpSdl();
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 100);

    SDL_JoystickSetVirtualButton(stick.stick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(stick.stick, 0, SDL_HAT_RIGHT);
    PumpSdl();
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    // The hat's direction is in hundredths of a degree clockwise from up, so right is 90 * 100 =
    // 9000.
    EXPECT_EQ(state.rgdwPOV[0], 9000u);

    // The stick has been changed nine times, seven times on X and once each on the button and the
    // hat, which fits the 16 data of Open's default buffer.
    const auto data = ReadData(pad);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back().dwOfs, 32u);   // the hat came last
    EXPECT_EQ(data.back().dwData, 9000u);
}

TEST_F(DirectInputTest, PropertiesCheckTheirHeaders)
{
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, c_dfDIKeyboard, 32);
    ASSERT_NE(keyboard, nullptr);
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
    ASSERT_EQ(keyboard->GetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    EXPECT_EQ(size.dwData, 32u);
    // The stated size is four bytes more than the structure, so the property is refused even
    // though its name and the rest of the header are right.
    DIPROPDWORD bad{{sizeof(DIPROPDWORD) + 4, sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
    EXPECT_EQ(keyboard->GetProperty(DIPROP_BUFFERSIZE, &bad.diph), DIERR_INVALIDPARAM);
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -100, 100};
    EXPECT_EQ(keyboard->SetProperty(DIPROP_RANGE, &range.diph), DI_PROPNOEFFECT);   // no absolute axes
}
}  // namespace
