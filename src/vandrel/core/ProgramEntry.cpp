#include "ProgramEntry.h"

#include "DebugStreamBuf.h"
#include "Engine.h"
#include "Exceptions.h"
#include "MainWindow.h"
#include "Resources.h"

#include "platform/crtdbg.h"
#include "platform/win32_error.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"

#include <cwchar>
#include <exception>
#include <iostream>

namespace Vandrel
{
    bool ProgramDirectory(const wchar_t* programPath, char* out, int size)
    {
        if (!programPath || size <= 0)
            return false;
        // The file-name part starts after the last separator.
        const wchar_t* name = programPath;
        for (const wchar_t* p = programPath; *p; ++p)
            if (*p == L'\\' || *p == L'/' || *p == L':')
                name = p + 1;
        const int length = static_cast<int>(name - programPath);
        if (length == 0)
            return false;
        // Bounded: a directory too long for the buffer is not used.
        const int n = WideCharToMultiByte(CP_ACP, 0, programPath, length, out, size - 1, nullptr, nullptr);
        if (n <= 0)
            return false;
        out[n] = 0;
        return true;
    }
}

int WinMain(HINSTANCE instance, HINSTANCE, char*, int)
{
    using namespace Vandrel;

    // One running copy: a second one brings the first one's window to the front and ends. A lock
    // that cannot be taken at all ends the program with the reason.
    const HANDLE instanceLock = CreateMutexA(nullptr, TRUE, "Vandrel");
    const DWORD lockError = GetLastError();
    if (!instanceLock || (lockError != ERROR_SUCCESS && lockError != ERROR_ALREADY_EXISTS))
    {
        const String text = "The single-instance lock could not be taken.\n" + Win32ErrorText(lockError);
        MessageBoxA(nullptr, text, nullptr, MB_OK);
        return 1;
    }
    if (lockError == ERROR_ALREADY_EXISTS)
    {
        HWND running = FindWindowA(MainWindow::kClassName, MainWindow::kClassName);
        if (running)
        {
            if (IsIconic(running))
                ShowWindow(running, SW_RESTORE);
            SetForegroundWindow(running);
        }
        return 0;
    }

#ifdef _DEBUG
    // Blocks still allocated when the process ends are reported with where they were allocated.
    _CrtSetDbgFlag(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG) | _CRTDBG_LEAK_CHECK_DF);
#endif

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);

    char directory[MAX_PATH];
    if (argv && argc > 0 && ProgramDirectory(argv[0], directory, sizeof directory))
        SetCurrentDirectoryA(directory);

    RegisterProgramResources();

    DebugStreamBuf log("vandrel.log");
    std::streambuf* previousOut = std::cout.rdbuf(&log);
    std::streambuf* previousErr = std::cerr.rdbuf(&log);

    int result = 0;
#ifdef _DEBUG
    // The debug configuration ends through the run time's handling of an uncaught exception.
    {
        Engine engine(instance, argc, argv);
        engine.Run();
    }
#else
    try
    {
        Engine engine(instance, argc, argv);
        engine.Run();
    }
    catch (const std::exception& e)
    {
        // The text is already in the log: the exception wrote it when it was made.
        MessageBoxA(nullptr, e.what(), nullptr, MB_OK);
        result = 1;
    }
#endif

    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(previousOut);
    std::cerr.rdbuf(previousErr);
    // The argument vector outlives the engine, not the process's leak check.
    LocalFree(argv);
    return result;
}
