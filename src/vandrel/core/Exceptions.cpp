/*
 * Turns the error of a failed call into an exception whose message is the caller's text, a line
 * break and the library's own explanation. ThrowCheckError chooses the exception type from the
 * kind of check; the exception's constructor then looks up the explanation, so the message is
 * complete when the exception is thrown and the raw code stays readable through its getter.
 */
#include "core/Exceptions.h"

#include "core/Check.h"
#include "platform/dxerr.h"
#include "platform/fmod_errors.h"
#include "platform/win32_error.h"

namespace Vandrel
{
    String Win32ErrorText(DWORD code)
    {
        char* text = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
        // through the pointer, hence the cast. That block has to go back through LocalFree once
        // the String is made.
        const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                                            nullptr);
        if (length == 0 || !text)
            return String();
        String result(text, static_cast<int>(length));
        LocalFree(text);
        return result;
    }

    String DirectXErrorText(HRESULT result)
    {
        return String(DXGetErrorString9A(result)) + " : " + DXGetErrorDescription9A(result);
    }

    Win32Exception::Win32Exception(const String& message, DWORD code)
        : Exception(message + "\n" + Win32ErrorText(code)), m_code(code)
    {
    }

    DirectXException::DirectXException(const String& message, HRESULT result)
        : Exception(message + "\n" + DirectXErrorText(result)), m_result(result)
    {
    }

    FmodException::FmodException(const String& message, int code)
        : Exception(message + "\n" + FMOD_ErrorString(code)), m_code(code)
    {
    }

    // Win32 and Fmod codes are read here and value is ignored, so nothing that changes the last
    // error may run between the failing call and this one. DirectX and Zip take their code from
    // value.
    void ThrowCheckError(CheckKind kind, const String& text, long long value)
    {
        switch (kind)
        {
        case CheckKind::Win32:
            throw Win32Exception(text, GetLastError());
        case CheckKind::DirectX:
            throw DirectXException(text, static_cast<HRESULT>(value));
        case CheckKind::Fmod:
            throw FmodException(text, FSOUND_GetError());
        case CheckKind::Zip:
            throw ZipException(text, static_cast<int>(value));
        case CheckKind::Expression:
        default:
            throw Exception(text);
        }
    }
}

String ZipErrorString(int result)
{
    // A code without a case, such as -101, leaves a ZipException's message ending at the line
    // break.
    switch (result)
    {
    case -100: return "End of list of file.";
    case -1: return "File system error.";
    case 0: return "End of file.";
    case -102: return "Parameter error.";
    case -103: return "Bad zip file.";
    case -104: return "Internal error.";
    case -105: return "CRC error.";
    default: return String();
    }
}

ZipException::ZipException(const String& message, int result)
    : Vandrel::Exception(message + "\n" + ZipErrorString(result)), m_result(result)
{
}
