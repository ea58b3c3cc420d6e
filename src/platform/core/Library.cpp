/*
 * Maps the Win32 module calls onto the dynamic loader. A module handle is either a loader handle
 * or the address of a registered SystemLibrary record, and FindSystemLibrary tells the two apart.
 * LoadLibraryA looks through the registered names first and turns to files only when none matches,
 * so a library must be registered before it is asked for. GetProcAddress and FreeLibrary look for
 * a record before they pass a handle to dlsym or dlclose, which know nothing of these records.
 */
#include "platform/win32_error.h"
#include "platform/win32_system.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <strings.h>
#include <vector>

namespace
{
    bool IsFile(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    struct SystemLibrary
    {
        std::string name;
        bool (*present)();
    };

    std::vector<SystemLibrary*>& SystemLibraries()
    {
        // Never destroyed: libraries register while static objects are made.
        static std::vector<SystemLibrary*>* libraries = new std::vector<SystemLibrary*>;
        return *libraries;
    }

    // Compares addresses and never reads through the handle, so a loader handle can be passed too.
    SystemLibrary* FindSystemLibrary(const void* handle)
    {
        for (SystemLibrary* library : SystemLibraries())
            if (library == handle)
                return library;
        return nullptr;
    }

    // The first zero-ended part of the command line is the name the program was started by.
    // Started as "bin/app" from /home/u it gives "/home/u/bin/"; a name without a slash tells no
    // directory, so the executable link is used instead.
    std::string ComputeProgramDirectory()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string first;
        std::getline(in, first, '\0');
        std::string dir;
        if (first.find('/') != std::string::npos)
        {
            dir = first.substr(0, first.rfind('/') + 1);
            if (dir[0] != '/')
            {
                char cwd[PATH_MAX];
                if (getcwd(cwd, sizeof cwd))
                    dir = std::string(cwd) + "/" + dir;
            }
        }
        else
        {
            char exe[PATH_MAX];
            // readlink writes no terminator, so one byte is kept back for it.
            const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            if (n > 0)
            {
                exe[n] = 0;
                dir = exe;
                dir = dir.substr(0, dir.rfind('/') + 1);
            }
        }
        return dir;
    }
}

const char* PlatformProgramDirectory()
{
    // Taken once, before the program changes its working directory.
    static const std::string dir = ComputeProgramDirectory();
    return dir.c_str();
}

void PlatformRegisterSystemLibrary(const char* name, bool (*present)())
{
    for (SystemLibrary* library : SystemLibraries())
        if (strcasecmp(library->name.c_str(), name) == 0)
        {
            // The record is updated in place, so handles already given out for this name stay
            // valid.
            library->present = present;
            return;
        }
    SystemLibraries().push_back(new SystemLibrary{name, present});
}

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (SystemLibrary* library : SystemLibraries())
        if (strcasecmp(library->name.c_str(), name) == 0)
        {
            if (library->present && library->present())
                return reinterpret_cast<HMODULE>(library);
            // A registered name that is not present fails here; no file of that name is tried.
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    std::string file = name;
    for (char& c : file)
        if (c == '\\')
            c = '/';
    const size_t slash = file.rfind('/');
    // Only a dot after the last slash counts as an extension: "my.dir\plug" becomes
    // "my.dir/plug.so", while "plug.dll" stays as it is.
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        file += ".so";
    std::vector<std::string> candidates;
    if (slash != std::string::npos)
        candidates.push_back(file);
    else
    {
        candidates.push_back(PlatformProgramDirectory() + file);
        candidates.push_back("./" + file);
    }
    for (const std::string& candidate : candidates)
    {
        if (!IsFile(candidate))
            continue;
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return static_cast<HMODULE>(handle);
        // The first candidate that exists decides: when it fails to load, the next one is not
        // tried.
        SetLastError(ERROR_INVALID_FUNCTION);
        if (const char* error = dlerror())
            OutputDebugStringA(error);
        return nullptr;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!module || !name)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (FindSystemLibrary(module))
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc;
    static_assert(sizeof proc == sizeof symbol);
    // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    std::memcpy(&proc, &symbol, sizeof proc);
    return proc;
}

BOOL FreeLibrary(HMODULE module)
{
    // Records are never deleted or counted, so there is nothing to release.
    if (module && FindSystemLibrary(module))
        return TRUE;
    if (!module || dlclose(module) != 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
