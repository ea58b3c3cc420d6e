// The window-message layer over SDL, with SDL's headless video driver and events pushed into SDL's
// queue as the devices would deliver them.
#include "input/KeyTable.h"
#include "platform/sdl_events.h"
#include "platform/win32_window.h"

#include "WindowSystemPress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    // TestProc fills this log in the order the messages reach the window. It also holds messages
    // sent straight to the procedure, such as WM_DESTROY, which the queue and so the result of
    // Drain don't show. A window procedure is a plain function with no access to the fixture, so
    // the log is global and must be cleared between tests.
    std::vector<MSG> g_dispatched;

    // The message is logged before the default handling runs, so a message which that handling
    // causes stands after its cause: WM_CLOSE first, then WM_DESTROY.
    LRESULT TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        g_dispatched.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    class MessagePump : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // SDL picks its video driver when the video subsystem starts, so the variable has to
            // be set before the window calls below.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof wc;
            // Without this style a second quick press stays a plain button-down message, and the
            // double-click tests on this window would fail.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &TestProc;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.lpszClassName = "PumpTest";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            m_hwnd = CreateWindowExA(0, "PumpTest", "Pump", WS_CAPTION | WS_SYSMENU, 0, 0, 320, 200,
                                     nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(m_hwnd, nullptr);
            // The window handle is the SDL window pointer under another type. The id taken from it
            // goes into the events the helpers push, so that the layer can find the window they
            // belong to.
            m_id = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(m_hwnd));
            // Messages left over from creating the window are taken out here and the log is
            // emptied, so the exact message counts in the tests hold.
            Drain();
            g_dispatched.clear();
        }

        void TearDown() override
        {
            // Some tests destroy the window themselves, by a close or a session end, and leave the
            // old handle in m_hwnd.
            if (IsWindow(m_hwnd))
                DestroyWindow(m_hwnd);
            // The class goes after its window. SetUp registers the same name for the next test and
            // insists that this succeeds.
            UnregisterClassA("PumpTest", nullptr);
            Drain();
            g_dispatched.clear();
        }

        // Takes messages until the queue is empty, dispatches each one to its window and returns
        // them in order. There is no TranslateMessage call, so the WM_CHAR messages the tests
        // expect come from the layer itself. A message that dispatching adds to the queue is taken
        // in the same call.
        std::vector<MSG> Drain()
        {
            std::vector<MSG> taken;
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                // PeekMessageA reports WM_QUIT like any other message, so the loop has to look for
                // it. It ends the drain and is neither returned nor dispatched.
                if (msg.message == WM_QUIT)
                    break;
                taken.push_back(msg);
                DispatchMessageA(&msg);
            }
            return taken;
        }

        // Describes the key by its scan code and modifier state alone; the SDL key symbol stays
        // zero. Alt is given through mod, without a press of the Alt key itself, so it adds no
        // message of its own.
        void Key(SDL_Scancode code, bool down, Uint16 mod = 0, bool repeat = false)
        {
            SDL_Event e = {};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = m_id;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = repeat ? 1 : 0;
            e.key.keysym.scancode = code;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
        }

        // The text is UTF-8, and one event can carry several characters. The copy leaves out the
        // last byte of the buffer, which the zeroed event keeps as terminator; longer text is cut.
        void Text(const char* text)
        {
            SDL_Event e = {};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = m_id;
            std::strncpy(e.text.text, text, sizeof e.text.text - 1);
            SDL_PushEvent(&e);
        }

        void Window(Uint8 event)
        {
            SDL_Event e = {};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = m_id;
            e.window.event = event;
            SDL_PushEvent(&e);
        }

        // A button event as the mouse delivers it, at an SDL time of the test's choosing (the
        // event is added as it is, so its timestamp stays).
        void Button(Uint8 button, bool down, int x, int y, Uint32 time, Uint8 clicks = 1, Uint32 window = 0)
        {
            SDL_Event e = {};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.timestamp = time;
            // A window of 0 means the fixture's own window; SDL doesn't give 0 to a real window.
            e.button.windowID = window ? window : m_id;
            e.button.button = button;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = clicks;
            e.button.x = x;
            e.button.y = y;
            SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);
        }

        HWND m_hwnd = nullptr;
        Uint32 m_id = 0;
    };

    // Cuts the value to 32 bits. In a 64-bit LPARAM a key-up, with bit 31 set, may be
    // sign-extended and would then not equal a constant such as 0xC01E0001u.
    DWORD Bits(LPARAM lParam) { return static_cast<DWORD>(lParam); }

