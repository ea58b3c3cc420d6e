// Process-level services of the operating-system interface: the performance counter, named
// mutexes, run-time loaded libraries, the message box, debugger output, the command line and the
// version test.
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The performance counter counts CLOCK_MONOTONIC in units of 100 ns: its frequency is always
// PLATFORM_PERFORMANCE_FREQUENCY.
#define PLATFORM_PERFORMANCE_FREQUENCY 10000000LL
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

// A named mutex is one per login session, X display and instance scope (a directory of
// $XDG_RUNTIME_DIR/vandrel or /tmp/vandrel-<uid> named after XDG_SESSION_ID, DISPLAY and
// VANDREL_INSTANCE_SCOPE, which tests set to keep apart): a lock file held by the creating
// process until it ends. When another process holds it, the result is still a handle and the last
// error is ERROR_ALREADY_EXISTS. The handle stays valid until the process ends.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);

// Libraries: a name without a directory is looked for in the program's directory, then in the
// current directory; a name without an extension gets ".so". The handle is dlopen's.
typedef void (*FARPROC)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The system libraries that the engine's presence tests load ("d3d9.dll" and the like) stand for
// this layer's backends: each backend registers its library name (letter case ignored) with a test
// of whether it can run. LoadLibraryA of such a name gives a handle without exports when the test
// passes, and null with ERROR_MOD_NOT_FOUND when it fails.
void PlatformRegisterSystemLibrary(const char* name, bool (*present)());
// The program's directory with a trailing '/': the directory part of the program path as it was
// started (argv[0]); the directory of the executable where argv[0] names none.
const char* PlatformProgramDirectory();

// The message box shows on the display, or goes to the error output (file descriptor 2) when
// there is no display or the environment variable CI is set; it never blocks an unattended run.
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define IDOK 1
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Debugger output: the text goes to the error output when the environment variable
// VANDREL_DEBUG_OUTPUT is set, else nowhere (no debugger listens).
void OutputDebugStringA(LPCSTR text);

// The command line of the process (from the real argument vector, each argument quoted so that
// CommandLineToArgvW gives it back unchanged) and its split into arguments by the platform's
// rules. The vector is one block, released with LocalFree.
LPWSTR GetCommandLineW();
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

// Wide to narrow text in UTF-8 (the code page of this platform). With size 0 returns the bytes
// needed; returns 0 and ERROR_INSUFFICIENT_BUFFER when the text does not fit.
#define CP_ACP 0u
#define CP_UTF8 65001u
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int size,
                        LPCSTR defaultChar, BOOL* usedDefault);

// The version test answers as a Windows NT 5.1 system.
#define VER_PLATFORM_WIN32_NT 2u
struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
BOOL GetVersionExA(OSVERSIONINFOA* info);

#pragma GCC visibility pop
