#include "RuntimeDirectory.h"

#include "platform/win32_error.h"
#include "../files/KernelObjects.h"
#include "platform/win32_system.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{
    // Closing the handle releases the lock; otherwise it is held until the process ends.
    struct NamedMutex : KernelObject
    {
        explicit NamedMutex(int descriptor) : fd(descriptor) {}
        ~NamedMutex() override { close(fd); }
        int fd;
    };
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name)
{
    std::string path = PlatformInstanceDirectory() + "/mutex-";
    for (const char* p = name ? name : ""; *p; ++p)
        path += (*p == '/' || *p == '\\') ? '_' : *p;
    path += ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return nullptr;
    }
    const bool mine = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    // Held by another: a handle and "already exists"; any other failure: no handle.
    if (!mine && error != EWOULDBLOCK)
    {
        close(fd);
        SetLastError(Win32ErrorFromErrno(error));
        return nullptr;
    }
    HANDLE mutex = RegisterKernelObject(new NamedMutex(fd));
    SetLastError(mine ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return mutex;
}