TEST(KeyTable, ScanCodesExtendedFlagsAndDikCodes)
{
    // For most extended keys dik is the scan code with 0x80 added: keypad Enter has 0x1C and 0x9C.
    // Num Lock and Pause break the pattern. They share scan code 0x45, where Num Lock is extended
    // but keeps 0x45, and Pause is not extended but has 0xC5.
    struct Case { SDL_Scancode sdl; unsigned scan; bool extended; unsigned dik; unsigned vk; };
    const Case cases[] = {
        {SDL_SCANCODE_GRAVE, 0x29, false, 0x29, VK_OEM_3},
        {SDL_SCANCODE_A, 0x1E, false, 0x1E, 'A'},
        {SDL_SCANCODE_RETURN, 0x1C, false, 0x1C, VK_RETURN},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true, 0x9C, VK_RETURN},
        {SDL_SCANCODE_RCTRL, 0x1D, true, 0x9D, VK_CONTROL},
        {SDL_SCANCODE_RALT, 0x38, true, 0xB8, VK_MENU},
        {SDL_SCANCODE_UP, 0x48, true, 0xC8, VK_UP},
        {SDL_SCANCODE_KP_8, 0x48, false, 0x48, VK_NUMPAD8},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, 0x45, VK_NUMLOCK},
        {SDL_SCANCODE_PAUSE, 0x45, false, 0xC5, VK_PAUSE},
        {SDL_SCANCODE_F12, 0x58, false, 0x58, VK_F12},
        {SDL_SCANCODE_ESCAPE, 0x01, false, 0x01, VK_ESCAPE},
    };
    for (const Case& c : cases)
    {
        const KeyInfo& key = PlatformKeyInfo(c.sdl);
        EXPECT_EQ(key.scanCode, c.scan) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(key.extended, c.extended) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(key.dik, c.dik) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(key.virtualKey, c.vk) << SDL_GetScancodeName(c.sdl);
        // Stops the test on a missing entry, because the next line reads through the pointer. The
        // two lines check that the way back from dik leads to the same SDL key.
        ASSERT_NE(PlatformKeyInfoFromDik(static_cast<uint8_t>(c.dik)), nullptr);
        EXPECT_EQ(PlatformKeyInfoFromDik(static_cast<uint8_t>(c.dik))->sdl, c.sdl);
    }
    // The two lookups report an unknown key differently: by SDL code it is an entry with scan code
    // 0, by dik it is a null pointer.
    EXPECT_EQ(PlatformKeyInfo(SDL_SCANCODE_UNKNOWN).scanCode, 0);
    EXPECT_EQ(PlatformKeyInfoFromDik(0xFF), nullptr);
}

TEST(KeyTable, DikCodesAreUnique)
{
    int count = 0;
    const KeyInfo* keys = PlatformKeyTable(&count);
    // An empty or cut table would pass the loops below without comparing much, so its size is
    // checked first.
    ASSERT_GT(count, 100);
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
        {
            // One shared code is allowed, and only where the later entry of the pair is
            // SDL_SCANCODE_NONUSHASH. Since j runs after i, moving that entry ahead of its twin
            // fails the test.
            if (keys[i].dik == keys[j].dik)
            {
                EXPECT_EQ(keys[j].sdl, SDL_SCANCODE_NONUSHASH) << i << " " << j;
            }
        }
}

