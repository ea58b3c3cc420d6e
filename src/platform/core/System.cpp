/*
 * Gives code written for the Windows API a message box, debug output and a version query, built on
 * SDL, environment variables and standard error. A message goes to an SDL box when a display seems
 * usable, and to standard error when there is none or SDL fails. The functions keep no state
 * between calls.
 */
#include "platform/win32_system.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
    // A non-empty CI overrides both display variables, so an automated run gets no box that would
    // wait for a click. A variable set to nothing counts as unset.
    bool HasDisplay()
    {
        const char* ci = std::getenv("CI");
        if (ci && *ci)
            return false;
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return (x11 && *x11) || (wayland && *wayland);
    }

    void WriteError(const char* text)
    {
        // Straight to the file descriptor: the standard streams may be redirected into the log.
        const size_t n = std::strlen(text);
        if (write(STDERR_FILENO, text, n) < 0 || write(STDERR_FILENO, "\n", 1) < 0)
            return;
    }
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* message = text ? text : "";
    // No caption shows the platform's default one.
    const char* title = caption ? caption : "Error";
    if (HasDisplay())
    {
        // The mask keeps the icon bits and drops the button bits: 0x31 gives 0x30, a warning.
        // Other icons, or none, show as an error.
        const Uint32 flags = (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                           : (type & 0xF0) == MB_ICONINFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                                                 : SDL_MESSAGEBOX_ERROR;
        // SDL returns 0 on success; after a failure the text still reaches standard error below.
        if (SDL_ShowSimpleMessageBox(flags, title, message, reinterpret_cast<SDL_Window*>(owner)) == 0)
            return IDOK;
    }
    WriteError(message);
    return IDOK;
}

void OutputDebugStringA(LPCSTR text)
{
    const char* listen = std::getenv("VANDREL_DEBUG_OUTPUT");
    if (listen && *listen && text)
    {
        const size_t n = std::strlen(text);
        if (write(STDERR_FILENO, text, n) < 0)
            return;
    }
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must fill in the structure size first; too small a value is refused before
    // anything is written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(info->szCSDVersion, "");
    return TRUE;
}
