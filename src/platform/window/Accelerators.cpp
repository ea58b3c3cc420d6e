// Accelerator tables: made from entries or registered as resources, and the key messages they turn
// into commands.
#include "WindowInternal.h"

#include "platform/win32_error.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
    // An HACCEL is the address of one of these, cast both ways.
    struct AcceleratorTable
    {
        std::vector<ACCEL> entries;
    };

    // The local static exists from the first call, so tables can be registered from static
    // initialisers too.
    std::map<WORD, std::unique_ptr<AcceleratorTable>>& AcceleratorResources()
    {
        static std::map<WORD, std::unique_ptr<AcceleratorTable>> resources;
        return resources;
    }
}

// The entries are copied, so the caller's array may go away; the handle is released with
// DestroyAcceleratorTable.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* table = new AcceleratorTable{std::vector<ACCEL>(entries, entries + count)};
    return reinterpret_cast<HACCEL>(table);
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    for (auto& [id, resource] : AcceleratorResources())
        if (reinterpret_cast<HACCEL>(resource.get()) == table)
            return FALSE;   // resources live as long as the program
    // Deleting null does nothing, and the result is then FALSE.
    delete reinterpret_cast<AcceleratorTable*>(table);
    return table ? TRUE : FALSE;
}

void PlatformRegisterAcceleratorResource(WORD id, const ACCEL* entries, int count)
{
    // Registering an id again frees its earlier table, so do it before any handle to that table is
    // loaded.
    AcceleratorResources()[id] = std::make_unique<AcceleratorTable>(AcceleratorTable{std::vector<ACCEL>(entries, entries + count)});
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    auto& resources = AcceleratorResources();
    // Only a name made with MAKEINTRESOURCEA can match; a real string address counts as not found.
    auto it = IS_INTRESOURCE(name) ? resources.find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : resources.end();
    if (it == resources.end())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HACCEL>(it->second.get());
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, MSG* msg)
{
    if (!table || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || !FindWindowRecord(hwnd))
        return 0;
    // A negative key state means the key is down.
    const bool alt = (static_cast<DWORD>(msg->lParam) & (1u << 29)) != 0 || GetKeyState(VK_MENU) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    for (const ACCEL& entry : reinterpret_cast<AcceleratorTable*>(table)->entries)
    {
        // Entries without FVIRTKEY are skipped.
        if (!(entry.fVirt & FVIRTKEY) || entry.key != msg->wParam)
            continue;
        // Modifiers must match exactly: Ctrl+Shift+S does not trigger an entry with FCONTROL
        // alone.
        if (((entry.fVirt & FALT) != 0) != alt || ((entry.fVirt & FSHIFT) != 0) != shift ||
            ((entry.fVirt & FCONTROL) != 0) != ctrl)
            continue;
        // The first match wins, and the command is handled before this returns. A cmd of 0x0102
        // gives wParam 0x00010102.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}