TEST_F(MessagePump, KeyPressGivesKeyDownCharKeyUpWithScanCodeAndFlags)
{
    Key(SDL_SCANCODE_A, true);
    Text("a");
    Key(SDL_SCANCODE_A, true, 0, true);
    Key(SDL_SCANCODE_A, false);
    const auto msgs = Drain();
    // Four events give four messages. The repeated press came without text, so it makes no second
    // WM_CHAR.
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].hwnd, m_hwnd);
    EXPECT_EQ(msgs[0].wParam, WPARAM('A'));
    // The low word is the repeat count 1, bits 16 to 23 are the scan code 0x1E, and the flag bits
    // above are clear. The character that follows carries the same value.
    EXPECT_EQ(Bits(msgs[0].lParam), 0x001E0001u);
    EXPECT_EQ(msgs[1].message, WM_CHAR);
    EXPECT_EQ(msgs[1].wParam, WPARAM('a'));
    EXPECT_EQ(Bits(msgs[1].lParam), 0x001E0001u);
    EXPECT_EQ(msgs[2].message, WM_KEYDOWN);
    EXPECT_EQ(Bits(msgs[2].lParam), 0x401E0001u);   // previous state: repeat
    EXPECT_EQ(msgs[3].message, WM_KEYUP);
    // A release sets bit 30, the key was down before, and bit 31, the key is going up: together
    // 0xC0 in the top byte.
    EXPECT_EQ(Bits(msgs[3].lParam), 0xC01E0001u);
}

TEST_F(MessagePump, ExtendedKeysAndSystemKeys)
{
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_F, true, KMOD_LALT);
    Key(SDL_SCANCODE_F, false, KMOD_LALT);
    const auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[0].wParam, WPARAM(VK_RIGHT));
    // Bit 24 marks the extended key, above the scan code 0x4D.
    EXPECT_EQ(Bits(msgs[0].lParam), 0x014D0001u);
    EXPECT_EQ(msgs[1].message, WM_SYSKEYDOWN);
    // Bit 29 says that Alt is held, which also turns the message into its WM_SYS form. The release
    // below adds bits 30 and 31, so 0x20 becomes 0xE0.
    EXPECT_EQ(Bits(msgs[1].lParam), 0x20210001u);
    EXPECT_EQ(msgs[2].message, WM_SYSKEYUP);
    EXPECT_EQ(Bits(msgs[2].lParam), 0xE0210001u);
}

TEST_F(MessagePump, ConsoleKeyAlwaysMakesItsCharacter)
{
    Key(SDL_SCANCODE_GRAVE, true);   // a layout that produced no text (a dead key)
    Key(SDL_SCANCODE_GRAVE, false);
    Key(SDL_SCANCODE_GRAVE, true);
    Text("`");
    const auto msgs = Drain();
    // Down, character and up from the press without text, then down and character from the press
    // with it. The second press must not give two characters, one for the key and one for the
    // text.
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[1].message, WM_CHAR);
    EXPECT_EQ(msgs[1].wParam, WPARAM('`'));
    EXPECT_EQ((Bits(msgs[1].lParam) >> 16) & 0xFF, 0x29u);
    EXPECT_EQ(msgs[2].message, WM_KEYUP);
    EXPECT_EQ(msgs[3].message, WM_KEYDOWN);
    EXPECT_EQ(msgs[4].message, WM_CHAR);
    EXPECT_EQ((Bits(msgs[4].lParam) >> 16) & 0xFF, 0x29u);
}

TEST_F(MessagePump, ControlKeysMakeControlCharacters)
{
    const std::pair<SDL_Scancode, WPARAM> cases[] = {
        {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_ESCAPE, 27}};
    for (const auto& [code, ch] : cases)
    {
        Key(code, true);
        const auto msgs = Drain();
        // No text event is pushed here, so the character comes from the key press alone. It
        // carries over the lParam of its key-down.
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1].message, WM_CHAR);
        EXPECT_EQ(msgs[1].wParam, ch);
        EXPECT_EQ(msgs[1].lParam, msgs[0].lParam);
        Key(code, false);
        Drain();
    }
}

