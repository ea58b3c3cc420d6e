// Sends the error stream into a string for the life of the object.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace TestSupport
{
    class CerrCapture
    {
    public:
        CerrCapture() : m_old(std::cerr.rdbuf(m_text.rdbuf())) {}
        ~CerrCapture() { std::cerr.rdbuf(m_old); }
        CerrCapture(const CerrCapture&) = delete;
        CerrCapture& operator=(const CerrCapture&) = delete;
        std::string Text() const { return m_text.str(); }

    private:
        std::ostringstream m_text;
        std::streambuf* m_old;
    };
}
