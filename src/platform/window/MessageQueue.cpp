// The message queue: SDL events turned into window messages, posting, sending and taking
// messages, and the keyboard state.
#include "WindowInternal.h"

#include "DoubleClicks.h"

#include "../dinput/Sequence.h"
#include "../input/KeyTable.h"
#include "platform/sdl_events.h"
#include "platform/win32_error.h"

#include <deque>
#include <unistd.h>

namespace
{
    // MSG has no field for the extra information, so it travels beside the message until
    // PeekMessageA takes it.
    struct Queued
    {
        MSG msg;
        LPARAM extraInfo;
    };

    std::deque<Queued>& Queue()
    {
        static std::deque<Queued> queue;
        return queue;
    }

    // Quitting is a flag, not a queue entry, so WM_QUIT comes only when no queued message matches.
    bool s_quitPending = false;
    int s_quitCode = 0;
    // This and the extra information describe the message PeekMessageA last returned from the
    // queue, whether or not it was removed.
    DWORD s_lastMessageTime = 0;
    LPARAM s_lastExtraInfo = 0;

    // Character messages belong to the key that made them.
    struct CharSource
    {
        HWND hwnd = nullptr;
        // Of the last key press; TranslateText gives it to the characters that follow.
        LPARAM lParam = 0;
        bool graveWaiting = false;   // the key left of 1 went down and no text has come yet
    };
    CharSource s_chars;

    DoubleClicks s_doubleClicks;
    // The window system's time of the press SDL reports next, when it gave one; used by that press
    // alone.
    DWORD s_pressTime = 0;
    bool s_pressTimeKnown = false;