TEST_F(MessagePump, NonLatinTextBecomesQuestionMarkAndLatin1Stays)
{
    Text("\xC3\xA9\xE2\x82\xAC");   // e-acute, euro sign
    const auto msgs = Drain();
    // Five bytes make two messages, one for each character. C3 A9 decodes to E9, which fits in one
    // byte and stays; the euro sign lies above 0xFF and becomes a question mark.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].wParam, WPARAM(0xE9));
    EXPECT_EQ(msgs[1].wParam, WPARAM('?'));
}

    // Pairs of the remove flag the hook was given and the message it saw.
    std::vector<std::pair<WPARAM, UINT>> g_hooked;
    HHOOK g_hook;

    LRESULT TestHook(int code, WPARAM wParam, LPARAM lParam)
    {
        // A negative code must be passed on without being handled. Otherwise lParam points to the
        // message being fetched.
        if (code >= 0)
            g_hooked.emplace_back(wParam, reinterpret_cast<const MSG*>(lParam)->message);
        return CallNextHookEx(g_hook, code, wParam, lParam);
    }

    int g_sdlEvents;
    void CountEvent(const SDL_Event& e, void*)
    {
        if (e.type == SDL_KEYDOWN)
            ++g_sdlEvents;
    }

TEST_F(MessagePump, HookSeesEachRemovedMessageOnceAndPeeksAsNoRemove)
{
    g_hooked.clear();
    g_hook = SetWindowsHookExA(WH_GETMESSAGE, &TestHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    Key(SDL_SCANCODE_B, true);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Two peeks and one removal make three calls. The last PeekMessageA found nothing and so did
    // not call the hook.
    ASSERT_EQ(g_hooked.size(), 3u);
    EXPECT_EQ(g_hooked[0].first, WPARAM(PM_NOREMOVE));
    EXPECT_EQ(g_hooked[2].first, WPARAM(PM_REMOVE));
    EXPECT_EQ(g_hooked[2].second, UINT(WM_KEYDOWN));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    Key(SDL_SCANCODE_B, false);
    Drain();
    // Drain took the key-up after the hook was removed, so the count stays at three.
    EXPECT_EQ(g_hooked.size(), 3u);
}

TEST_F(MessagePump, ObserversSeeEverySdlEvent)
{
    g_sdlEvents = 0;
    PlatformAddSdlEventObserver(&CountEvent, nullptr);
    Key(SDL_SCANCODE_C, true);
    Key(SDL_SCANCODE_D, true);
    Drain();
    PlatformRemoveSdlEventObserver(&CountEvent, nullptr);
    EXPECT_EQ(g_sdlEvents, 2);
}

TEST_F(MessagePump, AltEnterIsTheAcceleratorCommand)
{
    const ACCEL entry = {FVIRTKEY | FALT, VK_RETURN, 0x8003};
    PlatformRegisterAcceleratorResource(103, &entry, 1);
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(103));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(104)), nullptr);
    Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, true);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
    // The accelerator calls the window procedure directly, so WM_COMMAND is in the log although
    // nothing was dispatched. The result 1 tells a message loop that the key is used up.
    EXPECT_EQ(TranslateAcceleratorA(m_hwnd, table, &msg), 1);
    ASSERT_FALSE(g_dispatched.empty());
    EXPECT_EQ(g_dispatched.back().message, WM_COMMAND);
    EXPECT_EQ(LOWORD(g_dispatched.back().wParam), 0x8003);
    // The plain Return comes straight after Alt+Enter, so the accelerator key left no character
    // message between the two.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(TranslateAcceleratorA(m_hwnd, table, &msg), 0);
}

