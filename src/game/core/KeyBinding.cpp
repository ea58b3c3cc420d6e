/*
 * Converts a binding record to its line of text and back. Parse goes through the text once from
 * left to right (blanks, GUID token, blanks, digits, blanks, end) and returns false at the first
 * mismatch. It fills a local record and assigns out only as its last step, so a failure cannot
 * leave out half written.
 */
#include "core/KeyBinding.h"

#include "interface/InputTypes.h"

#include <cctype>
#include <sstream>

namespace
{
    bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    // count hexadecimal digits at text[first] into value.
    bool ReadHex(const std::string& text, size_t first, size_t count, unsigned long& value)
    {
        // The caller guarantees that the digits lie within the text. "1f" gives 1 * 16 + 15 = 31.
        value = 0;
        for (size_t i = first; i < first + count; ++i)
        {
            const char c = text[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        return true;
    }
}

std::string KeyBinding::ToText() const
{
    std::ostringstream out;
    out << device << ' ' << object;
    return out.str();
}

bool KeyBinding::Parse(const std::string& text, KeyBinding& out)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    const std::string token = text.substr(at, end - at);
    // The length is tested first, so the fixed offsets used here and by the ReadHex calls below
    // stay inside the token.
    if (token.size() != 38 || token[0] != '{' || token[9] != '-' || token[14] != '-' || token[19] != '-' ||
        token[24] != '-' || token[37] != '}')
        return false;

    KeyBinding read{};
    unsigned long value;
    if (!ReadHex(token, 1, 8, value))
        return false;
    read.device.Data1 = static_cast<uint32_t>(value);
    if (!ReadHex(token, 10, 4, value))
        return false;
    read.device.Data2 = static_cast<uint16_t>(value);
    if (!ReadHex(token, 15, 4, value))
        return false;
    read.device.Data3 = static_cast<uint16_t>(value);
    // The jump from 22 to 25 steps over the dash at 24.
    static const size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(token, bytePositions[i], 2, value))
            return false;
        read.device.Data4[i] = static_cast<uint8_t>(value);
    }

    at = end;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    unsigned long long code = 0;
    size_t digits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits)
    {
        code = code * 10 + static_cast<unsigned>(text[at] - '0');
        // Testing after each digit stops the sum long before 64 bits could wrap: 4294967295
        // passes, 4294967296 does not.
        if (code > 0xFFFFFFFFull)
            return false;
    }
    if (digits == 0)
        return false;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    if (at != text.size())
        return false;
    read.object = static_cast<DWORD>(code);
    out = read;
    return true;
}
