// The check idiom. A failing check raises an exception whose text is, line by line: what was
// streamed onto the check (an empty line when nothing was), the site's literal, and for library
// calls the library's own error text.
//
//   VCHECK(ok) << "This application requires Windows 2000/XP or higher.";
//   VCHECK_WIN32(handle != INVALID_HANDLE_VALUE) << name;
//   VCHECK_DX(device->Reset(&params));
//   HANDLE h = VCHECKED_WIN32(CreateFileA(...));   // the value, or the exception
//
// A passing check costs one test; streamed pieces are neither formatted nor built.
#pragma once

#include "Exception.h"
#include "platform/String.h"
#include "platform/win32_types.h"

#include <sstream>
#include <type_traits>

namespace Vandrel
{
    enum class CheckKind
    {
        Expression,   // Exception
        Win32,        // Win32Exception with the error code at the moment of raising
        DirectX,      // DirectXException with the result under test
        Fmod,         // FmodException with the sound library's error at the moment of raising
        Zip,          // ZipException with the unzip result under test
    };

    [[noreturn]] void ThrowCheckError(CheckKind kind, const String& text, long long value);

    template <typename T>
    bool CheckFailed(CheckKind kind, const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return !value;
        else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
            return value == nullptr;
        else if (kind == CheckKind::DirectX)
            return static_cast<HRESULT>(value) < 0;
        else if (kind == CheckKind::Zip)
            return value != 0;
        else
            return value == 0;
    }

    template <typename T>
    class Check
    {
    public:
        Check(CheckKind kind, const T& value, const char* literal)
            : m_value(value), m_message(CheckFailed(kind, value) ? literal : nullptr), m_kind(kind)
        {
        }

        bool Failed() const { return m_message != nullptr; }
        Check& Details() { return *this; }

        template <typename Piece>
        Check& operator<<(const Piece& piece)
        {
            if (m_message)
            {
                std::ostringstream os;
                os << piece;
                m_details += os.str().c_str();
            }
            return *this;
        }

        const T& Value() const
        {
            if (m_message)
                Raise();
            return m_value;
        }

        [[noreturn]] void Raise() const
        {
            long long code = 0;
            if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
                code = static_cast<long long>(m_value);
            ThrowCheckError(m_kind, m_details + "\n" + m_message, code);
        }

    private:
        T m_value;
        String m_details;
        const char* m_message;
        CheckKind m_kind;
    };

    template <typename T>
    Check<T> MakeCheck(CheckKind kind, const T& value, const char* literal)
    {
        return Check<T>(kind, value, literal);
    }
}

#define VANDREL_STR2(x) #x
#define VANDREL_STR(x) VANDREL_STR2(x)
#define VANDREL_SITE __FILE__ "(" VANDREL_STR(__LINE__) ")"

#define VANDREL_CHECK_STATEMENT(kind, value, literal) \
    for (auto vandrelCheck_ = ::Vandrel::MakeCheck(kind, value, literal); vandrelCheck_.Failed(); vandrelCheck_.Raise()) \
        vandrelCheck_.Details()

// Statement forms: stream the explanation onto them.
#define VCHECK(expr) VANDREL_CHECK_STATEMENT(::Vandrel::CheckKind::Expression, (expr), "Expression '" #expr "' failed in " VANDREL_SITE)
#define VCHECK_WIN32(expr) VANDREL_CHECK_STATEMENT(::Vandrel::CheckKind::Win32, (expr), "Expression '" #expr "' failed in " VANDREL_SITE)
#define VCHECK_DX(expr) VANDREL_CHECK_STATEMENT(::Vandrel::CheckKind::DirectX, static_cast<HRESULT>(expr), "DirectX method failed in " VANDREL_SITE)
#define VCHECK_FMOD(expr) VANDREL_CHECK_STATEMENT(::Vandrel::CheckKind::Fmod, (expr), "FMOD method failed in " VANDREL_SITE)
#define VCHECK_UNZIP(expr) VANDREL_CHECK_STATEMENT(::Vandrel::CheckKind::Zip, static_cast<int>(expr), "Unzip function failed in " VANDREL_SITE)

// Expression forms: the checked value.
#define VCHECKED(expr) (::Vandrel::MakeCheck(::Vandrel::CheckKind::Expression, (expr), "Expression '" #expr "' failed in " VANDREL_SITE).Value())
#define VCHECKED_WIN32(expr) (::Vandrel::MakeCheck(::Vandrel::CheckKind::Win32, (expr), "Expression '" #expr "' failed in " VANDREL_SITE).Value())
#define VCHECKED_DX(expr) (::Vandrel::MakeCheck(::Vandrel::CheckKind::DirectX, static_cast<HRESULT>(expr), "DirectX method failed in " VANDREL_SITE).Value())
