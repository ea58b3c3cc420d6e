/*
 * Win32 file calls carried out on POSIX file descriptors. CreateFileA translates the path, opens
 * it read-only and wraps the descriptor in a FileObject registered as a live handle; the other
 * calls look that handle up first and stop when it is not a file. The descriptor's own offset
 * serves as the file position, so ReadFile advances it and SetFilePointer works from it.
 */
#include "platform/win32_files.h"

#include "FilesInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // ERROR_PATH_NOT_FOUND when the directory part is missing, as the original platform tells the
    // two apart.
    DWORD OpenError(int error, const std::string& native)
    {
        // ENOENT alone does not say whether the file or its directory is missing, so the directory
        // part is tested by itself: for "a/b/c.txt" that is "a/b". A name with no slash, or only a
        // leading one, has no such part and keeps the ordinary error.
        if (error == ENOENT)
        {
            const size_t slash = native.rfind('/');
            if (slash != std::string::npos && slash > 0)
            {
                struct stat info;
                if (::stat(native.substr(0, slash).c_str(), &info) != 0)
                    return ERROR_PATH_NOT_FOUND;
            }
        }
        return Win32ErrorFromErrno(error);
    }

    bool CurrentAndSize(int fd, off_t& position, off_t& size)
    {
        struct stat info;
        // Seeking by zero from the current place reads the offset without moving it.
        position = ::lseek(fd, 0, SEEK_CUR);
        if (position < 0 || ::fstat(fd, &info) != 0)
            return false;
        size = info.st_size;
        return true;
    }
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (access != GENERIC_READ || disposition != OPEN_EXISTING)
        return Fail(ERROR_NOT_SUPPORTED, INVALID_HANDLE_VALUE);
    const std::string native = NativePath(name);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(OpenError(errno, native), INVALID_HANDLE_VALUE);
    struct stat info;
    // Opening a directory with O_RDONLY succeeds, so directories are turned away here. No
    // FileObject owns the descriptor yet, hence the explicit close.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    SetLastError(ERROR_SUCCESS);
    return RegisterKernelObject(new FileObject(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED)
{
    if (read)
        *read = 0;
    FileObject* object = KernelObjectOf<FileObject>(file);
    if (!object)
        return FALSE;
    if (size && !buffer)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD done = 0;
    // A single read may deliver less than was asked, so the loop goes on until the request is
    // filled or the file ends. TRUE with a short count therefore means the end was reached, and a
    // count of 0 that nothing was left.
    while (done < size)
    {
        const ssize_t count = ::read(object->fd, static_cast<char*>(buffer) + done, size - done);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            // Bytes read before the failure are still reported, as the descriptor has already
            // moved past them.
            if (read)
                *read = done;
            return FailFromErrno(errno, FALSE);
        }
        if (count == 0)
            break;
        done += static_cast<DWORD>(count);
    }
    if (read)
        *read = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method)
{
    FileObject* object = KernelObjectOf<FileObject>(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    // With a high part, both halves form one signed 64-bit distance. The low half passes through
    // DWORD so that its sign does not spill over the high half: high -1 with low -16 gives -16.
    const long long move = distanceHigh
        ? static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                 static_cast<DWORD>(distance))
        : static_cast<long long>(distance);
    off_t position = 0, size = 0;
    if (!CurrentAndSize(object->fd, position, size))
        return FailFromErrno(errno, INVALID_SET_FILE_POINTER);
    long long base = 0;
    switch (method)
    {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = position; break;
    case FILE_END: base = size; break;
    default: return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    const long long target = base + move;
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    // Without a high part the position must fit the return value, and 0xFFFFFFFF is taken by the
    // failure code, so 0xFFFFFFFE is the farthest reachable. This and the negative check come
    // before the seek, so a refused move leaves the position as it was.
    if (!distanceHigh && target > 0xFFFFFFFELL)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (::lseek(object->fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return FailFromErrno(errno, INVALID_SET_FILE_POINTER);
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(target >> 32);
    const DWORD low = static_cast<DWORD>(target);
    // A valid position such as 0x1FFFFFFFF has the same low half as the failure code. Clearing the
    // last error lets the caller tell the two apart.
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(ERROR_SUCCESS);
    return low;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size.HighPart);
    // As with SetFilePointer, a size whose low half equals the failure code is marked as valid by
    // a cleared last error.
    if (size.LowPart == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);
    return size.LowPart;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    FileObject* object = KernelObjectOf<FileObject>(file);
    if (!object)
        return FALSE;
    struct stat info;
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (::fstat(object->fd, &info) != 0)
        return FailFromErrno(errno, FALSE);
    size->QuadPart = info.st_size;
    return TRUE;
}