TEST_F(MessagePump, ActivationFollowsShowFocusAndMinimise)
{
    // Returns the wParam of the activations logged since the last call and empties the log, so
    // each check sees only what its own step caused.
    auto activations = [&]() {
        std::vector<WPARAM> seen;
        for (const MSG& m : g_dispatched)
            if (m.message == WM_ACTIVATE)
                seen.push_back(m.wParam);
        g_dispatched.clear();
        return seen;
    };
    ShowWindow(m_hwnd, SW_SHOW);
    // There is no Drain before this check: ShowWindow has to deliver the activation before it
    // returns. The restore at the end is held to the same rule.
    EXPECT_EQ(activations(), std::vector<WPARAM>{MAKEWPARAM(WA_ACTIVE, 0)});
    EXPECT_EQ(GetForegroundWindow(), m_hwnd);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);   // already active: nothing new
    Drain();
    EXPECT_TRUE(activations().empty());
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    EXPECT_EQ(activations(), std::vector<WPARAM>{MAKEWPARAM(WA_INACTIVE, 0)});
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Drain();
    // The high word of the second value is 1 because the window is minimised: the message still
    // says active, but for an iconic window.
    EXPECT_EQ(activations(), (std::vector<WPARAM>{MAKEWPARAM(WA_ACTIVE, 0), MAKEWPARAM(WA_ACTIVE, 1)}));
    EXPECT_TRUE(IsIconic(m_hwnd));
    ShowWindow(m_hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(m_hwnd));
    EXPECT_EQ(activations(), std::vector<WPARAM>{MAKEWPARAM(WA_ACTIVE, 0)});
}

TEST_F(MessagePump, CloseFromWindowManagerDestroysAndQuitComesLast)
{
    Window(SDL_WINDOWEVENT_CLOSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    DispatchMessageA(&msg);   // the default handling destroys the window
    EXPECT_FALSE(IsWindow(m_hwnd));
    ASSERT_GE(g_dispatched.size(), 2u);
    EXPECT_EQ(g_dispatched[g_dispatched.size() - 1].message, WM_DESTROY);

    // WM_QUIT is posted first and still comes out after WM_USER, since it is handed over only once
    // the queue has no other message. It carries the exit code 3 and is taken once.
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER, 1, 2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, WPARAM(3));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagePump, SessionEndClosesTheWindows)
{
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    const auto msgs = Drain();
    // Drain dispatches the WM_CLOSE, whose default handling destroys the window. The WM_DESTROY
    // goes straight to the procedure and is not counted here.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_CLOSE);
    EXPECT_FALSE(IsWindow(m_hwnd));
}

TEST_F(MessagePump, MouseCoordinatesAreSigned16Bit)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = m_id;
    // A coordinate is packed into 16 bits, so -5 travels as 0xFFFB. Read back without the sign it
    // would be 65531.
    e.motion.x = -5;
    e.motion.y = 40;
    SDL_PushEvent(&e);
    Button(SDL_BUTTON_LEFT, true, 10, -20, 1000);
    Button(SDL_BUTTON_LEFT, false, 10, -20, 1050);
    const auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(msgs[0].lParam), 40);
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(msgs[1].lParam), -20);
    EXPECT_EQ(msgs[2].message, WM_LBUTTONUP);
}

TEST_F(MessagePump, DoubleClickTimeAndRectangle)
{
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    // A width of 4 centred on the first press allows 2 pixels to either side; the cases in the
    // next test lie at 2 and 3 pixels.
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYDOUBLECLK), 4);
}

