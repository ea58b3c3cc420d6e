// Reader of a level's entity text: blocks in braces, each line one quoted key and one quoted value.
//
//   EntParser parser(text);
//   do { parser.GetValue(&name, "classname", String()); ... } while (parser.NextEntity());
//
// The reader works on the characters in place; the text must outlive it. A block begins at '{' and
// ends at the first line after it whose first character is '}'. A key matches when, ignoring
// case, it equals the beginning of the requested key ("group" in the text answers "groupID"); the
// first matching line of the block wins. A missing key or a value that does not convert gives the
// default. The end of the text ends the last line and the walk.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9math.h"

#include <cstring>
#include <sstream>
#include <string>
#include <strings.h>
#include <type_traits>

namespace Vandrel
{
    class EntParser
    {
    public:
        // The text begins with the first block's '{'; a text that does not holds no block.
        explicit EntParser(const char* text) : m_text(text ? text : ""), m_cur(m_text)
        {
            if (*m_cur != '{')
                m_cur = m_text + std::strlen(m_text);
        }

        // Moves to the next block; false when there is none, and the walk is over.
        bool NextEntity()
        {
            if (*m_cur != '{')
                return false;
            const char* next = std::strchr(m_cur + 1, '{');
            if (!next)
            {
                m_cur += std::strlen(m_cur);
                return false;
            }
            m_cur = next;
            return true;
        }

        // *out = the value of key in the current block, or def. T is String, float, int, char or
        // D3DXVECTOR3.
        template <typename T>
        void GetValue(T* out, const char* key, const std::type_identity_t<T>& def) const
        {
            const char* value = nullptr;
            size_t length = 0;
            T converted{};
            if (FindValue(key, value, length) && Convert(std::string(value, length), converted))
                *out = converted;
            else
                *out = def;
        }

    private:
        static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

        // The first quote in [from, to), or null.
        static const char* Quote(const char* from, const char* to)
        {
            return static_cast<const char*>(std::memchr(from, '"', size_t(to - from)));
        }

        bool FindValue(const char* key, const char*& value, size_t& length) const
        {
            const char* p = m_cur;
            if (*p != '{')
                return false;
            for (;;)
            {
                if (*p == '}' || *p == '\0')
                    return false;
                const char* line = std::strchr(p, '\n');
                if (!line)
                    line = p + std::strlen(p);
                const char* keyBegin = Quote(p, line);
                const char* keyEnd = keyBegin ? Quote(keyBegin + 1, line) : nullptr;
                if (keyEnd && strncasecmp(keyBegin + 1, key, size_t(keyEnd - keyBegin - 1)) == 0)
                {
                    const char* wordBegin = Quote(keyEnd + 1, line);
                    const char* wordEnd = wordBegin ? Quote(wordBegin + 1, line) : nullptr;
                    if (!wordEnd)
                        return false;   // the matching line holds no quoted value
                    value = wordBegin + 1;
                    length = size_t(wordEnd - value);
                    return true;
                }
                if (*line == '\0')
                    return false;
                p = line + 1;
            }
        }

        // Only white space may follow what was read.
        static bool OnlyBlanksLeft(std::istringstream& is)
        {
            if (is.fail())
                return false;
            is >> std::ws;
            return is.eof() || is.peek() == std::char_traits<char>::eof();
        }

        // One word, with optional white space around it; an empty value is an empty word.
        static bool Convert(const std::string& text, String& out)
        {
            size_t b = 0;
            while (b < text.size() && IsBlank(text[b]))
                ++b;
            size_t e = b;
            while (e < text.size() && !IsBlank(text[e]))
                ++e;
            for (size_t i = e; i < text.size(); ++i)
                if (!IsBlank(text[i]))
                    return false;
            out = String(text.data() + b, int(e - b));
            return true;
        }

        // A number at the very start of the value (no leading white space).
        template <typename Number>
            requires std::is_same_v<Number, float> || std::is_same_v<Number, int>
        static bool Convert(const std::string& text, Number& out)
        {
            std::istringstream is(text);
            is >> std::noskipws >> out;
            return OnlyBlanksLeft(is);
        }

        // Exactly the first character, blanks included.
        static bool Convert(const std::string& text, char& out)
        {
            std::istringstream is(text);
            is >> std::noskipws >> out;
            return OnlyBlanksLeft(is);
        }

        // Three numbers separated by white space.
        static bool Convert(const std::string& text, D3DXVECTOR3& out)
        {
            std::istringstream is(text);
            is >> out.x >> out.y >> out.z;
            return OnlyBlanksLeft(is);
        }

        const char* m_text;   // the whole entity text
        const char* m_cur;    // the current block's '{', or the text's end after the walk
    };
}
