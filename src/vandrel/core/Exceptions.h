// The kinds of Exception that carry a library's error code and text.
#pragma once

#include "Exception.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    // An operating-system call: message + "\n" + the system's text for the code.
    class Win32Exception : public Exception
    {
    public:
        Win32Exception(const String& message, DWORD code);
        DWORD GetCode() const { return m_code; }

    private:
        DWORD m_code;
    };

    // A graphics call: message + "\n" + the result's name + " : " + its description.
    class DirectXException : public Exception
    {
    public:
        DirectXException(const String& message, HRESULT result);
        HRESULT GetResult() const { return m_result; }

    private:
        HRESULT m_result;
    };

    // A sound-library call: message + "\n" + the sound library's error text.
    class FmodException : public Exception
    {
    public:
        FmodException(const String& message, int code);
        int GetCode() const { return m_code; }

    private:
        int m_code;
    };

    // The texts the kinds append.
    String Win32ErrorText(DWORD code);
    String DirectXErrorText(HRESULT result);
}

// An unzip call: message + "\n" + the unzip error text.
class ZipException : public Vandrel::Exception
{
public:
    ZipException(const String& message, int result);
    int GetResult() const { return m_result; }

private:
    int m_result;
};

// The unzip library's text for a result code; empty for a code it does not know.
String ZipErrorString(int result);
