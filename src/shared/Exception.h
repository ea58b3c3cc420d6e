// The base of every error the system's own checks raise. Creating one writes its text and a line
// end to the error stream, so a failure reaches the log even when somebody catches it; copying
// (as throwing does) writes nothing.
#pragma once

#include "platform/String.h"

#include <iostream>
#include <stdexcept>

namespace Vandrel
{
    class Exception : public std::exception
    {
    public:
        explicit Exception(const String& message) : m_text(message)
        {
            std::cerr << m_text << std::endl;
        }
        Exception(const Exception& other) : std::exception(other), m_text(other.m_text) {}
        virtual ~Exception() = default;

        const char* what() const noexcept override { return m_text.GetString(); }

    private:
        String m_text;
    };

    // A console command's missing argument, or a console value that does not convert.
    class LogicError : public Exception
    {
    public:
        explicit LogicError(const String& message) : Exception(message) {}
    };
}
