// Typed values in an ini file by section and key, through the platform's profile functions and
// the standard stream conversions. A missing file, section or key, a value that does not convert
// and a value too long for the read buffer all give the default. Both deliverables compile it.
#pragma once

#include "platform/String.h"
#include "platform/win32_profile.h"

#include <sstream>

namespace Vandrel
{
    class IniFile
    {
    public:
        explicit IniFile(const String& fileName) { SetFile(fileName); }

        // A bare name (neither '\' nor ':', and not absolute here) is taken from the working
        // directory.
        void SetFile(const String& name)
        {
            const bool bare = name.Find('\\') < 0 && name.Find(':') < 0 && !(name.GetLength() > 0 && name[0] == '/');
            m_file = bare ? "./" + name : name;
        }
        void SetSection(const String& section) { m_section = section; }
        const String& GetFile() const { return m_file; }

        void Read(bool& out, const String& key, bool value) { ReadValue(out, key, value); }
        void Read(unsigned int& out, const String& key, unsigned int value) { ReadValue(out, key, value); }
        void Read(unsigned long& out, const String& key, unsigned long value) { ReadValue(out, key, value); }
        void Read(float& out, const String& key, float value) { ReadValue(out, key, value); }
        void Read(int& out, const String& key, int value) { ReadValue(out, key, value); }
        // Any other type with stream insertion and extraction (the game's data records).
        template <typename T>
        void Read(T& out, const String& key, const T& value)
        {
            ReadValue(out, key, value);
        }

        bool Write(bool value, const String& key) { return WriteValue(value, key); }
        bool Write(unsigned int value, const String& key) { return WriteValue(value, key); }
        bool Write(unsigned long value, const String& key) { return WriteValue(value, key); }
        bool Write(float value, const String& key) { return WriteValue(value, key); }
        bool Write(int value, const String& key) { return WriteValue(value, key); }

    private:
        static constexpr int kBufferSize = 512;

        void Rewind()
        {
            m_stream.str(std::string());
            m_stream.clear();
        }

        template <typename T>
        void ReadValue(T& out, const String& key, T value)
        {
            out = value;
            Rewind();
            m_stream << value;
            const std::string defaultText = m_stream.str();
            Rewind();
            char* buffer = m_buffer.GetBuffer(kBufferSize);
            const DWORD n = GetPrivateProfileStringA(m_section, key, defaultText.c_str(), buffer, kBufferSize, m_file);
            const std::string text(buffer, n);
            m_buffer.ReleaseBuffer(0);
            // A value that fills the buffer may have been cut: keep the default.
            if (n >= static_cast<DWORD>(kBufferSize - 1))
                return;
            m_stream << text;
            T read;
            if (m_stream >> read)
                out = read;
            Rewind();
        }

        template <typename T>
        bool WriteValue(T value, const String& key)
        {
            Rewind();
            m_stream << value;
            if (m_stream.fail())
            {
                Rewind();
                return false;
            }
            const std::string text = m_stream.str();
            Rewind();
            return WritePrivateProfileStringA(m_section, key, text.c_str(), m_file) != FALSE;
        }

        std::stringstream m_stream;
        String m_buffer;
        String m_section;
        String m_file;
    };
}
