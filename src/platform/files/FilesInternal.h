// Shared by the file functions of the platform layer only.
#pragma once

#include "KernelObjects.h"

#include <string>
#include <unistd.h>

// An open file: the platform's file descriptor, closed with the object.
struct FileObject : KernelObject
{
    explicit FileObject(int fd) : fd(fd) {}
    ~FileObject() override { ::close(fd); }
    int fd;
};

// Sets the last error from errno and returns the value given (for one-line failure returns).
template <typename T>
T FailFromErrno(int error, T result)
{
    SetLastError(Win32ErrorFromErrno(error));
    return result;
}

template <typename T>
T Fail(DWORD code, T result)
{
    SetLastError(code);
    return result;
}

// '\' turned into '/'.
std::string ForwardSlashes(const char* path);
// Case-insensitive match with '*' and '?' (ASCII letters only change case).
bool MatchNameNoCase(const char* pattern, const char* name);