// A second press is a double click only with the same button, within the double-click time and
// within the rectangle around the first press; SDL's own click count plays no part.
TEST_F(MessagePump, DoubleClicksComeFromThePressesThemselves)
{
    struct Press { Uint8 button; int x, y; Uint32 after; };   // after: milliseconds after the first press
    struct Case
    {
        const char* name;
        std::vector<Press> presses;
        std::vector<UINT> downs;   // the message of each press
    };
    // A double click uses up its pair: the third fast press starts afresh, and the fourth pairs
    // with the third. The time limit is inclusive, so 500 ms still pairs and 501 ms does not.
    const Case cases[] = {
        {"same place fast", {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 100, 100, 200}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"2 pixels away fast", {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 98, 102, 200}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"3 pixels away fast", {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 103, 100, 200}},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"28 pixels away fast", {{SDL_BUTTON_LEFT, 124, 259, 0}, {SDL_BUTTON_LEFT, 110, 231, 250}},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"same place at the double-click time", {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 100, 100, 500}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"same place slow", {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 100, 100, 501}},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"three fast presses",
         {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 100, 100, 150}, {SDL_BUTTON_LEFT, 100, 100, 300}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        {"four fast presses",
         {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_LEFT, 100, 100, 150}, {SDL_BUTTON_LEFT, 100, 100, 300},
          {SDL_BUTTON_LEFT, 100, 100, 450}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"other button between",
         {{SDL_BUTTON_LEFT, 100, 100, 0}, {SDL_BUTTON_RIGHT, 100, 100, 100}, {SDL_BUTTON_LEFT, 100, 100, 200}},
         {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONDOWN}},
        {"right button fast", {{SDL_BUTTON_RIGHT, 50, 60, 0}, {SDL_BUTTON_RIGHT, 51, 59, 300}},
         {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
        {"middle button fast", {{SDL_BUTTON_MIDDLE, 50, 60, 0}, {SDL_BUTTON_MIDDLE, 50, 60, 300}},
         {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}},
    };
    // SDL numbers left, middle and right as 1, 2 and 3, so index 0 is only a filler.
    const UINT ups[] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};   // by SDL button
    Uint32 start = 100000;
    for (const Case& c : cases)
    {
        // SDL says every press is a double click: the layer must not listen.
        for (const Press& p : c.presses)
        {
            Button(p.button, true, p.x, p.y, start + p.after, 2);
            // The release follows after 60 ms, less than the shortest gap of 100 ms between
            // presses, so events alternate and press i is message 2 * i.
            Button(p.button, false, p.x, p.y, start + p.after + 60, 2);
        }
        const auto msgs = Drain();
        ASSERT_EQ(msgs.size(), 2 * c.presses.size()) << c.name;
        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            EXPECT_EQ(msgs[2 * i].message, c.downs[i]) << c.name << ", press " << i;
            EXPECT_EQ(GET_X_LPARAM(msgs[2 * i].lParam), c.presses[i].x) << c.name << ", press " << i;
            EXPECT_EQ(GET_Y_LPARAM(msgs[2 * i].lParam), c.presses[i].y) << c.name << ", press " << i;
            EXPECT_EQ(msgs[2 * i + 1].message, ups[c.presses[i].button]) << c.name << ", release " << i;
        }
        // Ten seconds between cases keep the first press of one from pairing with the last press
        // of another.
        start += 10000;
    }
}

