// Message hooks: the procedures that see each message a thread takes from its queue, newest first.
#include "WindowInternal.h"

#include "platform/win32_error.h"

#include <algorithm>
#include <vector>

namespace
{
    // The address of a record is the HHOOK its installer gets.
    struct HookRecord
    {
        HOOKPROC proc;
    };
    std::vector<HookRecord*>& Hooks()   // newest first
    {
        static std::vector<HookRecord*> hooks;
        return hooks;
    }
}

// Calls the newest hook alone; older ones run only if it passes the message on through
// CallNextHookEx. The hook gets the caller's MSG itself, so its changes are what PeekMessageA
// returns.
void CallMessageHooks(UINT remove, MSG* msg)
{
    auto& hooks = Hooks();
    if (!hooks.empty())
        hooks.front()->proc(HC_ACTION, remove, reinterpret_cast<LPARAM>(msg));
}

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (id != WH_GETMESSAGE || !proc || (threadId != 0 && threadId != GetCurrentThreadId()))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* record = new HookRecord{proc};
    Hooks().insert(Hooks().begin(), record);
    return reinterpret_cast<HHOOK>(record);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto& hooks = Hooks();
    // Looked up by address without being dereferenced, so an unknown handle fails cleanly with an
    // error code.
    auto it = std::find(hooks.begin(), hooks.end(), reinterpret_cast<HookRecord*>(hook));
    if (it == hooks.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    delete *it;
    hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    auto& hooks = Hooks();
    auto it = std::find(hooks.begin(), hooks.end(), reinterpret_cast<HookRecord*>(hook));
    // The increment moves to the next older hook. The oldest hook, or an unknown handle, ends the
    // chain with 0.
    if (it == hooks.end() || ++it == hooks.end())
        return 0;
    return (*it)->proc(code, wParam, lParam);
}