    DWORD Now()
    {
        // SDL_WasInit returns the initialised ones among the flags asked for, so either subsystem
        // is enough.
        return SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_VIDEO) ? SDL_GetTicks() : 0;
    }

    POINT CursorOnScreen()
    {
        POINT pt{0, 0};
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            pt = POINT{x, y};
        }
        return pt;
    }

    void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Stamped with the device data's position, so the two can be put back in order.
        Queue().push_back({MSG{hwnd, message, wParam, lParam, Now(), CursorOnScreen()},
                           static_cast<LPARAM>(dinput::PendingSequence())});
    }

    // The low word is a repeat count of 1, and the scan code starts at bit 16. Releasing a plain
    // key with scan code 0x1E gives 1 + 0x1E0000 + bits 30 and 31, which is 0xC01E0001.
    LPARAM KeyLParam(const KeyInfo& key, bool alt, bool previous, bool up)
    {
        DWORD bits = 1u | (static_cast<DWORD>(key.scanCode) << 16);
        if (key.extended)
            bits |= 1u << 24;
        if (alt)
            bits |= 1u << 29;
        if (previous)
            bits |= 1u << 30;
        if (up)
            bits |= 1u << 31;
        return static_cast<LPARAM>(bits);
    }

    // Posts the backtick that the key itself did not produce as text. TranslateText clears the
    // flag first when text does come, so the character is not doubled.
    void FlushGrave()
    {
        if (s_chars.graveWaiting)
        {
            s_chars.graveWaiting = false;
            Post(s_chars.hwnd, WM_CHAR, '`', s_chars.lParam);
        }
    }

    // The buttons come from the caller, but Shift and Ctrl from SDL's state at the time of the
    // call.
    WPARAM MouseKeyFlags(Uint32 buttons)
    {
        WPARAM flags = 0;
        if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
        if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
        if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
        const SDL_Keymod mods = SDL_GetModState();
        if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
        if (mods & KMOD_CTRL) flags |= MK_CONTROL;
        return flags;
    }

    LPARAM PointLParam(int x, int y)
    {
        // The casts through short keep the sign within 16 bits: x = -5 becomes 0xFFFB in the low
        // word, which reads back as -5.
        return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
    }

    void TranslateKey(const SDL_KeyboardEvent& e)
    {
        WindowRecord* record = FindWindowRecordById(e.windowID);
        const KeyInfo& key = PlatformKeyInfo(e.keysym.scancode);
        if (!record || key.scanCode == 0)
            return;
        HWND hwnd = ToHwnd(record->sdl);
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
        const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
        // Alt together with Ctrl does not count as a system key, since AltGr may be reported as
        // that pair. F10 and Alt itself always count.
        const bool system = (alt && !ctrl) || key.virtualKey == VK_F10 || key.virtualKey == VK_MENU;
        // A released key was down before, so its previous state is always set; a press has it only
        // when it is a repeat.
        const LPARAM lParam = KeyLParam(key, alt && !ctrl, down ? e.repeat != 0 : true, !down);
        if (!down)
        {
            Post(hwnd, system ? WM_SYSKEYUP : WM_KEYUP, key.virtualKey, lParam);
            return;
        }
        Post(hwnd, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key.virtualKey, lParam);
        // Remembered before the return below, so text that follows a system or Ctrl key still
        // carries that key's data.
        s_chars.hwnd = hwnd;
        s_chars.lParam = lParam;
        if (system || ctrl)
            return;
        // Keys that make control characters; SDL's text input has none for them.
        switch (key.virtualKey)
        {
        case VK_RETURN: Post(hwnd, WM_CHAR, '\r', lParam); break;
        case VK_BACK: Post(hwnd, WM_CHAR, '\b', lParam); break;
        case VK_TAB: Post(hwnd, WM_CHAR, '\t', lParam); break;
        case VK_ESCAPE: Post(hwnd, WM_CHAR, 0x1B, lParam); break;
        default: break;
        }
        // Set after this event's own FlushGrave in Translate, so it waits for the next event or
        // the end of the pump.
        if (key.scanCode == 0x29 && !key.extended)
            s_chars.graveWaiting = true;
    }

    void TranslateText(const SDL_TextInputEvent& e)
    {
        WindowRecord* record = FindWindowRecordById(e.windowID);
        // Cleared even when the window is unknown: text has come, so no substitute is due.
        s_chars.graveWaiting = false;
        if (!record)
            return;
        HWND hwnd = ToHwnd(record->sdl);
        // Text without a key press in the same window gets a bare repeat count of 1.
        const LPARAM lParam = s_chars.hwnd == hwnd ? s_chars.lParam : 1;
        // UTF-8 to the narrow character set: Latin-1 characters as they are, others as '?'.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
        while (*p)
        {
            unsigned code = *p;
            // The first byte tells how many bytes follow, and the mask keeps its payload bits. C3
            // A9 gives 3, then 3 * 64 + 0x29 = 0xE9, posted as it is; E2 82 AC gives 0x20AC,
            // posted as '?'.
            int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
            if (extra)
                code &= 0x3F >> extra;
            ++p;
            // Stops at any byte that does not continue the character, the terminating zero
            // included, so a cut-off sequence cannot run past the end of the text.
            for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
                code = (code << 6) | (*p & 0x3F);
            Post(hwnd, WM_CHAR, code <= 0xFF ? code : '?', lParam);
        }
    }

    void TranslateWindowEvent(const SDL_WindowEvent& e)
    {
        WindowRecord* record = FindWindowRecordById(e.windowID);
        if (!record)
            return;
        HWND hwnd = ToHwnd(record->sdl);
        switch (e.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            record->focused = true;
            ReportActivation(*record);
            // SDL confines the pointer from now on, though the window may have been called active
            // (and the pointer held) already when it was shown.
            ApplyPointerMode();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            record->focused = false;
            ReportActivation(*record);
            // With the focus gone SDL no longer reports a grabbed window, so this ends the
            // relative mode.
            ApplyPointerMode();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            record->minimised = true;
            ReportActivation(*record);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            record->minimised = false;
            ReportActivation(*record);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(hwnd, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Post(hwnd, WM_SIZE, 0, MAKELPARAM(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_MOVED:
            // Signed, because a window left of or above the main screen has negative coordinates.
            Post(hwnd, WM_MOVE, 0, PointLParam(e.data1, e.data2));
            break;
        default:
            break;
        }
    }

    void PostCloseToAll(WindowRecord& record, void*)
    {
        // Only asks each window to close; no quit is set here, so the window procedures decide
        // what happens.
        Post(ToHwnd(record.sdl), WM_CLOSE, 0, 0);
    }

    void Translate(const SDL_Event& e)
    {
        // The text of a key arrives as a later event, and raw window system events may come in
        // between, so neither of these may trigger the substitute.
        if (e.type != SDL_TEXTINPUT && e.type != SDL_SYSWMEVENT)
            FlushGrave();
        // The time belongs to the very next press; any other event in between makes it void.
        if (e.type != SDL_SYSWMEVENT && e.type != SDL_MOUSEBUTTONDOWN)
            s_pressTimeKnown = false;
        switch (e.type)
        {
        case SDL_QUIT:
            // The window manager's end of the session, SIGTERM or SIGINT.
            ForEachWindowRecord(&PostCloseToAll, nullptr);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_SYSWMEVENT:
            s_pressTimeKnown = WindowSystemPressTime(e, &s_pressTime);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(e.key);
            break;
        case SDL_TEXTINPUT:
            TranslateText(e.text);
            break;
        case SDL_MOUSEMOTION:
            if (WindowRecord* record = FindWindowRecordById(e.motion.windowID))
                Post(ToHwnd(record->sdl), WM_MOUSEMOVE, MouseKeyFlags(e.motion.state), PointLParam(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const DoubleClicks::Time time{e.button.timestamp, s_pressTime, s_pressTimeKnown};
            // Copied into time above and cleared at once, so no later press can reuse it.
            s_pressTimeKnown = false;
            if (WindowRecord* record = FindWindowRecordById(e.button.windowID))
            {
                UINT base;
                switch (e.button.button)
                {
                case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
                case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
                case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
                // Other buttons post nothing and do not reach the double click tracking.
                default: return;
                }
                const HWND hwnd = ToHwnd(record->sdl);
                UINT message = base;
                if (e.type == SDL_MOUSEBUTTONUP)
                    message = base + 1;
                else if (s_doubleClicks.Press(hwnd, e.button.button, e.button.x, e.button.y, time) &&
                         (record->windowClass->style & CS_DBLCLKS))
                    message = base + 2;
                // The Windows numbering puts up and double click right after down, for the left
                // button 0x201, 0x202 and 0x203.
                Post(hwnd, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                     PointLParam(e.button.x, e.button.y));
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            if (WindowRecord* record = FindWindowRecordById(e.wheel.windowID))
            {
                int y = e.wheel.y;
                // A flipped wheel reports its values negated; this restores the usual direction.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                    y = -y;
                // A purely horizontal movement posts nothing.
                if (y == 0)
                    break;
                // The wheel message carries screen coordinates, unlike the other mouse messages,
                // which use those of the window.
                const POINT pt = CursorOnScreen();
                const WPARAM flags = MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr));
                // The wheel distance is signed in the high word: y = -2 gives -240, stored as
                // 0xFF10.
                Post(ToHwnd(record->sdl), WM_MOUSEWHEEL,
                     MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(static_cast<short>(y * WHEEL_DELTA))),
                     PointLParam(pt.x, pt.y));
            }
            break;
        default:
            break;
        }
    }

    void Pump()
    {
        // Comes before the SDL check, so other processes get answers even while SDL is not
        // running.
        InstanceLinkServe();
        if (!SDL_WasInit(SDL_INIT_EVENTS))
            return;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            WatchWindowSystemEvents();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        {
            // Observers see an event before any message made from it is queued.
            PlatformNotifySdlEvent(e);
            Translate(e);
        }
        // Nothing more is at hand, so a waiting backtick is posted now and not held until some
        // later event.
        FlushGrave();
    }

    // A null window matches every message, and a range of 0 to 0 means no filter. Otherwise both
    // ends are included.
    bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
    {
        if (hwnd && msg.hwnd != hwnd)
            return false;
        if (filterMin == 0 && filterMax == 0)
            return true;
        return msg.message >= filterMin && msg.message <= filterMax;
    }
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed and makes a message that DispatchMessageA delivers to no one.
    if (hwnd && !FindWindowRecord(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Post(hwnd, message, wParam, lParam);
    return TRUE;
}

// Calls the window procedure directly, before returning and without touching the queue. An unknown
// window gives 0.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->proc)
        return 0;
    return record->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    s_quitPending = true;
    s_quitCode = exitCode;
}

// Takes the oldest match and leaves the messages it skips in their places.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    Pump();
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end(); ++it)
    {
        if (!Matches(it->msg, hwnd, filterMin, filterMax))
            continue;
        *msg = it->msg;
        s_lastExtraInfo = it->extraInfo;
        // Erasing invalidates the iterator, so the message and its extra information are copied
        // out first.
        if (remove & PM_REMOVE)
            queue.erase(it);
        s_lastMessageTime = msg->time;
        // Hooks run for a mere look too; the first argument tells them whether the message was
        // removed.
        CallMessageHooks(remove & PM_REMOVE, msg);
        return TRUE;
    }
    // Neither the window nor the message range filters WM_QUIT. It bypasses the hooks and leaves
    // the last message time as it was.
    if (s_quitPending)
    {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s_quitCode), 0, Now(), CursorOnScreen()};
        // A look without PM_REMOVE leaves the quit pending for the next call.
        if (remove & PM_REMOVE)
            s_quitPending = false;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE))
        WaitMessage();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Character messages come from the keyboard events themselves (see the header).
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Also returns when only a raw SDL event has arrived, which may yield no message; GetMessageA
// therefore peeks again in a loop.
BOOL WaitMessage()
{
    for (;;)
    {
        Pump();
        if (!Queue().empty() || s_quitPending)
            return TRUE;
        if (SDL_WasInit(SDL_INIT_EVENTS))
        {
            // A bounded wait, so requests of other instances are answered meanwhile.
            if (SDL_WaitEventTimeout(nullptr, 50))
                return TRUE;
        }
        else
        {
            usleep(50000);
        }
    }
}

