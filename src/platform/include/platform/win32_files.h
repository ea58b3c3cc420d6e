// Files, file mappings, directory listings and path helpers of the operating-system interface,
// over POSIX with the original platform's semantics:
// - names are case-insensitive: a path component that does not exist as spelled is resolved by a
//   case-insensitive match in its directory (the first such name in byte order when several match);
// - '\' is accepted as a separator beside '/'; paths this layer returns use '/';
// - directory listings are sorted (case-insensitively, then byte by byte), and leave out symbolic
//   links to directories, so a recursive walk never loops;
// - every failing call sets the last-error value (GetLastError) from the platform's error number.
// Handles are closed with CloseHandle (platform/win32_handle.h).
#pragma once

#include "platform/win32_handle.h"
#include "platform/win32_types.h"

#include <cstdio>
#include <string>

#pragma GCC visibility push(default)

typedef LONG* PLONG;
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef size_t SIZE_T;

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x0004u

// Opening: only reading an existing file (GENERIC_READ, OPEN_EXISTING) is supported; share modes
// are accepted and ignored. A directory cannot be opened (ERROR_ACCESS_DENIED).
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// Reads up to 'size' bytes at the file position; *read receives the count (0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
// Moves the file position; with distanceHigh null the distance is a signed 32-bit value. Returns
// the low 32 bits of the new position, or INVALID_SET_FILE_POINTER with the last error set.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// A read-only mapping of a whole file (maximum size 0 only); an empty file cannot be mapped
// (ERROR_FILE_INVALID). The mapping keeps the file open after its handle is closed.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maxSizeHigh,
                          DWORD maxSizeLow, LPCSTR name);
// A view at an offset that is a multiple of the allocation granularity (else ERROR_MAPPED_ALIGNMENT);
// size 0 maps up to the end; a view past the end of the mapping is refused (ERROR_ACCESS_DENIED).
// A view stays valid after its mapping handle is closed, until UnmapViewOfFile.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size);
BOOL UnmapViewOfFile(LPCVOID address);

struct SYSTEM_INFO
{
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;   // 65536
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;
void GetSystemInfo(LPSYSTEM_INFO info);

struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// Lists the items of one directory whose names match the last component of the pattern ('*' and
// '?', case-insensitive), "." and ".." included. No match: INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND; no such directory: ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last item.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

DWORD GetFileAttributesA(LPCSTR name);
// FILE_ATTRIBUTE_DIRECTORY for an existing directory, else FALSE.
BOOL PathIsDirectoryA(LPCSTR path);
BOOL PathFileExistsA(LPCSTR path);
// The '.' of the last component's extension, or the terminating zero when it has none.
LPSTR PathFindExtensionA(LPCSTR path);
// The last component (after the last separator).
LPSTR PathFindFileNameA(LPCSTR path);
// Appends a separator ('/') when the path ends in none; returns the new end, or null when the
// result would not fit in MAX_PATH characters.
LPSTR PathAddBackslashA(LPSTR path);
// dir + separator + file into dest (MAX_PATH characters); file alone when it is absolute. Null when
// the result does not fit.
LPSTR PathCombineA(LPSTR dest, LPCSTR dir, LPCSTR file);
// The absolute form of name ("." and ".." removed, '/' separators). Returns its length, or the size
// needed (terminator included) when the buffer is too small; *filePart (optional) points at the
// last component in buffer, or is null when the path ends in a separator.
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// The names the engine calls them by.
#define CreateFile CreateFileA
#define CreateFileMapping CreateFileMappingA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetFileAttributes GetFileAttributesA
#define PathIsDirectory PathIsDirectoryA
#define PathFileExists PathFileExistsA
#define PathFindExtension PathFindExtensionA
#define PathFindFileName PathFindFileNameA
#define PathAddBackslash PathAddBackslashA
#define PathCombine PathCombineA
#define GetFullPathName GetFullPathNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define WIN32_FIND_DATA WIN32_FIND_DATAA

// For code that hands a path of this interface to a library that opens files itself: the path as
// it exists on disk ('\' turned into '/', each component resolved without regard to case). A
// component that cannot be resolved, and everything after it, is kept as given.
std::string NativePath(const char* path);
// fopen on NativePath(path).
std::FILE* NativeFileOpen(const char* path, const char* mode);

#pragma GCC visibility pop