// The window system times a press where it reports one, SDL's ticks always: a pair is timed by the
// window system where both presses have its time, else by SDL's ticks, and a window-system time
// belongs to the next press SDL reports, wherever that is.
TEST_F(MessagePump, DoubleClicksCompareTimesOfOneClock)
{
    constexpr Uint32 kNone = 0;   // no window-system time
    constexpr Uint32 kOtherWindow = 0xFFFF;   // a window SDL knows and the layer does not
    struct Press { Uint32 ticks; Uint32 windowSystem; Uint32 window = 0; };
    struct Case
    {
        const char* name;
        std::vector<Press> presses;
        std::vector<UINT> downs;   // the message of each press in the layer's window
    };
    // In the other-window case the time 7050 is used up by the press there. The last press then
    // falls back on ticks, 700 ms apart; had it taken 7050, it would be 50 ms from the first and
    // wrongly pair. Across the wrap, unsigned subtraction gives 0x64 - 0xFFFFFF00 = 356 ms, and
    // 768 ms for 0x200.
    const Case cases[] = {
        {"window-system times 300 ms apart, SDL's 900 ms", {{100000, 7000}, {100900, 7300}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"window-system times 600 ms apart, SDL's 100 ms", {{100000, 7000}, {100100, 7600}},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"a press without a window-system time after one with it", {{100000, 7000}, {100200, kNone}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"a press with a window-system time after one without", {{100000, kNone}, {100200, 7000}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"a press in another window between two presses",
         {{100000, 7000}, {100050, 7050, kOtherWindow}, {100700, kNone}}, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"window-system times across the wrap", {{100000, 0xFFFFFF00u}, {100356, 0x64}},
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"window-system times across the wrap, slow", {{100000, 0xFFFFFF00u}, {100100, 0x200}},
         {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"SDL's ticks across the wrap", {{0xFFFFFF00u, kNone}, {0x64, kNone}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    };
    int x = 10;
    for (const Case& c : cases)
    {
        // A place of its own for each case, so that no press pairs with the case before.
        x += 20;
        for (const Press& p : c.presses)
        {
            if (p.windowSystem != kNone)
            {
                // Must come before the SDL press, because the time is taken by the next press SDL
                // reports.
                ASSERT_TRUE(PushWindowSystemPress(1, p.windowSystem)) << "SDL without X";
            }
            Button(SDL_BUTTON_LEFT, true, x, 50, p.ticks, 1, p.window ? p.window : m_id);
        }
        std::vector<UINT> downs;
        // Nothing has been released yet, so these are the presses alone. The press in the other
        // window gives no message.
        for (const MSG& msg : Drain())
            downs.push_back(msg.message);
        EXPECT_EQ(downs, c.downs) << c.name;
        // Each case's presses are released at the end.
        Button(SDL_BUTTON_LEFT, false, x, 50, c.presses.back().ticks + 50);
        Drain();
    }
}

TEST_F(MessagePump, WindowsWithoutTheClassStyleGetNoDoubleClicks)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = "PumpTestSingle";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND single = CreateWindowExA(0, "PumpTestSingle", "Single", WS_CAPTION, 0, 0, 320, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(single, nullptr);
    Drain();
    const Uint32 id = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(single));
    Button(SDL_BUTTON_LEFT, true, 10, 10, 1000, 1, id);
    // Same place, 100 ms later and with an SDL click count of 2: only the missing class style
    // keeps this from being a double click.
    Button(SDL_BUTTON_LEFT, true, 10, 10, 1100, 2, id);
    const auto msgs = Drain();
    // Window and class go before the checks, so a failing ASSERT can't leave them behind for later
    // tests.
    DestroyWindow(single);
    UnregisterClassA("PumpTestSingle", nullptr);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
}

TEST_F(MessagePump, StylesRectanglesAndUserData)
{
    SetWindowLongA(m_hwnd, GWL_STYLE, 0x00CA0000);
    SetWindowLongA(m_hwnd, GWL_EXSTYLE, 0x00000300);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_hwnd, GWL_STYLE)), 0x00CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_hwnd, GWL_EXSTYLE)), 0x00000300u);
    // The wanted client size is grown by the borders and the result set as the outer size. The
    // client area must come back as exactly 640 by 480, whatever the borders measure.
    RECT r = {0, 0, 640, 480};
    EXPECT_TRUE(AdjustWindowRectEx(&r, 0x00CA0000, FALSE, 0x300));
    EXPECT_TRUE(SetWindowPos(m_hwnd, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_SHOWWINDOW));
    RECT client;
    ASSERT_TRUE(GetClientRect(m_hwnd, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetWindowInfo(m_hwnd, &info));
    EXPECT_EQ(info.rcClient.right - info.rcClient.left, 640);
    // The style set above has no WS_VISIBLE; the bit comes from SWP_SHOWWINDOW.
    EXPECT_NE(info.dwStyle & WS_VISIBLE, 0u);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrA(m_hwnd, GWLP_USERDATA), 1234);
    // Class names are matched without regard to case.
    EXPECT_EQ(FindWindowA("pumptest", "Pump"), m_hwnd);
    char title[16];
    EXPECT_EQ(GetWindowTextA(m_hwnd, title, sizeof title), 4);
    EXPECT_STREQ(title, "Pump");
}
}  // namespace
