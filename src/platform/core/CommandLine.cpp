/*
 * Gives a Linux process the Win32 view of its command line. The arguments are read from /proc,
 * decoded from UTF-8 and joined into one quoted wide string, which is built once and kept. The
 * splitter takes such a string apart again by the matching rules, so quoting and parsing must
 * change together. The narrowing conversion goes the other way, from wide text to UTF-8. Failures
 * are reported through SetLastError and a null or zero result.
 */
#include "platform/win32_error.h"
#include "platform/win32_system.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    // Decodes without rejecting anything: a stray continuation byte passes through as its own
    // value, and a sequence cut short yields the bits gathered so far.
    std::wstring FromUtf8(const std::string& text)
    {
        std::wstring out;
        for (size_t i = 0; i < text.size();)
        {
            unsigned c = static_cast<unsigned char>(text[i++]);
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes. E2 82 AC
            // starts as 0x02, becomes 0x82 and ends as 0x20AC.
            if (extra)
                c &= 0x3F >> extra;
            for (; extra > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; --extra)
                c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
            out += static_cast<wchar_t>(c);
        }
        return out;
    }

    // Quoting that CommandLineToArgvW undoes: backslashes double only before a quote.
    void AppendQuoted(std::wstring& line, const std::wstring& arg, bool program)
    {
        // An empty argument needs quotes too, or it would vanish between two blanks.
        const bool quote = arg.empty() || arg.find_first_of(L" \t\"") != std::wstring::npos;
        if (!quote)
        {
            line += arg;
            return;
        }
        line += L'"';
        if (program)
        {
            // The program name is taken up to the next quote, without escapes.
            for (wchar_t c : arg)
                if (c != L'"')
                    line += c;
        }
        else
        {
            size_t backslashes = 0;
            for (wchar_t c : arg)
            {
                if (c == L'\\')
                {
                    ++backslashes;
                    continue;
                }
                // Backslashes are held back until the next character shows what they mean. One
                // backslash before a quote becomes three, which parse back as one backslash and a
                // literal quote; before another character the count stays as it is.
                line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
                backslashes = 0;
                line += c;
            }
            // The closing quote follows directly, so trailing backslashes are doubled to keep it
            // from being read as escaped.
            line.append(backslashes * 2, L'\\');
        }
        line += L'"';
    }

    std::wstring BuildCommandLine()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::wstring line;
        size_t start = 0;
        bool first = true;
        // Each argument ends in a NUL, so "app", "a b" becomes app "a b". Stopping at the end of
        // the data keeps the last NUL from adding an empty argument, while an empty one between
        // two NULs is kept.
        while (start < all.size())
        {
            size_t end = all.find('\0', start);
            if (end == std::string::npos)
                end = all.size();
            if (!first)
                line += L' ';
            AppendQuoted(line, FromUtf8(all.substr(start, end - start)), first);
            first = false;
            start = end + 1;
        }
        return line;
    }
}

// The string is static, so the pointer stays valid between calls and all callers share the same
// buffer.
LPWSTR GetCommandLineW()
{
    static std::wstring line = BuildCommandLine();
    return line.data();
}

// Returns one malloc block that holds both the pointers and the texts, so the texts live exactly
// as long as the table. A null command line is treated as an empty one and gives a single empty
// program name.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count)
{
    if (!count)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    const wchar_t* p = commandLine ? commandLine : L"";
    // The program name: up to the next blank, or between quotes; no escapes.
    std::wstring program;
    if (*p == L'"')
    {
        for (++p; *p && *p != L'"'; ++p)
            program += *p;
        if (*p)
            ++p;
    }
    else
    {
        for (; *p && *p != L' ' && *p != L'\t'; ++p)
            program += *p;
    }
    args.push_back(program);
    for (;;)
    {
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (!*p)
            break;
        std::wstring arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes, and quotes may open and close in the middle
        // of one: a" "b is a single argument.
        while (*p && (quoted || (*p != L' ' && *p != L'\t')))
        {
            if (*p == L'\\')
            {
                size_t n = 0;
                while (*p == L'\\')
                    ++n, ++p;
                if (*p == L'"')
                {
                    // Of n backslashes before a quote, half are kept. An odd one left over makes
                    // the quote literal; with an even count the quote stays unread and the next
                    // pass treats it as a delimiter.
                    arg.append(n / 2, L'\\');
                    if (n % 2)
                    {
                        arg += L'"';
                        ++p;
                    }
                }
                else
                    arg.append(n, L'\\');
                continue;
            }
            if (*p == L'"')
            {
                ++p;
                if (quoted && *p == L'"')   // "" inside quotes is a literal quote
                {
                    arg += L'"';
                    ++p;
                }
                else
                    quoted = !quoted;
                continue;
            }
            arg += *p++;
        }
        args.push_back(arg);
    }
    // One block: the pointer table, then the texts.
    size_t chars = 0;
    for (const auto& arg : args)
        chars += arg.size() + 1;
    // One slot more than there are arguments, for the closing null pointer. The table comes first
    // so that the pointers sit at the aligned start of the block.
    const size_t table = (args.size() + 1) * sizeof(LPWSTR);
    char* block = static_cast<char*>(std::malloc(table + chars * sizeof(wchar_t)));
    if (!block)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPWSTR* argv = reinterpret_cast<LPWSTR*>(block);
    wchar_t* text = reinterpret_cast<wchar_t*>(block + table);
    for (size_t i = 0; i < args.size(); ++i)
    {
        argv[i] = text;
        std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(wchar_t));
        text += args[i].size() + 1;
    }
    argv[args.size()] = nullptr;
    *count = static_cast<int>(args.size());
    return argv;
}

// Produces UTF-8 whatever code page and flags are passed. Every value has an encoding here, so the
// default character is not used and usedDefault reports FALSE.
int WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int length, LPSTR out, int size, LPCSTR, BOOL* usedDefault)
{
    if (usedDefault)
        *usedDefault = FALSE;
    if (!text || size < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means NUL-terminated text and counts the terminator, so the result
    // includes it; with an explicit length none is added.
    const size_t n = length < 0 ? std::wcslen(text) + 1 : static_cast<size_t>(length);
    std::string utf8;
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned c = static_cast<unsigned>(text[i]);
        if (c < 0x80)
            utf8 += static_cast<char>(c);
        else if (c < 0x800)
        {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            // Reached because a wchar_t can hold a whole code point here: 0x1F600 becomes F0 9F 98
            // 80.
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Size zero only asks for the byte count, and out is not touched.
    if (size == 0)
        return static_cast<int>(utf8.size());
    // Text that does not fit is refused whole, with nothing written to out.
    if (utf8.size() > static_cast<size_t>(size))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, utf8.data(), utf8.size());
    return static_cast<int>(utf8.size());
}
