// Sends a standard stream into a string for the life of the object.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace TestSupport
{
    class StreamCapture
    {
    public:
        explicit StreamCapture(std::ostream& stream) : m_stream(stream), m_old(stream.rdbuf(m_text.rdbuf())) {}
        ~StreamCapture() { m_stream.rdbuf(m_old); }
        StreamCapture(const StreamCapture&) = delete;
        StreamCapture& operator=(const StreamCapture&) = delete;
        std::string Text() const { return m_text.str(); }

    private:
        std::ostream& m_stream;
        std::ostringstream m_text;
        std::streambuf* m_old;
    };

    // The error stream's capture.
    class CerrCapture : public StreamCapture
    {
    public:
        CerrCapture() : StreamCapture(std::cerr) {}
    };
}