DWORD GetCurrentThreadId()
{
    // The process id stands in for the thread id, so every thread gets the same value.
    return static_cast<DWORD>(getpid());
}

DWORD GetMessageTime()
{
    return s_lastMessageTime;
}

LPARAM GetMessageExtraInfo()
{
    return s_lastExtraInfo;
}

// Reports the state SDL has at the moment, not the state at the time of the last message taken.
SHORT GetKeyState(int virtualKey)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    const SDL_Keymod mods = SDL_GetModState();
    bool down = false;
    switch (virtualKey)
    {
    case VK_SHIFT: down = (mods & KMOD_SHIFT) != 0; break;
    case VK_CONTROL: down = (mods & KMOD_CTRL) != 0; break;
    case VK_MENU: down = (mods & KMOD_ALT) != 0; break;
    default:
    {
        int count = 0;
        const KeyInfo* keys = PlatformKeyTable(&count);
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        // Several keys may share one virtual key; the first one found down settles it.
        for (int i = 0; i < count && !down; ++i)
            down = keys[i].virtualKey == virtualKey && state[keys[i].sdl];
        break;
    }
    }
    // Only the top bit is used, which makes the result negative for a held key. The toggle bit
    // stays 0, even for lock keys.
    return down ? static_cast<SHORT>(0x8000) : 0;
}
