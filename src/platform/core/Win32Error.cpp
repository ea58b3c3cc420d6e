/*
 * Keeps a last-error code for each thread, translates errno values into Windows codes and turns
 * those codes into English text from a fixed table. The translation only returns its result, so a
 * caller that wants it remembered passes it on to SetLastError. FormatMessageA records its own
 * failures in the same per-thread code, so a caller must read the code it wants described before
 * asking for the text.
 */
#include "platform/win32_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
    // Each thread starts at ERROR_SUCCESS and sees only the codes set on that thread.
    thread_local DWORD t_lastError = ERROR_SUCCESS;

    struct ErrorText
    {
        DWORD code;
        const char* text;
    };

    // The system's texts end in a line break, as the original platform's do.
    const ErrorText kTexts[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
        {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.\r\n"},
        {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
        {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
        {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
        {ERROR_FILE_EXISTS, "The file exists.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
        {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
        {ERROR_MORE_DATA, "More data is available.\r\n"},
        {ERROR_INVALID_ADDRESS, "Attempt to access invalid address.\r\n"},
        {ERROR_FILE_INVALID, "The volume for a file has been externally altered so that the opened file is no longer valid.\r\n"},
        {ERROR_MAPPED_ALIGNMENT, "The base address or the file offset specified does not have the proper alignment.\r\n"},
        {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
        {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
        {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    };
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

// Pure mapping: neither errno nor the thread's last error is changed. Several errno values can
// share one Windows code, so the result cannot be mapped back.
DWORD Win32ErrorFromErrno(int error)
{
    switch (error)
    {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // EEXIST becomes ERROR_ALREADY_EXISTS, not ERROR_FILE_EXISTS, although the text table knows
    // both.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSYS:
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // Any errno not listed ends up here, so this result says only that the call failed.
    default: return ERROR_INVALID_FUNCTION;
    }
}

// Returns the text length without the closing zero, or 0 on failure with the reason in the last
// error. Success leaves the last error as it was. The source, language and argument parameters are
// ignored; the table's texts hold no inserts to fill.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*)
{
    // Only system messages are served, and buffer is needed in both modes, since it receives
    // either the text or the pointer to it.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    for (const ErrorText& entry : kTexts)
        if (entry.code == messageId)
            text = entry.text;
    if (!text)
    {
        SetLastError(317); // ERROR_MR_MID_NOT_FOUND
        return 0;
    }
    const size_t length = std::strlen(text);
    // In this mode buffer is really the address of a char pointer, and size is not looked at. The
    // caller owns the block and gives it back through LocalFree, which matches the malloc here.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        char* block = static_cast<char*>(std::malloc(length + 1));
        if (!block)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, text, length + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(length);
    }
    // Room for the closing zero is required: "Access is denied." with its line break is 19
    // characters, so a size of 19 fails and 20 succeeds. Nothing is cut short or partly written.
    if (size <= length)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}

// Frees blocks that came from malloc, such as those FormatMessageA allocates. Null is accepted,
// and the null result means success.
HANDLE LocalFree(HANDLE memory)
{
    std::free(memory);
    return nullptr;
}
